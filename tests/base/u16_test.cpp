/*
 * Checks conversion between UTF-8 and UTF-16 both ways, then runs a table of malformed byte
 * strings through the whole-string converter and the single code point reader. The converter has
 * to substitute and carry on, while the reader has to return false and leave its index and output
 * as they were.
 */
#include "base/u16.h"

#include <gtest/gtest.h>

#include <string>

namespace vamo {
namespace {

TEST(U16, ConvertsBothWaysAndReplacesWhatCannotBeConverted) {
  // One character for each UTF-8 length from one to four bytes; the last, U+1F600, takes two
  // UTF-16 units.
  EXPECT_EQ(fromUtf8("A\xC3\xA9\xD0\x9F\xF0\x9F\x98\x80"), u"A\u00E9\u041F\U0001F600");
  EXPECT_EQ(toUtf8(u"A\u00E9\u041F\U0001F600"), "A\xC3\xA9\xD0\x9F\xF0\x9F\x98\x80");
  // A high surrogate without its partner encodes no character, so it comes out as U+FFFD, three
  // bytes in UTF-8.
  EXPECT_EQ(toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(format16("%3d. ", 7), u"  7. ");
}

// Malformed UTF-8: the code point reader refuses the sequence at its first byte, and the
// converter puts one U+FFFD for each byte it can't read, then goes on with the next.
TEST(U16, MalformedUtf8) {
  const struct {
    const char* name;
    std::string bytes;
    std::u16string decoded;
  } cases[] = {
      {"lone continuation", "\x80", u"\uFFFD"},
      {"byte never in UTF-8", "\xFF", u"\uFFFD"},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"overlong slash", "\xC1\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"high surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"low surrogate", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead F5", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"tail cut off at the end", "A\xE2\x82", u"A\uFFFD\uFFFD"},
      {"four-byte tail cut off", "\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
      {"tail cut off by ASCII",
       "\xE2\x82"
       "A",
       u"\uFFFD\uFFFDA"},
      {"tail cut off by a lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromUtf8(c.bytes), c.decoded) << c.name;
    // Rows that begin with a valid A have their bad sequence at index 1, so the reader starts
    // there.
    const size_t start = c.bytes[0] == 'A' ? 1 : 0;
    size_t i = start;
    // The x already in the output shows that a refusal neither appends nor clears.
    std::u16string out = u"x";
    EXPECT_FALSE(appendUtf8CodePoint(c.bytes, i, out)) << c.name;
    EXPECT_EQ(i, start) << c.name;
    EXPECT_EQ(out, u"x") << c.name;
  }
  // An index equal to the length leaves nothing to read, which is also refused.
  size_t end = 1;
  std::u16string out;
  EXPECT_FALSE(appendUtf8CodePoint("A", end, out));
  // The limits themselves are read.
  EXPECT_EQ(
      fromUtf8("\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80"),
      u"\u0080\u0800\U00010000\U0010FFFF\uD7FF\uE000");
}

}  // namespace
}  // namespace vamo
