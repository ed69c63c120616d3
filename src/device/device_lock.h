#pragma once
// One program at a time on one device: while a link is open it holds an exclusive lock named
// after the device's path (the hidraw node, the socket path), so that vamo, vamo-demo and
// vamo-cli never interleave their requests. Another program finds the device held and treats
// it as absent; the lock file names the holder's process id for the diagnosis.
#include <optional>
#include <string>

namespace vamo {

class DeviceLock {
 public:
  DeviceLock() = default;
  ~DeviceLock() { release(); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  // True when this object now holds the device at path (also when it already did). False when
  // another holder has it; a lock file that can't be made at all does not stop the device.
  bool acquire(const std::string& path);
  void release();
  bool held() const { return !path_.empty(); }

 private:
  std::string path_;
  std::string file_;
  int fd_ = -1;
};

// The process id written by the holder of the device at path; nullopt when nobody holds it.
// 0 when it is held but the holder's id could not be read.
std::optional<long> deviceLockHolder(const std::string& path);

// Where the lock of the device at path lives: $XDG_RUNTIME_DIR, else the temporary folder.
std::string deviceLockFile(const std::string& path);

}  // namespace vamo
