#include "device/device_link.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "device/hex.h"

namespace vamo {
namespace {

using test::hex;
using test::report;

// Devices present on the bus, reads answered from a script (nullopt: a time-out).
class ScriptedBackend : public HidBackend {
 public:
  struct Device {
    int vendorId;
    int productId;
    std::string path;
  };
  std::vector<Device> devices;
  std::deque<std::optional<DeviceReport>> reads;
  bool failWrites = false;

  std::vector<std::string> opened;  // the path chosen at each successful open
  int openCalls = 0;
  int closeCalls = 0;
  std::vector<WireReport> writes;
  std::vector<int> readLimits;

  bool open(int vendorId, int productId) override {
    ++openCalls;
    for (const Device& d : devices)
      if (d.vendorId == vendorId && d.productId == productId) {
        opened.push_back(d.path);
        return true;
      }
    return false;
  }
  bool write(const WireReport& r) override {
    writes.push_back(r);
    return !failWrites;
  }
  bool read(DeviceReport& payload, int timeoutMs) override {
    readLimits.push_back(timeoutMs);
    std::optional<DeviceReport> next;
    if (!reads.empty()) {
      next = reads.front();
      reads.pop_front();
    }
    if (!next) return false;
    payload = *next;
    return true;
  }
  void close() override { ++closeCalls; }
};

constexpr int kProduct = 0xFC4C;

class DeviceLinkTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  DeviceLink link{backend, kProduct};
  void plugIn() { backend.devices.push_back({kDeviceVendorId, kProduct, "/dev/hidraw1"}); }
};

TEST_F(DeviceLinkTest, NoDeviceMeansFalseAndEveryCallSearchesAgain) {
  const uint8_t poll[] = {0xC1};
  DeviceReport out;
  EXPECT_FALSE(link.send(poll));
  EXPECT_FALSE(link.receive(out));
  EXPECT_FALSE(link.send(poll));
  EXPECT_EQ(backend.openCalls, 3);
  EXPECT_TRUE(backend.writes.empty());
  plugIn();
  EXPECT_TRUE(link.send(poll));  // found by the next call
  EXPECT_TRUE(link.linkOpen());
}

TEST_F(DeviceLinkTest, ReportIdAndFill) {
  plugIn();
  std::vector<uint8_t> full(64);
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i + 1);
  const uint8_t three[] = {0xC0, 0x01, 0xD4};
  ASSERT_TRUE(link.send(three));
  ASSERT_TRUE(link.send(full));
  ASSERT_TRUE(link.send(std::span<const uint8_t>{}));
  std::vector<uint8_t> longer(70, 0x11);
  ASSERT_TRUE(link.send(longer));
  ASSERT_EQ(backend.writes.size(), 4u);
  EXPECT_EQ(hex(std::span(backend.writes[0]).first(4)), "00 C0 01 D4");
  for (size_t i = 4; i < kWireReportSize; ++i) EXPECT_EQ(backend.writes[0][i], 0x5A) << i;
  EXPECT_EQ(backend.writes[1][0], 0);
  EXPECT_TRUE(std::equal(full.begin(), full.end(), backend.writes[1].begin() + 1));
  EXPECT_EQ(backend.writes[2][0], 0);
  EXPECT_EQ(std::count(backend.writes[2].begin(), backend.writes[2].end(), 0x5A), 64);
  EXPECT_EQ(std::count(backend.writes[3].begin(), backend.writes[3].end(), 0x11), 64);
  EXPECT_EQ(backend.openCalls, 1);  // opened once, on demand
}

TEST_F(DeviceLinkTest, FailedWriteClosesAndStillSucceeds) {
  plugIn();
  backend.failWrites = true;
  const uint8_t poll[] = {0xC1};
  EXPECT_TRUE(link.send(poll));
  EXPECT_FALSE(link.linkOpen());
  EXPECT_EQ(backend.closeCalls, 1);
  backend.failWrites = false;
  EXPECT_TRUE(link.send(poll));  // searches again
  EXPECT_EQ(backend.openCalls, 2);
  EXPECT_TRUE(link.linkOpen());
}

TEST_F(DeviceLinkTest, TimeOutHandsBackThePreviousReportAndCloses) {
  plugIn();
  DeviceReport out;
  backend.reads = {std::nullopt, report("C3 1C 01"), std::nullopt, report("AF")};
  ASSERT_TRUE(link.receive(out));  // nothing ever arrived: zeros
  EXPECT_EQ(out, DeviceReport{});
  EXPECT_FALSE(link.linkOpen());
  ASSERT_TRUE(link.receive(out));  // reopens by discovery
  EXPECT_EQ(out, report("C3 1C 01"));
  EXPECT_TRUE(link.linkOpen());
  ASSERT_TRUE(link.receive(out));
  EXPECT_EQ(out, report("C3 1C 01"));
  EXPECT_FALSE(link.linkOpen());
  ASSERT_TRUE(link.receive(out));
  EXPECT_EQ(out, report("AF"));
  EXPECT_EQ(backend.openCalls, 3);
  EXPECT_EQ(backend.closeCalls, 2);
  EXPECT_EQ(backend.readLimits, std::vector<int>(4, 1000));
}

TEST_F(DeviceLinkTest, CloseOnlyWhenOpen) {
  link.close();
  EXPECT_EQ(backend.closeCalls, 0);
  plugIn();
  DeviceReport out;
  backend.reads = {report("AF")};
  ASSERT_TRUE(link.receive(out));
  link.close();
  link.close();
  EXPECT_EQ(backend.closeCalls, 1);
  EXPECT_FALSE(link.linkOpen());
}

TEST_F(DeviceLinkTest, FirstMatchingDeviceEveryTime) {
  backend.devices = {{kDeviceVendorId, 0x1234, "/dev/hidraw0"},
                     {kDeviceVendorId, kProduct, "/dev/hidraw1"},
                     {kDeviceVendorId, kProduct, "/dev/hidraw2"}};
  const uint8_t poll[] = {0xC1};
  ASSERT_TRUE(link.send(poll));
  backend.failWrites = true;
  ASSERT_TRUE(link.send(poll));
  backend.failWrites = false;
  ASSERT_TRUE(link.send(poll));
  EXPECT_EQ(backend.opened, (std::vector<std::string>{"/dev/hidraw1", "/dev/hidraw1"}));
}

}  // namespace
}  // namespace vamo

namespace vamo {
namespace {

// The program's link exists before the settings file is read: each open takes the product id
// the settings hold at that moment.
TEST(DeviceLinkSettings, EachOpenReadsTheProductIdOfTheSettings) {
  ScriptedBackend backend;
  backend.devices.push_back({kDeviceVendorId, 0x1234, "/dev/hidraw2"});
  Settings settings;
  DeviceLink link(backend, settings);
  const uint8_t poll[] = {0xC1};
  EXPECT_FALSE(link.send(poll));  // the default product is not there
  settings.productId = 0x1234;
  EXPECT_TRUE(link.send(poll));
  EXPECT_EQ(backend.opened, (std::vector<std::string>{"/dev/hidraw2"}));
}

}  // namespace
}  // namespace vamo
