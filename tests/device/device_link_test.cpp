/*
 * Runs a DeviceLink against a scripted backend that records opens, closes, reads and writes, so
 * the tests see both what the caller gets back and what reached the backend. The link opens on
 * demand: a send or receive without an open link searches for the device first and returns false
 * when none can be opened. A failed write or a read that brings no full report closes the link but
 * still returns true, so the next call searches again. Replies are scripted before the receive
 * that uses them and are used up in order.
 */
#include "device/device_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/hex.h"
#include "support/scripted_backend.h"

namespace vamo {
namespace {

using test::hex;
using test::report;

using test::ScriptedBackend;
using Call = ScriptedBackend::Call;

constexpr int kProduct = 0xFC4C;

// The backend is declared before the link because the link is built on it. No device is present
// until a test calls plugIn, so a test can also cover the time before one is found.
class DeviceLinkTest : public ::testing::Test {
 protected:
  ScriptedBackend backend;
  DeviceLink link{backend, kProduct};
  void plugIn() { backend.plugIn(kDeviceVendorId, kProduct, "/dev/hidraw1"); }
};

TEST_F(DeviceLinkTest, NoDeviceMeansFalseAndEveryCallSearchesAgain) {
  const uint8_t poll[] = {0xC1};
  DeviceReport out;
  EXPECT_FALSE(link.send(poll));
  EXPECT_FALSE(link.receive(out));
  EXPECT_FALSE(link.send(poll));
  // A search that finds nothing still counts as an Open, so three calls without a device give
  // three.
  EXPECT_EQ(backend.count(Call::Kind::Open), 3);
  EXPECT_TRUE(backend.writes().empty());
  plugIn();
  EXPECT_TRUE(link.send(poll));  // found by the next call
  EXPECT_TRUE(link.linkOpen());
}

// What goes out is a zero report id followed by 64 data bytes. Shorter data is filled up with
// 0x5A, so three bytes leave the fill starting at index 4, and an empty send is all fill. Of the
// 70 bytes sent last, only 64 go out.
TEST_F(DeviceLinkTest, ReportIdAndFill) {
  plugIn();
  std::vector<uint8_t> full(64);
  // The values run from 1 to 64, so a shifted or swapped byte would show, and none equals the fill
  // 0x5A.
  for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i + 1);
  const uint8_t three[] = {0xC0, 0x01, 0xD4};
  ASSERT_TRUE(link.send(three));
  ASSERT_TRUE(link.send(full));
  ASSERT_TRUE(link.send(std::span<const uint8_t>{}));
  std::vector<uint8_t> longer(70, 0x11);
  ASSERT_TRUE(link.send(longer));
  const std::vector<WireReport> writes = backend.writes();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(hex(std::span(writes[0]).first(4)), "00 C0 01 D4");
  for (size_t i = 4; i < kWireReportSize; ++i) EXPECT_EQ(writes[0][i], 0x5A) << i;
  EXPECT_EQ(writes[1][0], 0);
  EXPECT_TRUE(std::equal(full.begin(), full.end(), writes[1].begin() + 1));
  EXPECT_EQ(writes[2][0], 0);
  EXPECT_EQ(std::count(writes[2].begin(), writes[2].end(), 0x5A), 64);
  EXPECT_EQ(std::count(writes[3].begin(), writes[3].end(), 0x11), 64);
  EXPECT_EQ(backend.count(Call::Kind::Open), 1);  // opened once, on demand
}

// The result of send doesn't tell that the write failed; only linkOpen shows it.
TEST_F(DeviceLinkTest, FailedWriteClosesAndStillSucceeds) {
  plugIn();
  backend.failWrites = true;
  const uint8_t poll[] = {0xC1};
  EXPECT_TRUE(link.send(poll));
  EXPECT_FALSE(link.linkOpen());
  EXPECT_EQ(backend.count(Call::Kind::Close), 1);
  backend.failWrites = false;
  EXPECT_TRUE(link.send(poll));  // searches again
  EXPECT_EQ(backend.count(Call::Kind::Open), 2);
  EXPECT_TRUE(link.linkOpen());
}

TEST_F(DeviceLinkTest, TimeOutHandsBackThePreviousReportAndCloses) {
  plugIn();
  DeviceReport out;
  // The first and third replies close the link, so the second and fourth receives open it again:
  // three opens and two closes over four reads.
  backend.replies = {ScriptedBackend::timeOut(), ScriptedBackend::answer(report("C3 1C 01")),
                     ScriptedBackend::readFails(), ScriptedBackend::answer(report("AF"))};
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
  EXPECT_EQ(backend.count(Call::Kind::Open), 3);
  EXPECT_EQ(backend.count(Call::Kind::Close), 2);
  std::vector<int> limits;
  for (const Call& c : backend.calls)
    if (c.kind == Call::Kind::Read) limits.push_back(c.timeoutMs);
  // Every read, whatever its outcome, was given the same limit of 1000 ms.
  EXPECT_EQ(limits, std::vector<int>(4, 1000));
}

// Whether a report came is kept beside the handed-back bytes: a time-out, a failed read and a
// short report all hand back the previous report, close the link, and say that none came.
TEST_F(DeviceLinkTest, GotReportTellsAnAnswerFromAHandedBackReport) {
  EXPECT_FALSE(link.gotReport());  // before any receive
  DeviceReport out;
  EXPECT_FALSE(link.receive(out));  // no device
  EXPECT_FALSE(link.gotReport());
  plugIn();
  struct Case {
    const char* name;
    ScriptedBackend::Reply reply;
    bool got;
    const char* handedBack;
  };
  // The order matters, since each case without a report expects the bytes of the last good one.
  // The short report's own C3 1C 07 is dropped and doesn't become the previous report either: the
  // failed read after it still gives C3 00.
  const Case cases[] = {
      {"report", ScriptedBackend::answer(report("C3 1C 01")), true, "C3 1C 01"},
      {"time-out", ScriptedBackend::timeOut(), false, "C3 1C 01"},
      {"another report", ScriptedBackend::answer(report("C3 00")), true, "C3 00"},
      {"short report", ScriptedBackend::shortReport(report("C3 1C 07")), false, "C3 00"},
      {"failed read", ScriptedBackend::readFails(), false, "C3 00"},
      {"after them", ScriptedBackend::answer(report("AF")), true, "AF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.queue(c.reply);
    ASSERT_TRUE(link.receive(out));
    EXPECT_EQ(link.gotReport(), c.got);
    EXPECT_EQ(out, report(c.handedBack));
    EXPECT_EQ(link.linkOpen(), c.got);  // each that got nothing closed the link
  }
  EXPECT_EQ(backend.count(Call::Kind::Close), 3);
  EXPECT_EQ(backend.count(Call::Kind::Open), 5);  // the search without a device, then 4
}

TEST_F(DeviceLinkTest, CloseOnlyWhenOpen) {
  link.close();
  EXPECT_EQ(backend.count(Call::Kind::Close), 0);
  plugIn();
  DeviceReport out;
  backend.queue(report("AF"));
  ASSERT_TRUE(link.receive(out));
  // The first close reaches the backend; the second finds the link closed already and does
  // nothing, as did the one before any open.
  link.close();
  link.close();
  EXPECT_EQ(backend.count(Call::Kind::Close), 1);
  EXPECT_FALSE(link.linkOpen());
}

TEST_F(DeviceLinkTest, FirstMatchingDeviceEveryTime) {
  backend.plugIn(kDeviceVendorId, 0x1234, "/dev/hidraw0");
  backend.plugIn(kDeviceVendorId, kProduct, "/dev/hidraw1");
  backend.plugIn(kDeviceVendorId, kProduct, "/dev/hidraw2");
  const uint8_t poll[] = {0xC1};
  ASSERT_TRUE(link.send(poll));
  // The failed write closes the link, so the third send has to search again. It starts from the
  // first device once more and takes hidraw1, not the next match.
  backend.failWrites = true;
  ASSERT_TRUE(link.send(poll));
  backend.failWrites = false;
  ASSERT_TRUE(link.send(poll));
  EXPECT_EQ(backend.openedPaths(), (std::vector<std::string>{"/dev/hidraw1", "/dev/hidraw1"}));
}

TEST_F(DeviceLinkTest, SkipsADeviceThatDoesNotOpen) {
  backend.plugIn(kDeviceVendorId, kProduct, "/dev/hidraw1", OpenCheck::NoAccess);
  const uint8_t poll[] = {0xC1};
  EXPECT_FALSE(link.send(poll));
  // The device without access is still listed first. The search passes over it to the next match,
  // and openedPaths holds only what really opened.
  backend.plugIn(kDeviceVendorId, kProduct, "/dev/hidraw2");
  EXPECT_TRUE(link.send(poll));
  EXPECT_EQ(backend.openedPaths(), std::vector<std::string>{"/dev/hidraw2"});
}

TEST_F(DeviceLinkTest, UnplugHandsBackTheLastReportThenNoDevice) {
  plugIn();
  backend.queue(report("C3 1C 01"));
  backend.queue(ScriptedBackend::unplug());
  DeviceReport out;
  ASSERT_TRUE(link.receive(out));
  ASSERT_TRUE(link.receive(out));  // the read fails: the previous report, and the link closes
  EXPECT_EQ(out, report("C3 1C 01"));
  EXPECT_FALSE(link.linkOpen());
  EXPECT_FALSE(link.receive(out));  // nothing to open any more
  const uint8_t poll[] = {0xC1};
  EXPECT_FALSE(link.send(poll));
  EXPECT_EQ(backend.count(Call::Kind::Write), 0);
  // One open that worked, then one fruitless search each for the last receive and the send. That
  // send had no link, so nothing was written.
  EXPECT_EQ(backend.count(Call::Kind::Open), 3);
  EXPECT_EQ(backend.count(Call::Kind::Close), 1);
}

// The program's link exists before the settings file is read: each open takes the product id
// the settings hold at that moment.
TEST(DeviceLinkSettings, EachOpenReadsTheProductIdOfTheSettings) {
  ScriptedBackend backend;
  backend.plugIn(kDeviceVendorId, 0x1234, "/dev/hidraw2");
  Settings settings;
  DeviceLink link(backend, settings);
  const uint8_t poll[] = {0xC1};
  EXPECT_FALSE(link.send(poll));  // the default product is not there
  // The link was built before this change and still follows it, so it refers to the settings
  // instead of keeping a copy; they must outlive the link.
  settings.productId = 0x1234;
  EXPECT_TRUE(link.send(poll));
  EXPECT_EQ(backend.openedPaths(), (std::vector<std::string>{"/dev/hidraw2"}));
}

}  // namespace
}  // namespace vamo
