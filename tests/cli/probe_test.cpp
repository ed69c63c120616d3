/*
 * Checks the text and exit code of the device probe against a scripted bus in place of real
 * hardware. A table of buses drives one parameterized test, which writes a settings file only for
 * a case that names a product and then compares the full output. Separate tests cover a device
 * whose lock is held, a settings value that gives no product id, where the link must end at the
 * same device as the probe, and the report given without hidapi.
 */
#include "cli/probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "device/device_ids.h"
#include "device/device_link.h"
#include "device/device_lock.h"
#include "format/settings.h"
#include "support/data_files.h"
#include "support/scripted_backend.h"

namespace vamo {
namespace {

using test::ScriptedBackend;
using Device = ScriptedBackend::Device;

// Expected after the no-access line when no device opens. In FirstThatOpensIsUsed a device without
// access is followed by one that opens, and the advice must not appear.
constexpr const char* kUdevAdvice =
    "this user may not open the device: the udev rule is missing. Install it with\n"
    "  sudo install -m 644 packaging/linux/70-vamo-device.rules /etc/udev/rules.d/\n"
    "  sudo udevadm control --reload && sudo udevadm trigger\n"
    "then unplug the device and plug it in again.\n";

struct ProbeCase {
  const char* name;
  std::optional<int> productInSettings;  // else no vamo.cff: the default product
  // The order matters: devices are reported in it, and the first matching one that opens is the
  // one used.
  std::vector<Device> bus;
  int exitCode;
  std::string out;  // after the "configured device" line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProbeCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.name;
}

// The devices' paths name nothing on this machine, so that no device node of it is looked at
// and no lock of a program running here shows up.
const ProbeCase kCases[] = {
    {"NoDevice",
     {},
     {},
     1,
     "no HID device with vendor id 04D8 is present: the device is not attached, or not switched "
     "on\n"},
    {"ConfiguredProductOpens",
     {},
     {{kDeviceVendorId, kDefaultProductId, "/no/such/hidraw3", "Therapy device",
       OpenCheck::Opened}},
     0,
     "04D8:FC4C  /no/such/hidraw3  \"Therapy device\"  matches, opens\n"},
    {"NoAccess",
     {},
     {{kDeviceVendorId, kDefaultProductId, "/no/such/hidraw3", "", OpenCheck::NoAccess}},
     1,
     std::string("04D8:FC4C  /no/such/hidraw3  matches, no access\n") + kUdevAdvice},
    {"DoesNotOpen",
     {},
     {{kDeviceVendorId, kDefaultProductId, "/no/such/hidraw3", "", OpenCheck::Failed}},
     1,
     "04D8:FC4C  /no/such/hidraw3  matches, cannot be opened\n"},
    {"AnotherProductOnly",
     {},
     {{kDeviceVendorId, 0x1234, "/no/such/hidraw0", "", OpenCheck::Opened}},
     1,
     "04D8:1234  /no/such/hidraw0  other product\n"
     "none of them has the configured product id FC4C (set in vamo.cff)\n"},
    {"ProductFromTheSettings",
     0x1234,
     {{kDeviceVendorId, kDefaultProductId, "/no/such/hidraw0", "", OpenCheck::Opened},
      {kDeviceVendorId, 0x1234, "/no/such/hidraw1", "", OpenCheck::Opened}},
     0,
     "04D8:FC4C  /no/such/hidraw0  other product\n"
     "04D8:1234  /no/such/hidraw1  matches, opens\n"},
    {"FirstThatOpensIsUsed",
     {},
     {{kDeviceVendorId, kDefaultProductId, "/no/such/hidraw0", "", OpenCheck::NoAccess},
      {kDeviceVendorId, kDefaultProductId, "/no/such/hidraw1", "", OpenCheck::Opened},
      {kDeviceVendorId, kDefaultProductId, "/no/such/hidraw2", "", OpenCheck::Opened}},
     0,
     "04D8:FC4C  /no/such/hidraw0  matches, no access\n"
     "04D8:FC4C  /no/such/hidraw1  matches, opens\n"
     "04D8:FC4C  /no/such/hidraw2  matches (not used: an earlier one opens)\n"},
    {"OtherVendorsAreNotListed",
     {},
     {{0x1111, kDefaultProductId, "/no/such/hidraw0", "", OpenCheck::Opened}},
     1,
     "no HID device with vendor id 04D8 is present: the device is not attached, or not switched "
     "on\n"},
};

class ProbeCommand : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeCommand, SaysWhatItFindsOnTheBus) {
  const ProbeCase& c = GetParam();
  test::TempDir dir;
  std::string configured = "FC4C";
  // Without a product the folder stays empty, which tests the default. The expected text is fixed
  // at 1234 because the one case that sets a product uses 0x1234; a case with another id needs its
  // own text here.
  if (c.productInSettings) {
    Settings settings;
    settings.productId = *c.productInSettings;
    ASSERT_TRUE(saveSettings(dir.path() / kSettingsFileName, settings));
    configured = "1234";
  }
  ScriptedBackend backend;
  backend.devices = c.bus;
  std::ostringstream out;
  EXPECT_EQ(cli::probeDevices(dir.path(), backend, out), c.exitCode);
  EXPECT_EQ(out.str(), "configured device: vendor 04D8, product " + configured + "\n" + c.out);
  EXPECT_TRUE(backend.calls.empty()) << "probe only looks: it opens nothing";
}

// The case name becomes part of the test's name, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeCommand, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ProbeHeldDevice, NamesTheProcessThatHoldsIt) {
  // The lock of a hidraw device is on its node: a file of the test's own stands in for it.
  test::TempDir nodes;
  const std::string held = (nodes.path() / "hidraw3").string();
  const std::string free = (nodes.path() / "hidraw4").string();
  // Both files must be there before the lock is tried, since it is asked for with
  // LockFile::Existing.
  test::writeText(held, "");
  test::writeText(free, "");
  // The lock has to outlive the probe call below. Its holder is this test process itself, which is
  // why the expected text has the number from getpid().
  DeviceLock lock;
  ASSERT_EQ(lock.acquire(held, LockFile::Existing), LockResult::Taken);
  ScriptedBackend backend;
  backend.plugIn(kDeviceVendorId, kDefaultProductId, held);
  backend.plugIn(kDeviceVendorId, kDefaultProductId, free);
  std::ostringstream out;
  // The unnamed folder lives until the end of this statement, long enough for the call, and holds
  // no settings, so the default product applies. A held device still counts as one that opens: the
  // exit code is 0 and the second device is marked as not used.
  EXPECT_EQ(cli::probeDevices(test::TempDir().path(), backend, out), 0);
  EXPECT_EQ(out.str(),
            "configured device: vendor 04D8, product FC4C\n"
            "04D8:FC4C  " +
                held +
                "  matches, opens\n"
                "  in use by another program (process " +
                std::to_string(::getpid()) +
                ")\n"
                "04D8:FC4C  " +
                free + "  matches (not used: an earlier one opens)\n");
}

