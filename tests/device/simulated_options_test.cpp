/*
 * Checks how text options become simulator settings: a dotted version into four bytes, and a named
 * fault, with or without a count, into a field of the fault record. Both parsers signal bad text
 * through their result.
 */
#include "device/simulated_options.h"

#include <gtest/gtest.h>

namespace vamo {
namespace {

TEST(SimulatedOptions, Versions) {
  struct Case {
    const char* text;
    std::optional<DeviceVersion> version;
  };
  // Exactly four decimal parts, each from 0 to 255; a missing, empty, signed or extra part is
  // refused.
  const Case cases[] = {
      {"1.0.0.0", DeviceVersion{1, 0, 0, 0}},
      {"0.12.3.200", DeviceVersion{0, 12, 3, 200}},
      {"255.255.255.255", DeviceVersion{255, 255, 255, 255}},
      {"1.0.0", std::nullopt},
      {"1.0.0.0.0", std::nullopt},
      {"1.0.0.256", std::nullopt},
      {"1.-1.0.0", std::nullopt},
      {"1..0.0", std::nullopt},
      {"a.b.c.d", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseDeviceVersion(c.text), c.version) << c.text;
  }
}

TEST(SimulatedOptions, FaultsByNameAndCount) {
  DeviceFaults f;
  EXPECT_TRUE(applyDeviceFault("busy", f));
  EXPECT_TRUE(applyDeviceFault("wrong-type", f));
  EXPECT_TRUE(applyDeviceFault("corrupt-therapy=3", f));
  EXPECT_TRUE(applyDeviceFault("silent-polls=2", f));
  // A counted fault given without a number counts once.
  EXPECT_TRUE(applyDeviceFault("short-polls", f));
  EXPECT_TRUE(applyDeviceFault("state-length=0", f));
  EXPECT_TRUE(applyDeviceFault("unplug=0", f));
  EXPECT_TRUE(applyDeviceFault("lost-start-ack", f));
  EXPECT_TRUE(applyDeviceFault("idle-run-state", f));
  EXPECT_TRUE(applyDeviceFault("held", f));
  EXPECT_TRUE(f.busy);
  EXPECT_TRUE(f.wrongType);
  EXPECT_EQ(f.corruptTherapy, 3);
  EXPECT_EQ(f.silentPolls, 2);
  EXPECT_EQ(f.shortPolls, 1);
  EXPECT_EQ(f.baseStateLength, 0);
  EXPECT_EQ(f.unplugAfter, 0);
  EXPECT_EQ(f.lostStartAcks, 1);
  EXPECT_TRUE(f.idleRunStates);
  EXPECT_TRUE(f.heldElsewhere);
  // Names are case-sensitive, a switch takes no text value, and state-length needs a number of at
  // most 255.
  for (const char* bad : {"", "loud", "busy=x", "silent-polls=-1", "state-length=256",
                          "state-length", "corrupt-index=", "Busy"}) {
    // A new record for each bad text keeps the attempts independent.
    DeviceFaults g;
    EXPECT_FALSE(applyDeviceFault(bad, g)) << bad;
  }
}

}  // namespace
}  // namespace vamo
