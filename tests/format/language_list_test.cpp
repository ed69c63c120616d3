#include "format/language_list.h"

#include <gtest/gtest.h>

namespace vamo {
namespace {

TEST(LanguageList, ReadsCodeNameAndWidth) {
  LanguageList list =
      parseLanguageList("Eng English 78\r\nDeu Deutsch 74\nRus [0420][0443]cc 81\n", "Eng");
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0], (LanguageEntry{"Eng", u"English", 78}));
  EXPECT_EQ(list.entries[1], (LanguageEntry{"Deu", u"Deutsch", 74}));
  EXPECT_EQ(list.entries[2].displayName,
            u"\x0420\x0443"
            u"cc");
  EXPECT_EQ(list.preselected, 0);
}

TEST(LanguageList, PreselectsTheLastLineWithTheCurrentCode) {
  EXPECT_EQ(parseLanguageList("Eng A 1\nDeu B 2\nEng C 3\n", "Eng\r\n").preselected, 2);
  EXPECT_FALSE(parseLanguageList("Eng A 1\n", "Fra").preselected.has_value());
  EXPECT_TRUE(parseLanguageList("", "Eng").entries.empty());
}

TEST(LanguageList, OddLines) {
  struct Case {
    const char* line;
    std::u16string name;
    int32_t width;
  };
  const Case cases[] = {
      {"Eng [041F]ycc 78", u"\x041Fycc", 78},
      {"Eng Name with spaces 2 70", u"Name with spaces 2", 70},  // the last run of digits
      {"Eng [zz]x 70", u"x", 70},            // an escape without hex digits gives no unit
      {"Eng [41 70", u"A", 70},              // an unclosed escape ends the name
      {"Eng Caf\xE9 70", u"Caf\xFFE9", 70},  // 8-bit byte as 0xFF00 + byte
      {"Eng NoWidth", u"NoWidt", 0},         // no digits: the last character is the dropped one
      {"Eng 5", u"", 5},
  };
  for (const auto& c : cases) {
    LanguageList list = parseLanguageList(c.line, "Eng");
    ASSERT_EQ(list.entries.size(), 1u) << c.line;
    EXPECT_EQ(list.entries[0].displayName, c.name) << c.line;
    EXPECT_EQ(list.entries[0].charWidth, c.width) << c.line;
  }
}

TEST(LanguageList, LimitsAndUnusableCodes) {
  // Codes that can't name a file are skipped.
  LanguageList bad = parseLanguageList("../ Up 1\nE  Short 2\n\nDeu Ok 3\n", "Deu");
  ASSERT_EQ(bad.entries.size(), 1u);
  EXPECT_EQ(bad.preselected, 0);

  std::string many;
  for (int i = 0; i < 300; ++i)
    many += "L" + std::to_string(i % 10) + std::to_string(i % 7) + " Name 70\n";
  EXPECT_EQ(parseLanguageList(many, "Eng").entries.size(), 256u);

  std::string longName = "Eng " + std::string(200, 'n') + " 70\n";
  EXPECT_EQ(parseLanguageList(longName, "Eng").entries[0].displayName.size(), 79u);

  // A line longer than the buffer is split; its rest is read as a line of its own.
  std::string split = "Eng " + std::string(260, 'n') + " 70\n";
  LanguageList parts = parseLanguageList(split, "Eng");
  ASSERT_EQ(parts.entries.size(), 2u);
  EXPECT_EQ(parts.entries[1].code, "nnn");
  EXPECT_EQ(parts.entries[1].charWidth, 70);
}

}  // namespace
}  // namespace vamo
