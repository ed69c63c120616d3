/*
 * Drives a ControlEditor over a list of program, pause and wait items and checks both the returned
 * view and the list behind it. The editor works on the fixture's own list, so a test can write
 * list fields directly and the next call sees them. An addition goes in front of the selected
 * line; the line after the last item is the end line, where additions append and nothing can be
 * deleted. The list holds at most 20 items, and a selection outside it is corrected before an
 * edit.
 */
#include "compose/control_list.h"

#include <gtest/gtest.h>

#include "compose/control_editor.h"
#include "support/world_fixture.h"

namespace vamo {
namespace {

// Programs 1 to 30; program n runs n minutes.
std::vector<int32_t> minutesPrograms() {
  std::vector<int32_t> seconds;
  for (int n = 1; n <= 30; ++n) seconds.push_back(60 * n);
  return seconds;
}

class ControlListTest : public ::testing::Test {
 protected:
  ControlListTest() : library(test::libraryOf(minutesPrograms())) {
    // The trailing space after Pause and the leading one before Five belong to the expected lines:
    // padded number, space and name give "  5  Five".
    texts.listTexts[0] = u"<end>";
    texts.listTexts[1] = u"Pause ";
    texts.listTexts[3] = u"Wait";
    test::nameProgram(texts, 5, u" Five");
  }
  // Reads up to count and not over the whole table, since slots behind count can hold leftovers.
  std::vector<int32_t> programsIn() const {
    std::vector<int32_t> out;
    out.reserve(static_cast<size_t>(list.count));
    for (int i = 0; i < list.count; ++i) out.push_back(list.items[static_cast<size_t>(i)].program);
    return out;
  }

