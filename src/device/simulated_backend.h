#pragma once
// The simulated device behind the HID backend interface, in-process: a write hands the request
// to the device, a read returns its answer at once or times out at once (nothing waits).
#include <optional>

#include "device/device_ids.h"
#include "device/hid_backend.h"
#include "device/simulated_device.h"

namespace vamo {

class SimulatedBackend : public HidBackend {
 public:
  explicit SimulatedBackend(SimulatedDevice& device, int productId = kDefaultProductId)
      : device_(device), productId_(productId) {}

  bool open(int vendorId, int productId) override;
  bool write(const WireReport& report) override;
  bool read(DeviceReport& payload, int timeoutMs) override;
  void close() override;
  std::vector<HidDeviceInfo> enumerate(int vendorId) override;
  OpenCheck checkOpen(const std::string& path) override;
  // With the fault that another program holds the device, every open fails and says so.
  std::optional<std::string> heldElsewhere() const override;

  bool isOpen() const { return open_; }

 private:
  SimulatedDevice& device_;
  int productId_;
  bool open_ = false;
  std::optional<DeviceReport> reply_;
};

}  // namespace vamo
