// Builds without hidapi have no real device.
#include "device/hid_backend.h"

namespace vamo {

std::unique_ptr<HidBackend> makeHidapiBackend() {
  return nullptr;
}

bool hidapiLoads() {
  return false;
}

}  // namespace vamo
