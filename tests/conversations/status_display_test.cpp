/*
 * Checks the functions that turn raw device values into what the status dialog shows: bar
 * positions, a time text, a text number and the program list's lines. Four tests loop over tables
 * of input and expected result and print the input when a row fails. The two list tests change one
 * list or set of texts between calls, so their later checks depend on the earlier steps.
 */
#include "conversations/status_display.h"

#include <gtest/gtest.h>

#include "conversations/status_fixture.h"
#include "device/frames.h"

namespace vamo {
namespace {

// The expected positions fit (value - 109) * 100 / 26, rounded down and held to 0..100: 110 gives
// 3, 122 gives 50.
TEST(StatusDisplay, PowerBar) {
  const std::pair<int, int> cases[] = {{0, 0},    {100, 0},  {109, 0},   {110, 3},   {120, 42},
                                       {122, 50}, {134, 96}, {135, 100}, {200, 100}, {255, 100}};
  for (auto [value, position] : cases) {
    EXPECT_EQ(ShowPower(value), position) << value;
  }
}

// Minutes are padded to two places after two spaces, so a longer count widens the text: 65535 is
// 1092 * 60 + 15.
TEST(StatusDisplay, TimeHasUnboundedMinutes) {
  const std::pair<uint16_t, const char16_t*> cases[] = {
      {0, u"   0:00"},    {5, u"   0:05"},    {59, u"   0:59"},   {60, u"   1:00"},
      {1800, u"  30:00"}, {3600, u"  60:00"}, {4500, u"  75:00"}, {65535, u"  1092:15"}};
  for (auto [seconds, text] : cases) {
    EXPECT_EQ(ShowTime(seconds), text) << seconds;
  }
}

// The share left is rounded down, so the share done rounds up: 1 of 3 left gives 100 - 33 = 67.
TEST(StatusDisplay, Progress) {
  struct Case {
    int remaining, total, position;
  };
  const Case cases[] = {
      {1800, 3600, 50},  {3600, 3600, 0}, {0, 3600, 100},
      {1, 3, 67},        {2, 3, 34},      {0, 0, 0},  // nothing to do: nothing done
      {7, 0, 0},                                      //
      {4000, 3600, 0},  // more left than the whole: held at the bar's end
      {65535, 65535, 0}, {1, 65535, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowProgress(c.remaining, c.total), c.position) << c.remaining << "/" << c.total;
  }
}

TEST(StatusDisplay, StatusTextOfEachState) {
  const std::pair<int, int> cases[] = {{0, 13}, {15, 13}, {17, 14}, {18, 15}, {20, 16}, {1, 0},
                                       {14, 0}, {16, 0},  {19, 0},  {21, 0},  {255, 0}};
  for (auto [state, text] : cases) {
    EXPECT_EQ(ShowStatusText(state), text) << state;
  }
}

TEST(StatusDisplay, ProgramListFromContextWords) {
  LanguageTexts texts = test::numberedTexts();
  texts.programNames.push_back({263, u" Two six three"});
  // Indexed by program number minus 1; the value is the position in programNames.
  texts.nameIndexByNumber[262] = 0;
  texts.programNames.push_back({12, u" " + std::u16string(50, u'x')});
  texts.nameIndexByNumber[11] = 1;
  texts.programNames.push_back({13, u" " + std::u16string(41, u'y')});  // 42 units: kept whole
  texts.nameIndexByNumber[12] = 2;

  ControlList list;
  // 0x8078 is a pause of 0x78 = 120 seconds and 0x0107 is program 263. 0xFFFF shares its top two
  // bits with the wait, 0xC000, yet decodes as a pause.
  const uint16_t words[] = {0x8078, 0xC000, 0x0107, 0x0108, 0x000C, 0x000D, 0x8005, 0xFFFF};
  for (uint16_t w : words) {
    decodeContextWord(w, list.items[static_cast<size_t>(list.count++)]);
  }
  list.items[static_cast<size_t>(list.count++)] = ControlItem{'Q', 1, 0, 0, 10};  // no line

  // The 51-unit name keeps its first 42 units, leading space included, before the dots. "L1546:07"
  // is L1 followed by 546:07.
  const std::vector<std::u16string> expected = {
      u"L1 2:00",
      u"L3",
      u"263  Two six three",
      u"264 ???",
      u" 12  " + std::u16string(41, u'x') + u"...",
      u" 13  " + std::u16string(41, u'y'),
      u"L1 0:05",
      u"L1546:07",  // 0x7FFF seconds
  };
  EXPECT_EQ(ShowProgramList(list, texts), expected);

  list.count = 0;
  EXPECT_TRUE(ShowProgramList(list, texts).empty());
  // Setting the count to 0 left the items in place, so the same lines return.
  list.count = 99;  // never read past the table
  EXPECT_EQ(ShowProgramList(list, texts), expected);
}

// The self test's item (one above the library's programs) reads as the self test's name where
// any other unnamed program reads "???"; a name of its own in the language file still wins.
TEST(StatusDisplay, TheSelfTestsNumberReadsAsItsName) {
  LanguageTexts texts = test::numberedTexts();
  texts.reserveProgramNames(300);
  texts.dialogTexts[kSelfTestNameText] = u"Self test";
  ControlList list;
  list.count = 3;
  list.items[0] = ControlItem{kKindProgram, 301, 0, 0, 240};
  list.items[1] = ControlItem{kKindProgram, 302, 0, 0, 240};
  list.items[2] = ControlItem{kKindProgram, 300, 0, 0, 240};
  EXPECT_EQ(ShowProgramList(list, texts),
            (std::vector<std::u16string>{u"301  Self test", u"302 ???", u"300 ???"}));
  texts.dialogTexts[kSelfTestNameText] = std::u16string(60, u's');  // cut as a name is
  EXPECT_EQ(ShowProgramList(list, texts)[0], u"301  " + std::u16string(41, u's') + u"...");
  texts.dialogTexts[kSelfTestNameText].clear();  // a file that leaves it empty
  EXPECT_EQ(ShowProgramList(list, texts)[0], u"301 ???");
  texts.programNames.push_back({301, u" Named"});
  // Set again so that the name has to win over a text that is present.
  texts.dialogTexts[kSelfTestNameText] = u"Self test";
  EXPECT_EQ(ShowProgramList(list, texts)[0], u"301  Named");
}

}  // namespace
}  // namespace vamo
