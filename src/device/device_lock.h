#pragma once
// One program at a time on one device, for every program of every user on the machine: vamo,
// vamo-demo and vamo-cli never interleave their requests. This file is the platform's lock
// primitive and where each device's lock lives; DeviceHold (device_hold.h) holds it for a
// whole dialog across the link's reopenings.
//
// Where the lock lives (POSIX): for a hidraw device the device node itself (an exclusive
// flock on a separate open of the node, which every user who may use the device can open);
// for a device on a unix socket a file beside the socket, its path with ".lock" added, made
// open to every user and never removed (removing it would let two holders lock two files).
// The holder's process is read from the system's table of locks where there is one.
// On Windows a device's lock is a byte-range lock on a file of its own under %ProgramData%,
// which also holds the holder's process id.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vamo {

// Whether the lock's file may be made when it is not there: a lock file beside a socket is
// made on first use; a device node is never made.
enum class LockFile { Existing, MadeWhenMissing };

enum class LockResult {
  Taken,        // this object holds the lock now
  Held,         // another holder has it, or it can't be taken at all: the device is not ours
  Unavailable,  // there is no such lock file (a device node that is gone or may not be opened)
};

class DeviceLock {
 public:
  DeviceLock() = default;
  ~DeviceLock() { release(); }
  DeviceLock(DeviceLock&& other) noexcept { swap(other); }
  DeviceLock& operator=(DeviceLock&& other) noexcept {
    if (this != &other) {
      release();
      swap(other);
    }
    return *this;
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  // Takes the exclusive lock named by file (a path on POSIX), letting go of one held before.
  LockResult acquire(const std::string& file, LockFile mode);
  void release();
  bool held() const { return !file_.empty(); }
  const std::string& file() const { return file_; }
  // True while the lock held is still the one that file names now (a device node that was
  // unplugged and made anew under the same name is another device).
  bool stillNamedBy(const std::string& file) const;

 private:
  void swap(DeviceLock& other) noexcept {
    file_.swap(other.file_);
    std::swap(handle_, other.handle_);
    std::swap(writesHolder_, other.writesHolder_);
  }

  std::string file_;
  intptr_t handle_ = -1;       // the platform's handle of the lock: a descriptor on POSIX
  bool writesHolder_ = false;  // Windows: this holder wrote its process id into the lock file
};

// The process holding the lock at file: nullopt when nobody holds it, 0 when it is held but the
// holder's process is not known.
std::optional<long> deviceLockHolder(const std::string& file);

// The lock file of the device on the unix socket at path: its full path and ".lock", so that
// "dev.sock" and "./dev.sock" are one device.
std::string socketLockFile(const std::string& path);

#ifdef _WIN32
// Windows: the file whose lock stands for the device named device (its interface path, or a
// socket's lock name), in %ProgramData%\vamo\locks, the one folder every user shares.
std::string deviceLockFile(const std::string& device);
#endif

}  // namespace vamo
