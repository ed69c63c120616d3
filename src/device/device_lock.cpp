/*
 * Derives one lock name from a socket's path however it is spelled, or from the path as given when
 * resolving it fails.
 */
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

}  // namespace vamo
