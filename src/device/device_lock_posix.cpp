// The device lock on POSIX: an exclusive flock, which the system shares among all processes of
// all users on the same file and lets go of when its holder ends, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/file_bytes.h"
#include "device/device_lock.h"

namespace vamo {
namespace {

int openNoTerminal(const std::string& file, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(file.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd >= 0 || errno != EINTR) {
      return fd;
    }
  }
}

// A lock file beside a socket: opened for reading (all a flock needs), never through a link
// planted there, made readable for every user when it is made here.
int openOrMakeLockFile(const std::string& file) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = openNoTerminal(file, O_RDONLY | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
      fd = openNoTerminal(file, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
      if (fd < 0 && errno == EEXIST) {
        continue;  // another program made it meanwhile
      }
      if (fd >= 0) {
        ::fchmod(fd, 0644);  // whatever the umask: other users lock it too
      }
    }
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}

#ifdef __linux__
// The process that holds an exclusive flock on the file (device, inode), from the kernel's
// table of locks; nullopt when the table can't be read or shows no such lock (it leaves out
// the locks of processes this one can't see).
std::optional<long> holderFromLockTable(const struct stat& st) {
  const InputFile table = openInputFile("/proc/locks");
  if (!table) {
    return std::nullopt;
  }
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::optional<long> holder;
  forEachLine(table.get(), [&](std::string_view line) {
    // "1: FLOCK  ADVISORY  WRITE 4242 00:19:1234 0 EOF"; waiters carry "->" after the number
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    std::array<std::string_view, 6> fields{};  // number, kind, advisory, access, pid, file
    size_t at = 0;
    for (std::string_view& field : fields) {
      at = line.find_first_not_of(kSpace, at);
      if (at == std::string_view::npos) {
        break;
      }
      const size_t end = std::min(line.find_first_of(kSpace, at), line.size());
      field = line.substr(at, end - at);
      at = end;
    }
    const std::string_view kind = fields[1], access = fields[3], pid = fields[4], file = fields[5];
    if (kind.starts_with('-')) {
      return true;  // a process waiting for the lock, not holding it
    }
    if (kind != "FLOCK" || access != "WRITE" || file != id) {
      return true;
    }
    long n = 0;
    for (char c : pid) {
      if (c < '0' || c > '9' || n > 99999999) {
        n = 0;
        break;
      }
      n = n * 10 + (c - '0');
    }
    holder = n;
    return false;
  });
  return holder;
}
#endif

}  // namespace

LockResult DeviceLock::acquire(const std::string& file, LockFile mode) {
  release();
  const int fd =
      mode == LockFile::MadeWhenMissing ? openOrMakeLockFile(file) : openNoTerminal(file, O_RDONLY);
  if (fd < 0) {
    // A device node this program can't open is a device it can't use either; a lock file
    // that can't be had leaves the device to whoever may have it.
    return mode == LockFile::Existing ? LockResult::Unavailable : LockResult::Held;
  }
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return LockResult::Held;  // held elsewhere, or no lock to be had: never "no lock"
  }
  file_ = file;
  handle_ = fd;
  return LockResult::Taken;
}

void DeviceLock::release() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));  // closing the only descriptor lets the flock go
  }
  handle_ = -1;
  file_.clear();
}

bool DeviceLock::stillNamedBy(const std::string& file) const {
  struct stat held {};
  struct stat named {};
  return handle_ >= 0 && ::fstat(static_cast<int>(handle_), &held) == 0 &&
         ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

std::optional<long> deviceLockHolder(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    return std::nullopt;
  }
#ifdef __linux__
  if (auto pid = holderFromLockTable(st)) {
    return pid;
  }
#endif
  // Not in the table: a shared lock that can't be had means someone holds it all the same.
  const int fd = openNoTerminal(file, O_RDONLY | (S_ISREG(st.st_mode) ? O_NOFOLLOW : 0));
  if (fd < 0) {
    return std::nullopt;
  }
  const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  return free ? std::nullopt : std::optional<long>(0);
}

}  // namespace vamo