// A product value that gives no USB product id is no value: probe names the default product,
// and the link opens that one, never the id cut to 16 bits.
TEST(ProbeUnusableProduct, ProbeAndTheLinkBothTakeTheDefault) {
  test::TempDir dir;
  test::writeText(dir.path() / kSettingsFileName, "Num\r\nEng\r\n78\r\n590\r\n807\r\n-1000\r\n");
  ScriptedBackend backend;
  backend.plugIn(kDeviceVendorId, 0x03E8, "/dev/hidraw0");
  // The default product is plugged in second, so a link that simply took the vendor's first device
  // would fail the path check below.
  backend.plugIn(kDeviceVendorId, kDefaultProductId, "/dev/hidraw1");
  std::ostringstream out;
  EXPECT_EQ(cli::probeDevices(dir.path(), backend, out), 0);
  EXPECT_EQ(out.str(),
            "configured device: vendor 04D8, product FC4C\n"
            "04D8:03E8  /dev/hidraw0  other product\n"
            "04D8:FC4C  /dev/hidraw1  matches, opens\n");

  // The link gets its settings from the same file the probe has just read, so both decide from the
  // same unusable value.
  const Settings settings = loadSettings(dir.path() / kSettingsFileName);
  DeviceLink link(backend, settings);
  // No separate open is called: by the end of this send the backend must have seen exactly one, on
  // the second path.
  EXPECT_TRUE(link.send(std::vector<uint8_t>{0x01}));
  EXPECT_EQ(backend.openedPaths(), (std::vector<std::string>{"/dev/hidraw1"}));
  // Calling front() on an empty vector is undefined, so the test stops here if nothing was
  // recorded.
  ASSERT_FALSE(backend.calls.empty());
  EXPECT_EQ(backend.calls.front().productId, kDefaultProductId);
}

TEST(ProbeWithoutHidapi, SaysSoAfterTheConfiguredDevice) {
  test::TempDir dir;
  std::ostringstream out;
  EXPECT_EQ(cli::probeWithoutHidapi(dir.path(), out), 1);
  EXPECT_EQ(out.str(),
            "configured device: vendor 04D8, product FC4C\n"
            "this vamo-cli was built without hidapi: it cannot reach a real device\n");
  // A fresh stream, as the first report would otherwise still stand before the second.
  std::ostringstream notLoaded;
  // With the flag set the reason changes from a build without hidapi to a library that did not
  // load, but the exit code stays 1.
  EXPECT_EQ(cli::probeWithoutHidapi(dir.path(), notLoaded, /*built=*/true), 1);
  EXPECT_NE(notLoaded.str().find("hidapi's library could not be loaded"), std::string::npos);
}

}  // namespace
}  // namespace vamo
