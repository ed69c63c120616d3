#pragma once
// The raw HID work under the device link: open the first present device with a vendor and
// product id, write one 65-byte report, read one report's 64 payload bytes within a time limit.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device_report.h"

namespace vamo {

using WireReport = std::array<uint8_t, kWireReportSize>;  // report ID first

struct HidDeviceInfo {
  int vendorId = 0;
  int productId = 0;
  std::string path;
  std::string product;  // the product string, when the device gives one
};

enum class OpenCheck { Opened, NoAccess, Failed };

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // Opens the first device, in enumeration order, with these ids that can be opened.
  virtual bool open(int vendorId, int productId) = 0;
  // False when the report could not be written.
  virtual bool write(const WireReport& report) = 0;
  // False when no report came within timeoutMs, the read failed, or the report was shorter
  // than 64 payload bytes (no reply of this device is); payload is then untouched.
  virtual bool read(DeviceReport& payload, int timeoutMs) = 0;
  // Ends the link but keeps this program's hold on the device (its lock), so that no other
  // program gets in before the link opens on it again.
  virtual void close() = 0;
  // Lets the device go (after close()): the end of the dialog or command that used it. A
  // backend that takes no lock has nothing to do.
  virtual void releaseDevice() {}
  // The lock of a device that the last open() found held by another program, when it did.
  virtual std::optional<std::string> heldElsewhere() const { return std::nullopt; }

  // For diagnosis: the present devices of the vendor, in the order open() tries them, and
  // whether one of them can be opened by this process.
  virtual std::vector<HidDeviceInfo> enumerate(int /*vendorId*/) { return {}; }
  virtual OpenCheck checkOpen(const std::string& /*path*/) { return OpenCheck::Failed; }
};

// The backend of the real device; nullptr in a build without hidapi.
std::unique_ptr<HidBackend> makeHidapiBackend();
// Whether the backend can reach hidapi at all (loading its library where it is loaded by name);
// false in a build without hidapi.
bool hidapiLoads();

}  // namespace vamo
