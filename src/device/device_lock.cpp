#include "device/device_lock.h"

#include <filesystem>
#include <system_error>

namespace vamo {

std::string socketLockFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (!ec) {
    full = std::filesystem::weakly_canonical(full, ec);
  }
  return (ec ? path : full.string()) + ".lock";
}

#ifdef _WIN32

// The Windows primitive stands in a file of its own; until then a device opened there is this
// program's alone as far as this lock can tell.
LockResult DeviceLock::acquire(const std::string& file, LockFile) {
  release();
  file_ = file;
  return LockResult::Taken;
}

void DeviceLock::release() {
  file_.clear();
  handle_ = -1;
}

bool DeviceLock::stillNamedBy(const std::string& file) const {
  return held() && file == file_;
}

std::optional<long> deviceLockHolder(const std::string&) {
  return std::nullopt;
}

#endif

}  // namespace vamo
