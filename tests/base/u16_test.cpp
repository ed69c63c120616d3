#include "base/u16.h"

#include <gtest/gtest.h>

namespace vamo {
namespace {

TEST(U16, ConvertsBothWaysAndReplacesWhatCannotBeConverted) {
  EXPECT_EQ(fromUtf8("A\xC3\xA9\xD0\x9F\xF0\x9F\x98\x80"), u"A\u00E9\u041F\U0001F600");
  EXPECT_EQ(toUtf8(u"A\u00E9\u041F\U0001F600"), "A\xC3\xA9\xD0\x9F\xF0\x9F\x98\x80");
  EXPECT_EQ(fromUtf8("\xFF\xC3"), u"\uFFFD\uFFFD");
  EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(format16("%3d. ", 7), u"  7. ");
}

}  // namespace
}  // namespace vamo
