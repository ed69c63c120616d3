/*
 * Keeps one link that send and receive open on demand and drop on an I/O failure, so the next call
 * opens it again. The hold count decides whether a drop also gives up the device.
 */
#include "device/device_link.h"

#include <algorithm>

#include "format/settings.h"

namespace vamo {

// A settings file without a product id must name this device.
static_assert(kSettingsDefaultProductId == kDefaultProductId);

bool DeviceLink::open() {
  if (!linkOpen_) {
    if (settings_ != nullptr) {
      productId_ = settings_->productId;
    }
    linkOpen_ = backend_.open(vendorId_, productId_);
    if (!linkOpen_ && holds_ == 0) {
      backend_.releaseDevice();  // a lock taken for a device that did not open is not kept
    }
  }
  return linkOpen_;
}

void DeviceLink::drop() {
  // The link closes before the device is released, so the device isn't given up while still open
  // here.
  backend_.close();
  if (holds_ == 0) {
    backend_.releaseDevice();
  }
  linkOpen_ = false;
}

bool DeviceLink::send(std::span<const uint8_t> bytes) {
  WireReport report;
  report.fill(kReportFill);
  report[0] = kReportId;
  const size_t count = std::min(bytes.size(), kReportSize);
  std::copy_n(bytes.begin(), count, report.begin() + 1);
  if (!open()) {
    return false;
  }
  if (!backend_.write(report)) {
    drop();
  }
  return true;
}

bool DeviceLink::receive(DeviceReport& destination) {
  // Cleared before opening, so a receive that finds no device doesn't leave an earlier true
  // standing.
  gotReport_ = false;
  if (!open()) {
    return false;
  }
  DeviceReport incoming;
  if (backend_.read(incoming, kReceiveTimeoutMs)) {
    lastReport_ = incoming;
    gotReport_ = true;
  } else {
    drop();
  }
  destination = lastReport_;
  return true;
}

void DeviceLink::close() {
  if (linkOpen_) {
    drop();
  }
}

void DeviceLink::letDeviceGo() {
  // A call without a matching hold does nothing, so the count can't go below 0. With two holds,
  // the first call only lowers it to 1.
  if (holds_ > 0 && --holds_ == 0) {
    if (linkOpen_) {
      backend_.close();
      linkOpen_ = false;
    }
    backend_.releaseDevice();
  }
}

}  // namespace vamo
