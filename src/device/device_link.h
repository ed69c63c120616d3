#pragma once
// The one link to the device. It opens itself on demand, sends each request as a whole report
// filled with 0x5A, and never reports an I/O failure as such: a failed write or a read that
// times out closes the link (the next call searches again), and the time-out hands back the
// previous report, so callers judge every reply by its header bytes. A report shorter than 64
// bytes is no reply: the backends give it as a read that got nothing. Whether the last receive
// got a report at all is kept for the callers that must not take the previous one for an answer.
#include <cstdint>
#include <span>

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
  // Closes an open link; does nothing on a closed one.
  void close();

  bool linkOpen() const { return linkOpen_; }

 private:
  bool open();
  void drop();

  HidBackend& backend_;
  int vendorId_;
  int productId_;
  const Settings* settings_ = nullptr;
  bool linkOpen_ = false;
  bool gotReport_ = false;
  DeviceReport lastReport_{};
};

}  // namespace vamo
