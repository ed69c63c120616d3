#include "device/device_hold.h"

namespace vamo {

LockResult DeviceHold::take(const std::string& file, LockFile mode) {
  if (lock_.held() && lock_.file() == file && lock_.stillNamedBy(file)) {
    return LockResult::Taken;
  }
  // Taken beside the one held, so that a device found held elsewhere costs this program
  // nothing it had.
  DeviceLock fresh;
  const LockResult result = fresh.acquire(file, mode);
  if (result == LockResult::Taken) {
    lock_ = std::move(fresh);
  } else if (result == LockResult::Held) {
    heldElsewhere_ = file;
  }
  return result;
}

}  // namespace vamo
