/*
 * Passes each request straight to the simulated device and keeps its answer in one slot. A write
 * runs the device's handler at once and fills or empties that slot; the next read empties it, so
 * an answer is delivered once. Opening and closing clear it too, which keeps a new link from
 * reading an old answer.
 */
#include "device/simulated_backend.h"

#include <algorithm>

namespace vamo {

namespace {
constexpr const char* kSimulatedPath = "simulated";
}

bool SimulatedBackend::open(int vendorId, int productId) {
  open_ = vendorId == kDeviceVendorId && productId == productId_ && device_.present() &&
          !device_.faults().heldElsewhere;
  reply_.reset();
  return open_;
}

bool SimulatedBackend::write(const WireReport& report) {
  if (!open_ || !device_.present()) {
    return false;
  }
  DeviceReport request;
  std::copy(report.begin() + 1, report.end(), request.begin());
  reply_ = device_.handle(request);
  if (device_.replySize() < kReportSize) {
    reply_.reset();  // a short report is no reply: the read gets nothing
  }
  // True even when the device gave no answer: the request was delivered, and the silence shows as
  // a failed read.
  return true;
}

bool SimulatedBackend::read(DeviceReport& payload, int /*timeoutMs*/) {
  if (!open_ || !reply_) {
    return false;
  }
  payload = *reply_;
  reply_.reset();
  return true;
}

void SimulatedBackend::close() {
  open_ = false;
  reply_.reset();
}

std::vector<HidDeviceInfo> SimulatedBackend::enumerate(int vendorId) {
  if (vendorId != kDeviceVendorId || !device_.present()) {
    return {};
  }
  return {HidDeviceInfo{kDeviceVendorId, productId_, kSimulatedPath, "simulated device"}};
}

std::optional<std::string> SimulatedBackend::heldElsewhere() const {
  if (!device_.faults().heldElsewhere || !device_.present()) {
    return std::nullopt;
  }
  return std::string();  // a holder that no lock file names
}

OpenCheck SimulatedBackend::checkOpen(const std::string& path) {
  return path == kSimulatedPath && device_.present() ? OpenCheck::Opened : OpenCheck::Failed;
}

}  // namespace vamo
