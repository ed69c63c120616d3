#include "cli/console_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vamo::cli {
namespace {

TEST(ConsoleText, AWriteEndsWhereNoCharacterIsCutOff) {
  const struct {
    std::string text;
    size_t whole;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xC3\xA4", 2},              // ä, whole
      {"a\xC3", 1},                 // ä cut after its lead byte
      {"a\xE2\x80", 1},             // … cut after two of three
      {"a\xF0\x9F\x98", 1},         // an emoji cut after three of four
      {"\xF0\x9F\x98\x80", 4},      // whole
      {"a\x80\x80\x80\x80", 5},     // stray continuation bytes: malformed, whole
      {"\xD0\x9F\xD1\x80\xD0", 4},  // "Пр" and the lead of the next
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wholeUtf8Length(c.text), c.whole) << c.text;
  }
}

// The streams' UTF-8 reaches the console as UTF-16 in whole characters, a line at a time and at
// each flush, however the bytes were split between writes.
TEST(ConsoleText, TheStreamsTextReachesTheConsoleAsUtf16InWholeCharacters) {
  std::vector<std::u16string> written;
  {
    Utf16ConsoleBuffer buffer([&written](std::u16string_view text) {
      written.emplace_back(text);
      return true;
    });
    std::ostream out(&buffer);
    out << "Gr\xC3";  // ß and ü cut between writes
    out << "\xBC\xC3\x9F";
    EXPECT_TRUE(written.empty());  // no line yet
    out << "e\n\xD0\x9F\xD1";
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], u"Grüße\nП");  // the cut-off р waits for its second byte
    out << std::flush;
    EXPECT_EQ(written.size(), 1u);
    out << "\x80\xD0\xB8";
    out.put('\n');
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], u"ри\n");
    out << "\xF0\x9F\x98\x80" << std::flush << "\xE2\x80";
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[2], u"\U0001F600");
  }
  // What is left when the buffer goes is written too, the cut-off rest as replacements.
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[3], u"\uFFFD\uFFFD");  // one a byte, as every malformed byte is
}

TEST(ConsoleText, AConsoleThatRefusesTheTextFailsTheStream) {
  Utf16ConsoleBuffer buffer([](std::u16string_view) { return false; });
  std::ostream out(&buffer);
  out << "line\n";
  EXPECT_TRUE(out.bad());
}

}  // namespace
}  // namespace vamo::cli
