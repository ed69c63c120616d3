/*
 * Checks the text form of the favourites and how stored favourites are matched against the loaded
 * data. Favourites go out through formatFavourites and come back through parseFavourites, first as
 * strings, then through a real file. A favourite variant stores its program list beside its
 * protocol and variant numbers, so a later protocol table can be compared with it and the
 * favourite reported as present, changed or missing.
 */
#include "compose/favourite_marks.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "format/language_texts.h"
#include "format/program_library.h"
#include "support/data_files.h"
#include "support/world_fixture.h"

namespace vamo {
namespace {

TEST(FavouritesFile, KeepsEveryKindOfEntryAndPassesOverDamage) {
  Favourites f;
  f.onlyFavourites = true;
  f.programs = {181, 12};
  // The second variant has no programs and is written as just "variant 0 0"; that short line must
  // still parse.
  f.variants = {{3, 1, {12, 181, 30}}, {0, 0, {}}};
  f.recent = {5, 181};
  EXPECT_EQ(parseFavourites(formatFavourites(f)), f);
  EXPECT_EQ(formatFavourites(f),
            "only 1\nprogram 181\nprogram 12\nvariant 3 1 12 181 30\nvariant 0 0\nrecent 5\n"
            "recent 181\n");

  // CR LF lines, doubles, numbers outside the tables, words that mean nothing: passed over.
  const Favourites read = parseFavourites(
      "program 7\r\nprogram 7\nprogram 0\nprogram 551\nprogram x\nprogram 3 4\n"
      "variant 200 0 1\nvariant 1 10 1\nvariant 1 2 0\nvariant 1 2 5 -3\nvariant 1 2 5 6\n"
      "variant 1 2 9\nonly yes\nrecent 9\nrecent 9\nsomething else\n\0\n");
  EXPECT_FALSE(read.onlyFavourites);
  EXPECT_EQ(read.programs, std::vector<int32_t>{7});
  // One bad number rejects the whole line, so "1 2 5 -3" leaves nothing behind and "1 2 5 6" is
  // the first good entry; "1 2 9" names the same protocol and variant again and loses to it.
  EXPECT_EQ(read.variants, (std::vector<FavouriteVariant>{{1, 2, {5, 6}}}));
  EXPECT_EQ(read.recent, std::vector<int32_t>{9});
}

TEST(FavouritesFile, RecentProgramsNewestFirstTwentyAtMost) {
  Favourites f;
  // Leaves 25 down to 6, as 1 to 5 drop off the end.
  for (int32_t n = 1; n <= 25; ++n) rememberRecentProgram(f, n);
  rememberRecentProgram(f, 10);
  ASSERT_EQ(f.recent.size(), 20u);
  EXPECT_EQ(f.recent[0], 10);
  EXPECT_EQ(f.recent[1], 25);
  EXPECT_EQ(f.recent.back(), 6);  // 10 moved up, nothing fell out
  EXPECT_EQ(std::count(f.recent.begin(), f.recent.end(), 10), 1);
  // A file of more keeps the first twenty.
  std::string text;
  for (int n = 1; n <= 30; ++n) text += "recent " + std::to_string(n) + "\n";
  EXPECT_EQ(parseFavourites(text).recent.size(), 20u);
}

TEST(FavouritesFile, SavedForTheOwnerAloneAndReadBack) {
  test::TempDir dir;
  const auto file = dir.path() / kFavouritesFileName;
  EXPECT_EQ(loadFavourites(file), Favourites{});  // none yet
  Favourites f;
  f.programs = {3};
  f.recent = {3, 1};
  ASSERT_TRUE(saveFavourites(file, f));
  EXPECT_EQ(loadFavourites(file), f);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask leaves out the file type bits; 0600 is read and write for the owner, nothing for
  // group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600);
#endif
}

class FavouriteMarksTest : public ::testing::Test {
 protected:
  // Each variant is a program list followed by three electrode numbers. Every program gets a name,
  // so a program reported missing can only be missing from the library.
  FavouriteMarksTest()
      : library(test::libraryOf({60, 120, 180, 240, 300})),
        protocols(test::protocolsOf({
            {{{1, 2}, 1, 2, 3}},                                  // one variant
            {{{3}, 1, 2, 3}, {{4, 5}, 1, 2, 3}, {{2}, 1, 2, 3}},  // three
        })) {
    for (int32_t n : {1, 2, 3, 4, 5}) test::nameProgram(texts, n, u" P");
  }
  ProgramLibrary library;
  ProtocolTable protocols;
  LanguageTexts texts;
};

TEST_F(FavouriteMarksTest, AChangedProtocolFileShowsItsFavouritesChangedOrMissing) {
  Favourites f;
  EXPECT_TRUE(toggleFavouriteVariant(f, protocols, {1, 1}));
  EXPECT_TRUE(toggleFavouriteVariant(f, protocols, {0, 0}));
  EXPECT_FALSE(toggleFavouriteVariant(f, protocols, {1, -1}));  // a branch is no variant
  EXPECT_FALSE(toggleFavouriteVariant(f, protocols, {1, 3}));   // no such variant
  ASSERT_EQ(f.variants.size(), 2u);
  EXPECT_EQ(f.variants[0], (FavouriteVariant{1, 1, {4, 5}}));
  EXPECT_EQ(variantState(f.variants[0], protocols), FavouriteState::Present);
  // The tree: (0,0), the branch (1,-1) and its children; a branch shows a favourite child.
  EXPECT_EQ(favouriteNodes(f, protocols), (std::vector<char>{1, 1, 0, 1, 0}));

  // A new protocol file: variant 1 of protocol 1 holds other programs now.
  const ProtocolTable changed = test::protocolsOf({
      {{{1, 2}, 1, 2, 3}},
      {{{3}, 1, 2, 3}, {{4, 2}, 1, 2, 3}},
  });
  EXPECT_EQ(variantState(f.variants[0], changed), FavouriteState::Changed);
  EXPECT_EQ(variantState(f.variants[1], changed), FavouriteState::Present);
  // Another: protocol 1 has one variant left, and protocol 0 holds another list.
  const ProtocolTable fewer = test::protocolsOf({
      {{{2}, 1, 2, 3}},
      {{{3}, 1, 2, 3}},
  });
  // Protocol 1 now ends at variant 0, so the place (1,1) is gone: Missing. The place (0,0) still
  // exists but holds {2} instead of {1, 2}: Changed.
  EXPECT_EQ(variantState(f.variants[0], fewer), FavouriteState::Missing);
  EXPECT_EQ(variantState(f.variants[1], fewer), FavouriteState::Changed);
  EXPECT_EQ(f.variants.size(), 2u);  // nothing is dropped
}

TEST_F(FavouriteMarksTest, ProgramsByNumberMissingWhenTheLibraryLostThem) {
  Favourites f;
  // The result tells whether the program is a favourite afterwards: true when added, false when
  // refused (0) or taken out again (the second toggle of 5).
  EXPECT_TRUE(toggleFavouriteProgram(f, 5));
  EXPECT_TRUE(toggleFavouriteProgram(f, 2));
  EXPECT_FALSE(toggleFavouriteProgram(f, 0));
  EXPECT_EQ(f.programs, (std::vector<int32_t>{5, 2}));
  EXPECT_EQ(programState(5, library, texts), FavouriteState::Present);
  const ProgramLibrary smaller = test::libraryOf({60, 120, 180});
  EXPECT_EQ(programState(5, smaller, texts), FavouriteState::Missing);
  EXPECT_TRUE(isFavouriteProgram(f, 5));  // kept, shown as missing
  EXPECT_FALSE(toggleFavouriteProgram(f, 5));
  EXPECT_EQ(f.programs, (std::vector<int32_t>{2}));
}

}  // namespace
}  // namespace vamo
