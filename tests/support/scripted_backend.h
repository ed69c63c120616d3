#pragma once
// A HidBackend run from a script: the devices present on the bus (each with the access a real
// open would meet), the replies its reads give in turn, and a record of every call made of it,
// so that a test can check what the link or a conversation asked of the device, byte for byte.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "device/device_report.h"
#include "device/hid_backend.h"

namespace vamo::test {

class ScriptedBackend : public HidBackend {
 public:
  struct Device {
    int vendorId = 0;
    int productId = 0;
    std::string path;
    std::string product;                   // the product string enumerate() gives
    OpenCheck access = OpenCheck::Opened;  // only an Opened device can be opened
  };

  // What the next read gives. Time-out, failed read and a report shorter than 64 bytes all make
  // read() false, as the interface can't tell them apart; an unplug fails the read and takes
  // the open device off the bus.
  struct Reply {
    enum class Kind { Report, TimeOut, ReadFails, Unplug, Short };
    Kind kind = Kind::TimeOut;
    DeviceReport report{};  // Short: its first bytes came, the rest did not
  };
  static Reply answer(const DeviceReport& report) { return {Reply::Kind::Report, report}; }
  static Reply timeOut() { return {Reply::Kind::TimeOut, {}}; }
  static Reply readFails() { return {Reply::Kind::ReadFails, {}}; }
  static Reply unplug() { return {Reply::Kind::Unplug, {}}; }
  static Reply shortReport(const DeviceReport& report) { return {Reply::Kind::Short, report}; }

  // One call made of the backend, in the order they came.
  struct Call {
    enum class Kind { Open, Write, Read, Close };
    Kind kind = Kind::Open;
    bool ok = false;                  // what the backend answered (close: always true)
    int vendorId = 0, productId = 0;  // open: the ids asked for
    std::string path;                 // open: the device opened, if one did
    WireReport bytes{};               // write: the report, its ID first
    int timeoutMs = 0;                // read: the time limit
  };

  // The script. Reads with no reply queued time out; reads and writes on a closed backend fail
  // (a read then takes no reply from the queue).
  std::vector<Device> devices;
  std::deque<Reply> replies;
  bool failWrites = false;
  // Another program holds the device with this lock: every open fails and names it.
  std::optional<std::string> heldBy;

  // The record.
  std::vector<Call> calls;
  int releases = 0;  // releaseDevice() calls

  void plugIn(int vendorId, int productId, std::string path = "/dev/hidraw0",
              OpenCheck access = OpenCheck::Opened, std::string product = {});
  void queue(const Reply& reply) { replies.push_back(reply); }
  void queue(const DeviceReport& report) { replies.push_back(answer(report)); }

  bool isOpen() const { return open_; }
  int count(Call::Kind kind) const;
  // The reports written, whole, and their 64 payload bytes (the report ID dropped).
  std::vector<WireReport> writes() const;
  std::vector<DeviceReport> payloads() const;
  // The device chosen at each open that succeeded.
  std::vector<std::string> openedPaths() const;

  bool open(int vendorId, int productId) override;
  bool write(const WireReport& report) override;
  bool read(DeviceReport& payload, int timeoutMs) override;
  void close() override;
  void releaseDevice() override { ++releases; }
  std::optional<std::string> heldElsewhere() const override { return heldNow_; }
  std::vector<HidDeviceInfo> enumerate(int vendorId) override;
  OpenCheck checkOpen(const std::string& path) override;

 private:
  bool open_ = false;
  std::string openPath_;
  std::optional<std::string> heldNow_;
};

}  // namespace vamo::test
