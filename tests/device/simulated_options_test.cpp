#include "device/simulated_options.h"

#include <gtest/gtest.h>

namespace vamo {
namespace {

TEST(SimulatedOptions, Versions) {
  struct Case {
    const char* text;
    std::optional<DeviceVersion> version;
  };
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
    EXPECT_EQ(parseFirmwareVersion(c.text), c.version) << c.text;
  }
}

TEST(SimulatedOptions, FaultsByNameAndCount) {
  DeviceFaults f;
  EXPECT_TRUE(applySimulatedFault("busy", f));
  EXPECT_TRUE(applySimulatedFault("corrupt-therapy=3", f));
  EXPECT_TRUE(applySimulatedFault("silent-polls=2", f));
  EXPECT_TRUE(applySimulatedFault("base-state-length=0", f));
  EXPECT_TRUE(applySimulatedFault("unplug=0", f));
  EXPECT_TRUE(f.busy);
  EXPECT_EQ(f.corruptTherapy, 3);
  EXPECT_EQ(f.silentPolls, 2);
  EXPECT_EQ(f.baseStateLength, 0);
  EXPECT_EQ(f.unplugAfter, 0);
  for (const char* bad : {"", "loud", "busy=x", "silent-polls=-1", "base-state-length=256",
                          "corrupt-index=", "Busy"}) {
    DeviceFaults g;
    EXPECT_FALSE(applySimulatedFault(bad, g)) << bad;
  }
}

}  // namespace
}  // namespace vamo
