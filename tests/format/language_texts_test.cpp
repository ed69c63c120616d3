#include "format/language_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/u16.h"
#include "support/bytes_builder.h"

namespace vamo {
namespace {

// A language file image: byte-order mark, then the lines, each ended by CR LF.
std::vector<uint8_t> fileOf(const std::vector<std::u16string>& lines, bool bom = true) {
  std::u16string units = bom ? u"\xFEFF" : u"";
  for (const auto& l : lines) units += l + u"\r\n";
  return test::utf16Bytes(units);
}

// Section C with the 37 main-window lines and the given dialog texts, then M..E, then T.
std::vector<std::u16string> fullFile(std::vector<std::u16string> dialog,
                                     std::vector<std::u16string> programs) {
  std::vector<std::u16string> lines{u"header text is ignored", u"#C main window"};
  for (int i = 1; i <= 37; ++i) lines.push_back(u"main " + fromAscii(std::to_string(i)));
  lines.insert(lines.end(), dialog.begin(), dialog.end());
  for (auto l :
       {u"#M", u"Error", u"m1", u"m2", u"Bad header", u"#L", u"<end>", u"Pause", u"l2", u"Wait",
        u"#S", u"Variant A", u"#P", u"Protocol 1", u"#E", u"Hands", u"Feet", u"#T"}) {
    lines.push_back(l);
  }
  lines.insert(lines.end(), programs.begin(), programs.end());
  return lines;
}

TEST(LanguageTexts, ReadsEverySection) {
  LanguageTexts texts;
  texts.reserveProgramNames(300);
  LanguageFile file = parseLanguageFile(
      fileOf(fullFile({u"d0", u"d1", u"Download"}, {u"12 Headache", u"7 Name", u"12 Again"})), 300);
  ASSERT_TRUE(file.hasByteOrderMark);
  ASSERT_TRUE(file.mainWindowRead);
  EXPECT_EQ(file.mainWindow[0], u"main 1");
  EXPECT_EQ(file.mainWindow[36], u"main 37");
  applyLanguageFile(texts, file);
  EXPECT_EQ(texts.dialogTexts[2], u"Download");
  EXPECT_EQ(texts.messages[3], u"Bad header");
  EXPECT_EQ(texts.listTexts[3], u"Wait");
  EXPECT_EQ(texts.variantNames[0], u"Variant A");
  EXPECT_EQ(texts.protocolNames[0], u"Protocol 1");
  EXPECT_EQ(texts.electrodeNames[1], u"Feet");
  ASSERT_EQ(texts.programNameCount(), 3);
  // The name keeps the separating space.
  EXPECT_EQ(texts.programNames[0].name, u" Headache");
  EXPECT_EQ(texts.programNames[1].name, u" Name");
  // A number that stands twice: the index points to the later entry, the search to the first.
  EXPECT_EQ(texts.nameIndexByNumber[11], 2);
  EXPECT_EQ(*texts.firstNameOf(12), u" Headache");
  EXPECT_EQ(texts.indexedName(12)->name, u" Again");
  EXPECT_EQ(texts.nameIndexByNumber[6], 1);
  EXPECT_EQ(texts.nameIndexByNumber[0], -1);
}

TEST(LanguageTexts, WithoutByteOrderMarkNothingIsApplied) {
  LanguageTexts texts;
  texts.messages[0] = u"kept";
  LanguageFile file = parseLanguageFile(fileOf(fullFile({}, {}), false), 10);
  EXPECT_FALSE(file.hasByteOrderMark);
  applyLanguageFile(texts, file);
  EXPECT_EQ(texts.messages[0], u"kept");
  EXPECT_FALSE(parseLanguageFile({}, 10).hasByteOrderMark);
}

TEST(LanguageTexts, PlacesTheFileDoesNotFillKeepEarlierTexts) {
  LanguageTexts texts;
  texts.reserveProgramNames(10);
  texts.dialogTexts[42] = u"Wait";
  texts.messages[5] = u"old message";
  applyLanguageFile(texts, parseLanguageFile(fileOf(fullFile({}, {u"1 One"})), 10));
  // Section C held only the main-window lines: no dialog text is filled.
  EXPECT_EQ(texts.dialogTexts[42], u"Wait");
  EXPECT_EQ(texts.messages[5], u"old message");
  EXPECT_EQ(texts.messages[0], u"Error");
}

// The held-device message, which files made before it lack: until a file fills its place it
// shows the built-in English text; once one did, a later file without it keeps that text, as
// every place does. No place but the built-in ones starts with a text.
TEST(LanguageTexts, TheHeldDeviceMessageIsEnglishUntilAFileFillsIt) {
  LanguageTexts texts;
  texts.reserveProgramNames(10);
  EXPECT_EQ(texts.messages[kMessageDeviceHeld], kBuiltInDeviceHeldText);
  for (size_t k = 0; k < texts.messages.size(); ++k) {
    const bool builtIn =
        std::any_of(std::begin(kBuiltInMessages), std::end(kBuiltInMessages),
                    [k](const BuiltInText& b) { return b.number == static_cast<int>(k); });
    if (!builtIn) {
      EXPECT_EQ(texts.messages[k], u"") << k;
    }
  }
  applyLanguageFile(texts, parseLanguageFile(fileOf(fullFile({}, {})), 10));  // four messages
  EXPECT_EQ(texts.messages[kMessageDeviceHeld], kBuiltInDeviceHeldText);

  std::vector<std::u16string> lines = fullFile({}, {});
  const auto list = std::find(lines.begin(), lines.end(), u"#L");
  const std::vector<std::u16string> more{u"m4", u"m5", u"m6", u"m7", u"m8", u"m9", u"Belegt"};
  lines.insert(list, more.begin(), more.end());
  applyLanguageFile(texts, parseLanguageFile(fileOf(lines), 10));
  EXPECT_EQ(texts.messages[kMessageDeviceHeld], u"Belegt");
  applyLanguageFile(texts, parseLanguageFile(fileOf(fullFile({}, {})), 10));
  EXPECT_EQ(texts.messages[kMessageDeviceHeld], u"Belegt");
}

// The saved lists' menu and refusals are built in as the held-device message is: English until a
// file fills their place, then what the files put there, an empty line included.
TEST(LanguageTexts, TheSavedListTextsAreEnglishUntilAFileFillsThem) {
  LanguageTexts texts;
  texts.reserveProgramNames(10);
  EXPECT_EQ(texts.messages[12], u"The file is not a saved control list.");
  EXPECT_EQ(texts.dialogTexts[53], u"Open list\u2026");
  for (const BuiltInText& t : kBuiltInMessages) {
    EXPECT_FALSE(t.text.empty()) << t.number;
    EXPECT_LE(t.text.size(), kMaxMessageUnits) << t.number;
  }
  for (size_t k = 0; k < texts.dialogTexts.size(); ++k) {
    std::u16string_view builtIn;  // only the texts added after the first files have one
    for (const BuiltInText& t : kBuiltInDialogTexts) {
      if (static_cast<size_t>(t.number) == k) builtIn = t.text;
    }
    EXPECT_EQ(texts.dialogTexts[k], builtIn) << k;
    EXPECT_TRUE(builtIn.empty() || (k >= 53 && k <= 119)) << k;
  }
  applyLanguageFile(texts, parseLanguageFile(fileOf(fullFile({}, {})), 10));  // four messages
  EXPECT_EQ(texts.messages[12], u"The file is not a saved control list.");

  std::vector<std::u16string> dialog(56, u"d");
  dialog[53] = u"";
  dialog[54] = u"Liste speichern";
  std::vector<std::u16string> lines = fullFile(dialog, {});
  const auto list = std::find(lines.begin(), lines.end(), u"#L");
  std::vector<std::u16string> more;
  for (int n = 4; n <= 17; ++n) more.push_back(u"M" + fromAscii(std::to_string(n)));
  lines.insert(list, more.begin(), more.end());
  applyLanguageFile(texts, parseLanguageFile(fileOf(lines), 10));
  EXPECT_EQ(texts.dialogTexts[53], u"");
  EXPECT_EQ(texts.dialogTexts[54], u"Liste speichern");
  EXPECT_EQ(texts.messages[12], u"M12");
  applyLanguageFile(texts, parseLanguageFile(fileOf(fullFile({}, {})), 10));
  EXPECT_EQ(texts.messages[12], u"M12");
}

// The run journal's window, its event names, its failure and the calls are built in likewise.
TEST(LanguageTexts, TheJournalTextsAreEnglishUntilAFileFillsThem) {
  LanguageTexts texts;
  EXPECT_EQ(texts.dialogTexts[56], u"Journal\u2026");
  EXPECT_EQ(texts.dialogTexts[68], u"Run ended");
  EXPECT_EQ(texts.messages[19], u"The control list has ended.");
  for (const BuiltInText& t : kBuiltInDialogTexts) {
    EXPECT_FALSE(t.text.empty()) << t.number;
    EXPECT_LT(t.number, kDialogTextCount);
    EXPECT_LE(t.text.size(), kMaxLineUnits) << t.number;
  }
  for (const BuiltInText& t : kBuiltInMessages) {
    EXPECT_LE(t.text.size(), kMaxMessageUnits) << t.number;
  }
  std::vector<std::u16string> dialog(69, u"d");
  dialog[68] = u"Ende";
  applyLanguageFile(texts, parseLanguageFile(fileOf(fullFile(dialog, {})), 10));
  EXPECT_EQ(texts.dialogTexts[68], u"Ende");
  EXPECT_EQ(texts.dialogTexts[69], u"Waiting for the operator");  // beyond the file: kept
}

// Section C of the first language files held at most 80 dialog texts; such a file fills the same
// places as ever, and the places above keep what they had (a built-in English text or nothing).
// A longer section fills on up to 200.
TEST(LanguageTexts, SectionCFillsAsManyDialogTextsAsItHoldsUpTo200) {
  for (int count : {0, 53, 80, 84, 150, 200}) {
    std::vector<std::u16string> dialog;
    for (int k = 0; k < count; ++k) dialog.push_back(u"d" + fromAscii(std::to_string(k)));
    LanguageTexts texts;
    texts.reserveProgramNames(10);
    const LanguageTexts before = texts;
    const LanguageFile file = parseLanguageFile(fileOf(fullFile(dialog, {})), 10);
    EXPECT_EQ(file.dialogTexts.size(), static_cast<size_t>(count));
    applyLanguageFile(texts, file);
    EXPECT_EQ(texts.messages[3], u"Bad header") << count;  // the sections after it are read
    for (int k = 0; k < kDialogTextCount; ++k) {
      const auto at = static_cast<size_t>(k);
      EXPECT_EQ(texts.dialogTexts[at], k < count ? dialog[at] : before.dialogTexts[at])
          << count << " texts, place " << k;
    }
  }
}

TEST(LanguageTexts, AMissingSectionLetterStopsTheLaterSections) {
  // Section L is missing: L, S, P, E and T are not read, M still is.
  std::vector<std::u16string> lines{u"#C"};
  for (int i = 0; i < 37; ++i) lines.push_back(u"x");
  for (auto l :
       {u"#M", u"Error", u"#S", u"Variant", u"#P", u"Proto", u"#E", u"Hand", u"#T", u"1 A"}) {
    lines.push_back(l);
  }
  LanguageFile file = parseLanguageFile(fileOf(lines), 10);
  EXPECT_EQ(file.messages, (std::vector<std::u16string>{u"Error"}));
  EXPECT_TRUE(file.listTexts.empty());
  EXPECT_TRUE(file.variantNames.empty());
  EXPECT_TRUE(file.electrodeNames.empty());
  EXPECT_FALSE(file.programNamesRead);

  // Without a section C the walk skips to the header after the first one, so it finds nothing.
  LanguageFile noC = parseLanguageFile(fileOf({u"#M", u"Only", u"#L", u"end"}), 10);
  EXPECT_FALSE(noC.mainWindowRead);
  EXPECT_TRUE(noC.messages.empty());
  EXPECT_TRUE(noC.listTexts.empty());
}

TEST(LanguageTexts, LimitsAreEnforcedWhereTheDataEnters) {
  std::u16string longLine(300, u'a');
  std::u16string longMessage(200, u'm');
  std::vector<std::u16string> dialog(210, u"d");  // 210 dialog texts: 200 places
  std::vector<std::u16string> lines = fullFile(dialog, {});
  // Make message 0 and list text 0 too long.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == u"Error") lines[i] = longMessage;
    if (lines[i] == u"<end>") lines[i] = longLine;
  }
  lines.push_back(u"551 Beyond the table");
  lines.push_back(u"0 Zero");
  lines.push_back(u"-3 Negative");
  lines.push_back(u"");                     // names nothing
  lines.push_back(u"word without number");  // names nothing
  lines.push_back(u"5 " + std::u16string(400, u'n'));
  lines.push_back(u"99999999999999999999999 Huge");
  lines.push_back(u"6 Over the capacity");
  LanguageTexts texts;
  texts.reserveProgramNames(5);
  applyLanguageFile(texts, parseLanguageFile(fileOf(lines), texts.programCapacity));
  EXPECT_EQ(texts.messages[0].size(), 119u);
  EXPECT_EQ(texts.listTexts[0].size(), 256u);
  EXPECT_EQ(texts.dialogTexts[199], u"d");
  EXPECT_EQ(texts.listTexts[0].size(), 256u);  // the dialog texts beyond 200 were dropped
  ASSERT_EQ(texts.programNameCount(), 5);      // the capacity
  EXPECT_EQ(texts.programNames[0].number, 551);
  EXPECT_EQ(texts.programNames[3].name.size(), 199u);
  EXPECT_EQ(texts.programNames[4].number, INT32_MAX);
  // Numbers outside 1 to 550 are not indexed.
  int indexed = 0;
  for (int32_t at : texts.nameIndexByNumber) indexed += at >= 0;
  EXPECT_EQ(indexed, 1);
  EXPECT_EQ(texts.nameIndexByNumber[4], 3);
}

TEST(LanguageTexts, DataEndsAtTheUnitLimitAndAtAnEndMarker) {
  // A file far beyond 65535 units: the excess is not data.
  std::vector<std::u16string> lines{u"#C"};
  for (int i = 0; i < 37; ++i) lines.push_back(u"x");
  lines.push_back(u"#M");
  lines.push_back(std::u16string(70000, u'z'));
  auto bytes = fileOf(lines);
  LanguageFile big = parseLanguageFile(bytes, 10);
  EXPECT_EQ(big.messages.size(), 1u);

  // A 0xFFFF unit inside the file ends the data; a last odd byte is no harm.
  std::u16string units = u"\xFEFF#C\r\n";
  units +=
      u"a\xFFFF"
      u"b\r\n";
  auto withMarker = test::utf16Bytes(units);
  withMarker.push_back(0x41);
  LanguageFile cut = parseLanguageFile(withMarker, 10);
  EXPECT_EQ(cut.mainWindow[0], u"a");
  EXPECT_EQ(cut.mainWindow[1], u"");

  // Without a marker, a last odd byte is the low half of a unit whose high half is 0xFF.
  auto odd = test::utf16Bytes(u"\xFEFF#C\r\nab");
  odd.push_back(0x41);
  EXPECT_EQ(parseLanguageFile(odd, 10).mainWindow[0], u"ab\xFF41");
}

TEST(LanguageTexts, FileNamesFromTheCode) {
  EXPECT_EQ(languageTextPath("/d", "Deu"), std::filesystem::path("/d/Deu.txt"));
  EXPECT_EQ(languageFlagPath("/d", "Deu"), std::filesystem::path("/d/Deu_flag.bmp"));
  EXPECT_FALSE(readLanguageFile("/nonexistent", "Eng").has_value());
}

}  // namespace
}  // namespace vamo