  ProgramLibrary library;
  LanguageTexts texts;
  ControlList list;
  // Members are built in declaration order, so the editor has to stay below the three it is given.
  ControlEditor editor{list, library, texts};
};

TEST_F(ControlListTest, AdditionsAtTheEndLineQueueUpInOrder) {
  for (int n : {3, 1, 2}) editor.addProgram(n);
  EXPECT_EQ(programsIn(), (std::vector<int32_t>{3, 1, 2}));
  const ControlListView view = editor.view();
  EXPECT_EQ(view.selectedLine, 3);
  EXPECT_EQ(view.lines.back(), u"<end>");
  EXPECT_FALSE(view.deleteEnabled);
}

TEST_F(ControlListTest, AdditionInFrontOfTheSelectedItemKeepsThatItemSelected) {
  for (int n : {1, 2, 3, 4}) editor.addProgram(n);
  editor.select(2);
  const ControlListView view = editor.addProgram(9);
  EXPECT_EQ(programsIn(), (std::vector<int32_t>{1, 2, 9, 3, 4}));
  EXPECT_EQ(view.selectedLine, 3);
  EXPECT_EQ(list.items[3].program, 3);
  EXPECT_TRUE(view.deleteEnabled);
}

TEST_F(ControlListTest, ShiftsMoveOnlyKindProgramAndSeconds) {
  for (int n : {1, 2}) editor.addProgram(n);
  // Marks the step fields by slot, slot 2 even before it is in use. The insertion at 0 moves
  // programs 1 and 2 up one slot, but 11, 22 and 33 stay where they were written. The seconds do
  // move, so slot 1 ends with program 1's 60.
  list.items[0].firstStep = 11;
  list.items[1].firstStep = 22;
  list.items[2].stepCount = 33;
  editor.select(0);
  editor.addProgram(7);
  EXPECT_EQ(programsIn(), (std::vector<int32_t>{7, 1, 2}));
  EXPECT_EQ(list.items[0].firstStep, 11);
  EXPECT_EQ(list.items[1].firstStep, 22);
  EXPECT_EQ(list.items[2].stepCount, 33);
  EXPECT_EQ(list.items[1].seconds, 60);
}

TEST_F(ControlListTest, DeletingTheLastAndTheOnlyItem) {
  editor.addProgram(1);
  editor.addProgram(2);
  editor.select(1);
  ControlListView view = editor.deleteItem();
  EXPECT_EQ(view.selectedLine, 1);
  EXPECT_FALSE(view.deleteEnabled);
  EXPECT_TRUE(view.newEnabled);

  editor.select(0);
  view = editor.deleteItem();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(view.lines, (std::vector<std::u16string>{u"<end>"}));
  // An empty list has an empty total, unlike a list of waits, which shows 0:00.
  EXPECT_TRUE(view.total.empty());
  EXPECT_FALSE(view.newEnabled);
  EXPECT_FALSE(view.downloadEnabled);
  EXPECT_FALSE(view.deleteEnabled);
}

TEST_F(ControlListTest, TheTwentiethItemDisablesTheAddButtonsUntilNewProgram) {
  for (int n = 1; n <= 19; ++n) EXPECT_TRUE(editor.addProgram(n).addEnabled);
  EXPECT_FALSE(editor.addWait().addEnabled);
  EXPECT_EQ(list.count, 20);
  EXPECT_EQ(editor.addPause(1, 0).lines.size(), 21u);  // refused: still 20 items

  editor.select(0);
  EXPECT_FALSE(editor.deleteItem().addEnabled);
  const ControlListView view = editor.addProgram(30);  // a double click still adds
  EXPECT_EQ(list.count, 20);
  EXPECT_EQ(list.items[0].program, 30);
  EXPECT_FALSE(view.addEnabled);
  EXPECT_TRUE(editor.newProgram().addEnabled);
  EXPECT_EQ(list.count, 0);
}

TEST_F(ControlListTest, ReplacingByALongVariantKeepsTheFirstTwenty) {
  std::vector<int32_t> variant;
  for (int n = 1; n <= 23; ++n) variant.push_back(n);
  variant.push_back(0);
  variant.push_back(5);  // behind the end mark
  editor.addProgram(9);
  const ControlListView view = editor.replaceByPrograms(variant);
  ASSERT_EQ(list.count, 20);
  // Program 9 is gone, so the variant replaces the list and isn't appended. Programs 21 to 23 fall
  // past the limit.
  EXPECT_EQ(list.items[0].program, 1);
  EXPECT_EQ(list.items[19].program, 20);
  EXPECT_EQ(view.selectedLine, 20);
  EXPECT_FALSE(view.addEnabled);
}

TEST_F(ControlListTest, LinesAndTotalOfProgramPauseAndWait) {
  editor.addProgram(5);
  editor.addPause(1, 30);
  const ControlListView view = editor.addWait();
  EXPECT_EQ(view.lines,
            (std::vector<std::u16string>{u"  5  Five", u"Pause 1:30", u"Wait", u"<end>"}));
  // 300 + 90 + 0 seconds are 390, or 6:30. The minutes are padded to three places.
  EXPECT_EQ(view.total, u"  6:30");
}

TEST_F(ControlListTest, TotalOfWaitsOnlyAndOfLongLists) {
  editor.addWait();
  EXPECT_EQ(editor.view().total, u"  0:00");
  editor.newProgram();
  for (int n = 21; n <= 30; ++n) editor.addProgram(n);  // 255 minutes
  EXPECT_EQ(editor.view().total, u"255:00");
}

TEST(PauseFromEditors, AtLeastOneSecond) {
  struct Case {
    int minutes, seconds;
    int32_t expected;
    int secondsEditor;
  };
  // A pause of zero in total is raised to one second, and the seconds editor then shows 1. With
  // 2:00 the editor keeps its 0, because the total is 120.
  const Case cases[] = {
      {0, 0, 1, 1}, {0, 1, 1, 1}, {1, 30, 90, 30}, {100, 59, 6059, 59}, {2, 0, 120, 0}};
  for (const Case& c : cases) {
    const PauseLength pause = pauseFromEditors(c.minutes, c.seconds);
    EXPECT_EQ(pause.seconds, c.expected) << c.minutes << ":" << c.seconds;
    EXPECT_EQ(pause.secondsEditor, c.secondsEditor) << c.minutes << ":" << c.seconds;
  }
}

TEST_F(ControlListTest, AddPauseSetsTheSecondsEditorForAnEmptyPause) {
  editor.addPause(0, 0);
  EXPECT_EQ(editor.secondsEditor(), 1);
  EXPECT_EQ(list.items[0].kind, kKindPause);
  EXPECT_EQ(list.items[0].seconds, 1);
}

TEST(ProgramNameText, CutsToTheWidth) {
  LanguageTexts texts;
  test::nameProgram(texts, 1, std::u16string(29, u'a'));
  test::nameProgram(texts, 2, std::u16string(30, u'b'));
  test::nameProgram(texts, 3, u"first");
  test::nameProgram(texts, 3, u"second");
  struct Case {
    int32_t number;
    int width;
    std::u16string expected;
  };
  // The width includes the three dots: at 32 a name may have 29 characters, and one of 30 is cut
  // to 29 plus dots. Width 1 leaves no room for the name.
  const Case cases[] = {
      {1, 32, std::u16string(29, u'a')},
      {2, 32, std::u16string(29, u'b') + u"..."},
      {2, 45, std::u16string(30, u'b')},
      {3, 32, u"first"},  // the first entry with the number
      {4, 32, u"???"},
      {2, 1, u"..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(programNameText(texts, c.number, c.width), c.expected) << c.number;
}

TEST_F(ControlListTest, UnnamedProgramShowsQuestionMarksAndItsTimeCounts) {
  const ControlListView view = editor.addProgram(12);
  EXPECT_EQ(view.lines[0], u" 12 ???");
  EXPECT_EQ(view.total, u" 12:00");
}

TEST_F(ControlListTest, ProgramsOutsideTheLibraryHaveNoTimeAndUnknownKindsAreRefused) {
  // Never a read past the library's table: such an item stays for the download to refuse.
  for (int32_t n : {0, -1, 31}) {
    ASSERT_TRUE(addItem(list, library, kKindProgram, n)) << n;
    EXPECT_EQ(list.items[static_cast<size_t>(list.count - 1)].seconds, 0) << n;
  }
  EXPECT_FALSE(addItem(list, library, 'X', 5));
  EXPECT_EQ(list.count, 3);
}

TEST_F(ControlListTest, SelectionAboveCountIsBroughtDownBeforeEdits) {
  for (int n : {1, 2, 3}) editor.addProgram(n);
  list.count = 2;  // replaced elsewhere
  list.selected = 7;
  EXPECT_EQ(editor.view().selectedLine, 2);
  // With two items the highest line is 2, so 7 becomes 2, the end line. Nothing is deleted there,
  // but the corrected selection is kept in the list.
  EXPECT_FALSE(deleteSelected(list));
  EXPECT_EQ(list.selected, 2);
  list.selected = 9;
  // The 9 is corrected to 2 first, so the wait lands directly behind the two items.
  ASSERT_TRUE(addItem(list, library, kKindWait, 0));
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.items[2].kind, kKindWait);
  EXPECT_EQ(list.selected, 3);

  list.count = 25;  // nonsense from elsewhere: never past the table
  list.selected = -4;
  bringSelectionIntoRange(list);
  EXPECT_EQ(list.count, 20);
  EXPECT_EQ(list.selected, 0);
}

TEST_F(ControlListTest, SelectingALine) {
  for (int n : {1, 2}) editor.addProgram(n);
  EXPECT_TRUE(editor.select(0));
  // The end line can be selected but gives false, since no item stands on it.
  EXPECT_FALSE(editor.select(2));
  EXPECT_FALSE(editor.select(std::nullopt));  // no line: the selection stays
  EXPECT_EQ(list.selected, 2);
  EXPECT_FALSE(editor.select(40));
  EXPECT_EQ(list.selected, 2);
}

TEST(ListLines, NumbersOutsideTheTablesGiveEmptyLines) {
  LanguageTexts texts;
  texts.listTexts[99] = u"last";
  texts.messages[0] = u"caption";
  EXPECT_EQ(listTextLine(texts, 99), u"last");
  EXPECT_EQ(listTextLine(texts, 100), u"");
  EXPECT_EQ(listTextLine(texts, -1), u"");
  EXPECT_EQ(messageLine(texts, 0), u"caption");
  EXPECT_EQ(messageLine(texts, 100), u"");
}

}  // namespace
}  // namespace vamo
