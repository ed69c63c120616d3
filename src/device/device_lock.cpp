#include "device/device_lock.h"

#include <cstdlib>
#include <functional>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vamo {

std::string deviceLockFile(const std::string& path) {
  // The path itself, made safe for a file name, with a hash so that two paths that only
  // differ in the characters replaced keep two locks.
  std::string name;
  for (char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  if (name.size() > 80) {
    name = name.substr(name.size() - 80);
  }
  const size_t hash = std::hash<std::string>{}(path);
  char hex[17];
  for (int i = 15; i >= 0; --i) {
    hex[i] = "0123456789abcdef"[(hash >> (4 * (15 - i))) & 15];
  }
  hex[16] = '\0';
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    dir = runtime;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  }
  return dir + "/vamo-device-" + name + "-" + std::string(hex, 8) + ".lock";
}

#ifndef _WIN32

namespace {

// Opens the lock file without following a link someone may have planted there.
int openLockFile(const std::string& file, bool create) {
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0644);
  if (fd < 0 && errno == EACCES) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // another user's file
  }
  return fd;
}

}  // namespace

bool DeviceLock::acquire(const std::string& path) {
  if (held()) {
    if (path == path_) {
      return true;
    }
    release();
  }
  const std::string file = deviceLockFile(path);
  // The last holder removes the file as it lets go; a lock taken on a file that was removed in
  // the meantime holds nothing, so it is taken again on the file now there.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = openLockFile(file, true);
    if (fd < 0) {
      return true;  // no lock to be had here: the device is not kept from this program for it
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::lstat(file.c_str(), &named) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    if (::ftruncate(fd, 0) == 0) {
      [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    fd_ = fd;
    file_ = file;
    path_ = path;
    return true;
  }
  return false;
}

void DeviceLock::release() {
  if (fd_ >= 0) {
    ::unlink(file_.c_str());  // while it is still held: see acquire
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  fd_ = -1;
  path_.clear();
  file_.clear();
}

std::optional<long> deviceLockHolder(const std::string& path) {
  const int fd = openLockFile(deviceLockFile(path), false);
  if (fd < 0) {
    return std::nullopt;
  }
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return std::nullopt;
  }
  char text[24] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  ::close(fd);
  long pid = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + (text[i] - '0');
    if (pid > 99999999) {
      return 0;
    }
  }
  return pid;
}

#else

// Windows opens a HID device exclusively enough for one program; nothing more is held here.
bool DeviceLock::acquire(const std::string& path) {
  path_ = path;
  return true;
}

void DeviceLock::release() {
  path_.clear();
}

std::optional<long> deviceLockHolder(const std::string&) {
  return std::nullopt;
}

#endif

}  // namespace vamo
