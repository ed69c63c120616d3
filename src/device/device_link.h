#pragma once
// The one link to the device. It opens itself on demand, sends each request as a whole report
// filled with 0x5A, and never reports an I/O failure as such: a failed write or a read that
// times out closes the link (the next call searches again), and the time-out hands back the
// previous report, so callers judge every reply by its header bytes. A report shorter than 64
// bytes is no reply: the backends give it as a read that got nothing. Whether the last receive
// got a report at all is kept for the callers that must not take the previous one for an answer.
// While a dialog holds the device (holdDevice), those closes keep the device's lock.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/device_ids.h"
#include "device/device_report.h"
#include "device/hid_backend.h"
#include "format/settings.h"

namespace vamo {

inline constexpr int kReceiveTimeoutMs = 1000;
inline constexpr uint8_t kReportId = 0x00;
inline constexpr uint8_t kReportFill = 0x5A;

class DeviceLink {
 public:
  DeviceLink(HidBackend& backend, int productId, int vendorId = kDeviceVendorId)
      : backend_(backend), vendorId_(vendorId), productId_(productId) {}
  // The program's link: the settings are read after the link exists, so each open takes the
  // product id they hold then.
  DeviceLink(HidBackend& backend, const Settings& settings)
      : backend_(backend),
        vendorId_(kDeviceVendorId),
        productId_(settings.productId),
        settings_(&settings) {}

  // The first bytes.size() bytes (at most 64) then the fill. False only when no device opened.
  bool send(std::span<const uint8_t> bytes);
  bool send(const Request& request) { return send(request.meaningful()); }
  // One report's payload, or after a time-out the previous one (zeros before the first).
  // False only when no device opened.
  bool receive(DeviceReport& destination);
  // True when the last receive got a report; false after a time-out, a failed or short read, a
  // receive that found no device, and before the first receive.
  bool gotReport() const { return gotReport_; }
  // Closes an open link; does nothing on a closed one. Outside a hold it lets the device go.
  void close();

  // A dialog's or a command's span on the device: from holdDevice() to the matching
  // letDeviceGo() the device stays this program's across every close and reopening of the
  // link, so that no other program gets in between. Holds nest (the restart's download above
  // the status dialog); the last letDeviceGo() closes the link and lets the device go.
  void holdDevice() { ++holds_; }
  void letDeviceGo();

  bool linkOpen() const { return linkOpen_; }
  // True when the last attempt to open found the device held by another program; heldLock()
  // names that device's lock (for deviceLockHolder).
  bool deviceHeld() const { return heldLock().has_value(); }
  std::optional<std::string> heldLock() const {
    return linkOpen_ ? std::nullopt : backend_.heldElsewhere();
  }

 private:
  bool open();
  void drop();

  HidBackend& backend_;
  int vendorId_;
  int productId_;
  const Settings* settings_ = nullptr;
  bool linkOpen_ = false;
  bool gotReport_ = false;
  int holds_ = 0;
  DeviceReport lastReport_{};
};

// holdDevice() for the life of this object.
class DeviceHoldScope {
 public:
  explicit DeviceHoldScope(DeviceLink& link) : link_(link) { link_.holdDevice(); }
  ~DeviceHoldScope() { link_.letDeviceGo(); }
  DeviceHoldScope(const DeviceHoldScope&) = delete;
  DeviceHoldScope& operator=(const DeviceHoldScope&) = delete;

 private:
  DeviceLink& link_;
};

}  // namespace vamo
