#include "format/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/data_files.h"

namespace vamo {
namespace {

TEST(Settings, DefaultsWithoutAFile) {
  Settings s = loadSettings("/nonexistent/vamo.cff");
  EXPECT_EQ(s.listOrder, ListOrder::Numerical);
  EXPECT_EQ(s.code(), "Eng");
  EXPECT_EQ(s.charWidth, 78);
  EXPECT_EQ(s.windowHeight, 590);
  EXPECT_EQ(s.windowWidth, 807);
  EXPECT_EQ(s.productId, 0xFC4C);
  EXPECT_EQ(formatSettings(s), "Num\r\nEng\r\n78\r\n590\r\n807\r\n948\r\n");
}

TEST(Settings, ReadsEveryLine) {
  Settings s = parseSettings("Alpha\r\nDeu\r\n65\r\n700\r\n1000\r\n948\r\n");
  EXPECT_EQ(s.listOrder, ListOrder::Alphabetical);
  EXPECT_EQ(s.languageCode, "Deu");
  EXPECT_EQ(s.charWidth, 65);
  EXPECT_EQ(s.windowHeight, 700);
  EXPECT_EQ(s.windowWidth, 1000);
  EXPECT_EQ(s.productId, 0xFC4C);
  // LF alone reads the same, and writing gives the file back with CR LF.
  EXPECT_EQ(formatSettings(parseSettings("Alpha\nDeu\n65\n700\n1000\n948\n")),
            "Alpha\r\nDeu\r\n65\r\n700\r\n1000\r\n948\r\n");
}

TEST(Settings, ClampsAndConversions) {
  Settings small = parseSettings("Num\nEng\n78\n100\n100\n1\n");
  EXPECT_EQ(small.windowHeight, 590);
  EXPECT_EQ(small.windowWidth, 807);
  EXPECT_EQ(small.productId, 65535);
  EXPECT_TRUE(formatSettings(small).ends_with("\r\n1\r\n"));
  // No upper limit on the size.
  EXPECT_EQ(parseSettings("Num\nEng\n78\n5000\n9000\n948\n").windowWidth, 9000);
}

TEST(Settings, FirstLineMustBeExactlyAlphaWithItsLineEnd) {
  EXPECT_EQ(parseSettings("Alpha").listOrder, ListOrder::Numerical);
  EXPECT_EQ(parseSettings("Alphabetical\n").listOrder, ListOrder::Numerical);
  EXPECT_EQ(parseSettings("alpha\n").listOrder, ListOrder::Numerical);
  EXPECT_EQ(parseSettings("Alpha\r\n").listOrder, ListOrder::Alphabetical);
}

TEST(Settings, LongLinesAreSplitIntoTheNextLine) {
  // Line 1 holds at most 8 characters before its line end: the 9 characters of "Numerical"
  // fill the buffer and its line end is read as line 2.
  Settings s = parseSettings("Numerical\nDeu\n65\n700\n1000\n948\n");
  EXPECT_EQ(s.code(), "Eng");      // line 2 was the empty rest of line 1
  EXPECT_EQ(s.charWidth, 78);      // "Deu" holds no number
  EXPECT_EQ(s.windowHeight, 590);  // 65
  EXPECT_EQ(s.windowWidth, 807);   // 700
  EXPECT_EQ(s.productId, 65536 - 1000);

  // A language line of 7 characters is cut by its buffer: only its code is kept, and it is
  // written with a line end so that the later lines stay in place.
  Settings cut = parseSettings("Num\nDeutsch\n65\n");
  EXPECT_EQ(cut.languageCode, "Deu");
  EXPECT_EQ(cut.charWidth, 78);  // the cut line's line end came as line 3
  EXPECT_EQ(formatSettings(cut).substr(0, 10), "Num\r\nDeu\r\n");
}

TEST(Settings, LanguageLineKeepsItsTailAndBadCodesFallBack) {
  Settings tail = parseSettings("Num\nRusxyz\n");
  EXPECT_EQ(tail.code(), "Rus");
  tail.setCode("Deu");
  EXPECT_EQ(tail.languageCode, "Deuxyz");
  // The file's last line, read without a line end.
  EXPECT_EQ(parseSettings("Num\nDeu").languageCode, "Deu");
  for (const char* bad : {"Num\n../\n", "Num\nEn\n", "Num\n\n", "Num\nE g\n", "Num\n\xC3\xA9t\n"}) {
    EXPECT_EQ(parseSettings(bad).languageCode, "Eng") << bad;
  }
}

TEST(Settings, MissingOrNonNumericLinesKeepTheirDefaults) {
  Settings s = parseSettings("Num\nEng\nwide\n\n-\n");
  EXPECT_EQ(s.charWidth, 78);
  EXPECT_EQ(s.windowHeight, 590);
  EXPECT_EQ(s.windowWidth, 807);
  EXPECT_EQ(s.productId, 0xFC4C);
  // Numbers as "%d" reads them: leading blanks and a sign; huge values are clamped.
  Settings n = parseSettings("Num\nEng\n  -5x\n99999999\n");
  EXPECT_EQ(n.charWidth, -5);
  EXPECT_EQ(n.windowHeight, 9999999);  // the buffer takes seven digits; the eighth is line 5
  EXPECT_EQ(n.windowWidth, 807);       // "9" and its line end
}

// A stored value that gives no USB product id (1 to 65535) counts as no value: the default id
// holds and is written back, and a reader that asks is told what was set aside.
TEST(Settings, ProductValuesOutsideTheUsbIdsKeepTheDefault) {
  const struct {
    const char* line6;
    int32_t productId;
    std::optional<int32_t> unusable;
    const char* written;
  } cases[] = {
      {"1", 65535, {}, "1"},
      {"65535", 1, {}, "65535"},
      {"948", 0xFC4C, {}, "948"},
      {"-1000", 0xFC4C, -1000, "948"},  // 66536: cut to 16 bits it would be 03E8
      {"0", 0xFC4C, 0, "948"},
      {"65536", 0xFC4C, 65536, "948"},
      {"999999", 0xFC4C, 999999, "948"},
      {"-99999", 0xFC4C, -99999, "948"},
      {"x", 0xFC4C, {}, "948"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line6);
    SettingsNotes notes;
    const Settings s =
        parseSettings(std::string("Num\nEng\n78\n590\n807\n") + c.line6 + "\n", &notes);
    EXPECT_EQ(s.productId, c.productId);
    EXPECT_EQ(notes.unusableProductValue, c.unusable);
    EXPECT_TRUE(formatSettings(s).ends_with(std::string("\r\n") + c.written + "\r\n"));
  }
}

TEST(Settings, SaveReplacesTheFileWholeAndReadsBack) {
  auto dir = std::filesystem::temp_directory_path() /
             ("vamo-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  auto path = dir / "vamo.cff";
  {
    std::ofstream old(path);
    old << "old contents that are much longer than the new file will be\n";
  }
  Settings s;
  s.listOrder = ListOrder::Alphabetical;
  s.languageCode = "Rus";
  s.charWidth = 70;
  s.windowHeight = 800;
  s.windowWidth = 1200;
  s.productId = 1234;
  ASSERT_TRUE(saveSettings(path, s));
  std::stringstream text;
  {
    // Closed before the folder goes: Windows removes no file that is still open.
    std::ifstream in(path, std::ios::binary);
    text << in.rdbuf();
  }
  EXPECT_EQ(text.str(), "Alpha\r\nRus\r\n70\r\n800\r\n1200\r\n64302\r\n");
  Settings back = loadSettings(path);
  EXPECT_EQ(formatSettings(back), text.str());
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  // An unwritable place writes nothing and says so.
  EXPECT_FALSE(saveSettings(dir / "missing-folder" / "vamo.cff", s));
  std::filesystem::remove_all(dir);
}

// The file beside the settings is made afresh, so a link planted where an earlier version put it
// leads nowhere; what killed writes left there is cleared, and nothing else.
TEST(Settings, SaveClearsLeftoversAndKeepsOtherFiles) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("vamo-settings-leftovers-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const char* leftovers[] = {"vamo.cff.new-4242", "vamo.cff.new-0a1b2c3d4e5f"};
  // (Upper case is not ours; the name differs from the leftover in more than case, which
  // Windows doesn't tell apart.)
  const char* kept[] = {"vamo.cff.new-notes.txt", "vamo.cff.new-0A1B2C3D4E5G", "other.cff.new-4242",
                        "vamo.cff.new-"};
  for (const char* name : leftovers) {
    std::ofstream(dir / name) << "half a settings file";
    // Left hours ago: where no lock tells a live writer's file apart (Windows), the age does.
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::hours(2));
  }
  for (const char* name : kept) std::ofstream(dir / name) << "not ours";

  ASSERT_TRUE(saveSettings(dir / "vamo.cff", Settings{}));
  EXPECT_EQ(formatSettings(loadSettings(dir / "vamo.cff")), formatSettings(Settings{}));
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  // The kept files and the settings: nothing new beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 5);
  fs::remove_all(dir);
}

TEST(Settings, SaveFollowsNoPlantedLink) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("vamo-settings-link-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "elsewhere");
  const fs::path victim = dir / "elsewhere" / "precious";
  std::ofstream(victim) << "precious";
  const fs::path planted = dir / ("vamo.cff.new-" + std::to_string(::getpid()));
  std::error_code linkError;
  fs::create_symlink(victim, planted, linkError);
  if (linkError) {
    fs::remove_all(dir);
    // Windows lets only some users make symbolic links, and its C++ library here makes none.
    GTEST_SKIP() << "no symbolic link can be made here: " << linkError.message();
  }

  ASSERT_TRUE(saveSettings(dir / "vamo.cff", Settings{}));
  std::stringstream text;
  text << std::ifstream(victim).rdbuf();
  EXPECT_EQ(text.str(), "precious");
  EXPECT_EQ(fs::symlink_status(dir / "vamo.cff").type(), fs::file_type::regular);
  EXPECT_EQ(formatSettings(loadSettings(dir / "vamo.cff")), formatSettings(Settings{}));
  EXPECT_TRUE(fs::is_symlink(planted));  // not a file of ours: left alone
  // The planted link, the settings and the folder: nothing new beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3);
  fs::remove_all(dir);
}

// A settings file that is a link to one kept elsewhere: the file elsewhere gets the settings and
// the link stays.
TEST(Settings, SaveThroughALinkUpdatesTheFileItPointsTo) {
  namespace fs = std::filesystem;
  test::TempDir temp;
  fs::create_directories(temp.path() / "kept");
  std::ofstream(temp.path() / "kept" / "vamo.cff") << "Num\r\nEng\r\n";
  std::error_code linkError;
  fs::create_symlink(temp.path() / "kept" / "vamo.cff", temp.path() / "vamo.cff", linkError);
  if (linkError) {
    GTEST_SKIP() << "no symbolic link can be made here: " << linkError.message();
  }
  Settings s;
  s.languageCode = "Deu";
  ASSERT_TRUE(saveSettings(temp.path() / "vamo.cff", s));
  EXPECT_TRUE(fs::is_symlink(temp.path() / "vamo.cff"));
  EXPECT_EQ(loadSettings(temp.path() / "kept" / "vamo.cff").languageCode, "Deu");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path() / "kept"), {}), 1);
}

// A number longer than a line holds would push its line end into the next line.
TEST(Settings, WritesNumbersThatReadBackOnTheirOwnLines) {
  Settings s;
  s.charWidth = 12345678;  // a language list may give any width
  s.windowWidth = 2000000;
  s.productId = -70000;
  const std::string text = formatSettings(s);
  EXPECT_EQ(text, "Num\r\nEng\r\n999999\r\n590\r\n999999\r\n135536\r\n");
  const Settings back = parseSettings(text);
  EXPECT_EQ(back.charWidth, 999999);
  EXPECT_EQ(back.windowWidth, 999999);
  EXPECT_EQ(back.productId, kSettingsDefaultProductId);  // on its own line, and no USB id
}

}  // namespace
}  // namespace vamo
