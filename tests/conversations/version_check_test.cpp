/*
 * Runs a table of device versions through the sufficiency check and the dotted formatting, then
 * pins the required version.
 */
#include "conversations/version_check.h"

#include <gtest/gtest.h>

namespace vamo {
namespace {

TEST(VersionCheck, ComparesByteByByteNotAsANumber) {
  struct Case {
    DeviceVersion version;
    bool sufficient;
    const char16_t* text;
  };
  const Case cases[] = {
      {{0, 9, 9, 9}, false, u"0.9.9.9"},       {{1, 0, 0, 0}, true, u"1.0.0.0"},
      {{1, 255, 0, 7}, true, u"1.255.0.7"},    {{2, 5, 0, 3}, true, u"2.5.0.3"},
      {{0, 12, 3, 200}, false, u"0.12.3.200"}, {{255, 255, 255, 255}, true, u"255.255.255.255"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VersionSufficient(c.version), c.sufficient);
    EXPECT_EQ(FormatVersion(c.version), c.text);
  }
  // The table's verdicts rest on this minimum, so changing it means revisiting them.
  EXPECT_EQ(FormatVersion(requiredVersion), u"1.0.0.0");
}

}  // namespace
}  // namespace vamo
