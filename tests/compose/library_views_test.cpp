/*
 * Checks how programs and protocols become lines of text, and how a clicked line leads back to a
 * program or variant. clickNode sets the selected variant, which protocolDetails and
 * selectedPrograms then read. fillProgramList decides what programAtLine answers, and its
 * numerical order relies on buildNumericalIndex having run after the names were set. Widths arrive
 * in pixels and are turned into a number of characters before names are cut.
 */
#include "compose/library_views.h"

#include <gtest/gtest.h>

#include "support/world_fixture.h"

namespace vamo {
namespace {

TEST(WidthInCharacters, TenthsOfAPixelAndAtLeastOne) {
  struct Case {
    int pixels;
    int32_t charWidth;
    int expected;
  };
  // The width is pixels times ten divided by charWidth, rounded down: 4810 / 78 gives 61. For 7
  // pixels, 70 / 78 gives 0, which is raised to 1; a charWidth of zero or less also gives 1.
  const Case cases[] = {{481, 78, 61}, {40, 10, 40}, {7, 78, 1},         {0, 78, 1},
                        {481, 0, 1},   {481, -5, 1}, {481, INT32_MAX, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(widthInCharacters(c.pixels, c.charWidth), c.expected)
        << c.pixels << "/" << c.charWidth;
  }
}

TEST(CutName, AtWidthOrLongerGetsThreeDots) {
  const std::u16string n39(39, u'x'), n40(40, u'y'), n41(41, u'z');
  EXPECT_EQ(cutName(n39, 40), n39);
  // A name of exactly the width loses no character but still gets the dots, so the result has 43
  // characters: the dots are not counted in the width.
  EXPECT_EQ(cutName(n40, 40), n40 + u"...");
  EXPECT_EQ(cutName(n41, 40), std::u16string(40, u'z') + u"...");
  EXPECT_EQ(cutName(u"", 1), u"");
}

TEST(TimeText, MinutesAreNotLimited) {
  EXPECT_EQ(timeText(300), u" [5:00]");
  // No hours are split off: 4500 / 60 is 75 minutes. Seconds have two digits, and the leading
  // space belongs to the text.
  EXPECT_EQ(timeText(4500), u" [75:00]");
  EXPECT_EQ(timeText(61), u" [1:01]");
  EXPECT_EQ(timeText(0), u" [0:00]");
}

class LibraryViewsTest : public ::testing::Test {
 protected:
  // Program 7 runs 300 seconds, the same as program 5, so its time can't be worked out from its
  // number. The library ends at program 10, which leaves the 12 in the second protocol without an
  // entry.
  LibraryViewsTest()
      : library(test::libraryOf({60, 120, 180, 240, 300, 360, 300, 480, 540, 600})),
        protocols(test::protocolsOf({
            {{{7, 3}, 1, 2, 3}},                                      // one variant
            {{{1}, 4, 5, 6}, {{2, 12}, 0, 30, 31}, {{3}, -1, 1, 1}},  // three variants
            {},                                                       // none
        })) {
    texts.protocolNames[0] = u"Single";
    texts.protocolNames[1] = u"Triple";
    texts.protocolNames[2] = u"Empty";
    texts.variantNames = {u"First", u"Second", u"Third"};
    for (int e = 0; e < kElectrodeNameCount; ++e) {
      // Electrode numbers start at 1 and the table at 0, so electrode 1 is read from index 0.
      texts.electrodeNames[static_cast<size_t>(e)] = u"E" + fromAscii(std::to_string(e + 1));
    }
  }

  ProgramLibrary library;
  ProtocolTable protocols;
  LanguageTexts texts;
  // Declared last because members are initialised in the order of declaration and this one takes
  // the three above. Names a test adds to texts later still show in its output.
  LibraryViews views{library, protocols, texts};
};

TEST_F(LibraryViewsTest, TreeFollowsTheNodeMap) {
  const ProtocolTree tree = views.buildProtocolTree();
  const std::vector<ProtocolTree::Row>& rows = tree.rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, u"Single");
  EXPECT_EQ(rows[0].children, 0);
  EXPECT_EQ(rows[1].children, 3);
  EXPECT_EQ(rows[2].children, 0);
  EXPECT_EQ(tree.childTexts, (std::vector<std::u16string>{u"First", u"Second", u"Third"}));
  // Every line's node number is its place in the node map: a row's, then its children's.
  EXPECT_EQ(protocols.nodeMap[static_cast<size_t>(rows[0].node)], (ProtocolNode{0, 0}));
  EXPECT_EQ(protocols.nodeMap[static_cast<size_t>(rows[1].node)], (ProtocolNode{1, -1}));
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(protocols.nodeMap[static_cast<size_t>(rows[1].node + 1 + v)], (ProtocolNode{1, v}));
  }
  EXPECT_EQ(protocols.nodeMap[static_cast<size_t>(rows[2].node)], (ProtocolNode{2, -1}));
  // The single-variant protocol takes one node, the next one a branch and three children (1 to 4),
  // so the empty protocol's branch lands on 5.
  EXPECT_EQ(rows[2].node, 5);
}

TEST_F(LibraryViewsTest, ClickOnASingleVariantShowsItsProgramsAndElectrodes) {
  test::nameProgram(texts, 7, u" Seven");
  ASSERT_TRUE(views.clickNode(0));
  const ProtocolDetails details = views.protocolDetails(400, 10);
  // The number is padded to three places and followed by a space; " Seven" brings a space of its
  // own, hence two. Program 3 has no name and shows question marks.
  EXPECT_EQ(details.programLines,
            (std::vector<std::u16string>{u"  7  Seven [5:00]", u"  3 ??? [3:00]"}));
  EXPECT_TRUE(details.hasVariant);
  EXPECT_EQ(details.electrodes, (std::array<std::u16string, 3>{u"E1", u"E2", u"E3"}));
}

TEST_F(LibraryViewsTest, ClickOnAParentClearsTheDetailsAndOnNothingChangesNothing) {
  views.clickNode(0);
  // A click on no node returns false and keeps the selection, while the branch clicked next
  // returns true and clears it.
  EXPECT_FALSE(views.clickNode(std::nullopt));
  EXPECT_TRUE(views.selectedVariant().has_value());
  EXPECT_TRUE(views.clickNode(1));
  EXPECT_FALSE(views.selectedVariant().has_value());
  const ProtocolDetails details = views.protocolDetails(400, 10);
  EXPECT_FALSE(details.hasVariant);
  EXPECT_TRUE(details.programLines.empty());
  EXPECT_TRUE(views.selectedPrograms().empty());
  EXPECT_TRUE(views.clickNode(99));  // a node the map doesn't have stands for no variant
  EXPECT_FALSE(views.selectedVariant().has_value());
}

TEST_F(LibraryViewsTest, ElectrodeNumbersOutsideOneToThirtyShowEmptyLines) {
  views.clickNode(3);  // Triple, variant 1: electrodes 0, 30, 31
  EXPECT_EQ(views.protocolDetails(400, 10).electrodes,
            (std::array<std::u16string, 3>{u"", u"E30", u""}));
  views.clickNode(4);  // variant 2: -1, 1, 1
  EXPECT_EQ(views.protocolDetails(400, 10).electrodes,
            (std::array<std::u16string, 3>{u"", u"E1", u"E1"}));
  EXPECT_EQ(views.selectedPrograms().size(), 1u);
}

TEST_F(LibraryViewsTest, DetailsCutNamesToTheListWidth) {
  test::nameProgram(texts, 7, std::u16string(39, u'n'));
  views.clickNode(0);
  EXPECT_EQ(views.protocolDetails(400, 100).programLines[0],
            u"  7 " + std::u16string(39, u'n') + u" [5:00]");
  // 390 pixels at 100 make 39 characters, so a 39-character name reaches the width and gets the
  // dots; 400 pixels make 40 and it fits.
  EXPECT_EQ(views.protocolDetails(390, 100).programLines[0],
            u"  7 " + std::u16string(39, u'n') + u"... [5:00]");
  // The details take the first entry with the number.
  test::nameProgram(texts, 7, u" later");
  EXPECT_EQ(views.protocolDetails(390, 100).programLines[0].substr(4, 3), u"nnn");
}

TEST_F(LibraryViewsTest, AVariantOfTwentyFourProgramsEndsWithItsSlot) {
  std::vector<int32_t> full;
  full.reserve(24);
  // Repeating 1 to 10 keeps each number inside the ten-program library.
  for (int k = 0; k < 24; ++k) full.push_back(k % 10 + 1);
  ProtocolTable table = test::protocolsOf({{{full}}});
  LibraryViews own(library, table, texts);
  own.clickNode(0);
  EXPECT_EQ(own.selectedPrograms().size(), 24u);
  EXPECT_EQ(own.protocolDetails(400, 78).programLines.size(), 24u);
}

TEST_F(LibraryViewsTest, NumericalIndexHoldsNamedProgramsOfTheLibraryOnly) {
  for (int n : {9, 3, 11, 600, 3}) test::nameProgram(texts, n, u" p");
  views.buildNumericalIndex();
  // 11 and 600 are beyond the library's ten programs, and the second 3 adds no second entry.
  EXPECT_EQ(views.numericalIndex(), (std::vector<int32_t>{3, 9}));
}

TEST_F(LibraryViewsTest, NumericalAndAlphabeticalLines) {
  test::nameProgram(texts, 9, u" Zeta");
  test::nameProgram(texts, 7, u" Alpha");
  test::nameProgram(texts, 12, u" Beyond");  // above programCount
  views.buildNumericalIndex();
  EXPECT_EQ(views.fillProgramList(ListOrder::Numerical, 481, 78),
            (std::vector<std::u16string>{u"  7.  Alpha [5:00]", u"  9.  Zeta [9:00]"}));
  EXPECT_EQ(views.programAtLine(1), 9);
  // Unsorted: the order of the language file.
  EXPECT_EQ(views.fillProgramList(ListOrder::Alphabetical, 481, 78),
            (std::vector<std::u16string>{u" Zeta (9) [9:00]", u" Alpha (7) [5:00]",
                                         u" Beyond (12) [0:00]"}));
  EXPECT_EQ(views.programAtLine(0), 9);
  EXPECT_EQ(views.programAtLine(2), 12);
  EXPECT_EQ(views.programAtLine(3), std::nullopt);
  EXPECT_EQ(views.programAtLine(std::nullopt), std::nullopt);
  EXPECT_EQ(views.programAtLine(-1), std::nullopt);
}

// The opposite of the protocol details, which take the first entry with a number.
TEST_F(LibraryViewsTest, NumericalLinesUseTheLaterOfTwoEntries) {
  test::nameProgram(texts, 7, u" old");
  test::nameProgram(texts, 7, u" new");
  views.buildNumericalIndex();
  EXPECT_EQ(views.fillProgramList(ListOrder::Numerical, 481, 78),
            (std::vector<std::u16string>{u"  7.  new [5:00]"}));
}

TEST_F(LibraryViewsTest, ProgramListCutsAndEmptyNameSection) {
  views.buildNumericalIndex();
  EXPECT_TRUE(views.fillProgramList(ListOrder::Numerical, 481, 78).empty());
  EXPECT_TRUE(views.fillProgramList(ListOrder::Alphabetical, 481, 78).empty());
  test::nameProgram(texts, 1, std::u16string(5, u'q'));
  // The index built above predates the name, so it is built again to take program 1 in.
  views.buildNumericalIndex();
  EXPECT_EQ(views.fillProgramList(ListOrder::Numerical, 50, 100)[0], u"  1. qqqqq... [1:00]");
  EXPECT_EQ(views.fillProgramList(ListOrder::Numerical, 60, 100)[0], u"  1. qqqqq [1:00]");
  // A charWidth of 0 makes the width one character, so a single q is left before the dots.
  EXPECT_EQ(views.fillProgramList(ListOrder::Alphabetical, 60, 0)[0], u"q... (1) [1:00]");
}

}  // namespace
}  // namespace vamo
