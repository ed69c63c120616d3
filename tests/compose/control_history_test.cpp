#include "compose/control_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

// What the group box shows and what the list holds, to compare a state with an undone one.
struct Shown {
  ControlListView view;
  ControlList list;
};

bool sameList(const ControlList& a, const ControlList& b) {
  if (a.count != b.count || a.selected != b.selected) return false;
  for (int i = 0; i < a.count; ++i) {
    if (!(a.items[static_cast<size_t>(i)] == b.items[static_cast<size_t>(i)])) return false;
  }
  return true;
}

bool sameView(const ControlListView& a, const ControlListView& b) {
  return a.lines == b.lines && a.total == b.total && a.selectedLine == b.selectedLine &&
         a.newEnabled == b.newEnabled && a.downloadEnabled == b.downloadEnabled &&
         a.deleteEnabled == b.deleteEnabled && a.addEnabled == b.addEnabled;
}

class ControlHistoryTest : public ::testing::Test {
 protected:
  ControlHistoryTest() : library(test::libraryOf(minutesPrograms())) {
    texts.listTexts[0] = u"<end>";
    texts.listTexts[1] = u"Pause ";
    texts.listTexts[3] = u"Wait";
  }
  Shown shown() const { return {editor.view(), list}; }
  void expectShown(const Shown& want, const std::string& where) {
    EXPECT_TRUE(sameList(list, want.list)) << where;
    EXPECT_TRUE(sameView(editor.view(), want.view)) << where;
  }

  ProgramLibrary library;
  LanguageTexts texts;
  ControlList list;
  ControlEditor editor{list, library, texts};
};

// Every kind of change is one step: undo brings back the list, its times, its selected line and
// the buttons as they stood, and redo the changed one.
TEST_F(ControlHistoryTest, EveryChangeIsOneStepBackAndForth) {
  const int32_t variant[] = {4, 5, 6};
  const ListFileItem opened[] = {{kKindPause, 90}, {kKindProgram, 2}, {kKindWait, 0}};
  struct Change {
    const char* name;
    std::function<void(ControlEditor&)> apply;
  };
  const Change changes[] = {
      {"add a program", [](ControlEditor& e) { e.addProgram(7); }},
      {"add a pause", [](ControlEditor& e) { e.addPause(2, 30); }},
      {"add a wait", [](ControlEditor& e) { e.addWait(); }},
      {"delete", [](ControlEditor& e) { e.deleteItem(); }},
      {"replace by a variant", [&](ControlEditor& e) { e.replaceByPrograms(variant); }},
      {"open a list", [&](ControlEditor& e) { e.replaceByItems(opened); }},
      {"new program", [](ControlEditor& e) { e.newProgram(); }},
  };
  editor.addProgram(1);
  editor.addPause(0, 45);
  editor.select(1);
  for (const Change& change : changes) {
    const Shown before = shown();
    change.apply(editor);
    const Shown after = shown();
    ASSERT_TRUE(editor.canUndo()) << change.name;
    editor.undo();
    expectShown(before, std::string(change.name) + ", undone");
    ASSERT_TRUE(editor.canRedo()) << change.name;
    editor.redo();
    expectShown(after, std::string(change.name) + ", redone");
    editor.undo();  // the next change starts from the same list
    editor.select(1);
  }
}

// A full list leaves the add buttons disabled; undo of the 20th item brings back that they were
// enabled, and redo that they were not. A refused add is no step.
TEST_F(ControlHistoryTest, TheAddButtonsComeBackAsTheyWere) {
  for (int i = 0; i < kMaxControlItems - 1; ++i) editor.addWait();
  editor.addProgram(3);
  ASSERT_FALSE(editor.view().addEnabled);
  editor.select(0);
  editor.deleteItem();
  EXPECT_FALSE(editor.view().addEnabled);  // only New Program enables them again
  editor.undo();                           // the delete
  editor.undo();                           // the 20th item
  EXPECT_EQ(list.count, kMaxControlItems - 1);
  EXPECT_TRUE(editor.view().addEnabled);
  editor.redo();
  EXPECT_EQ(list.count, kMaxControlItems);
  EXPECT_FALSE(editor.view().addEnabled);

  // With the list full, a program added is refused: no step, so the redo step stays.
  ASSERT_TRUE(editor.canRedo());
  editor.addProgram(4);
  EXPECT_TRUE(editor.canRedo());
}

// At least 20 steps back (100 are kept); the oldest drop out beyond that. A new change after an
// undo drops the steps that could have been redone.
TEST_F(ControlHistoryTest, DepthAndANewChangeAfterUndo) {
  std::vector<Shown> states{shown()};
  for (int i = 0; i < 120; ++i) {
    if (list.count == kMaxControlItems) {
      editor.newProgram();
    } else {
      editor.addProgram(1 + i % 30);
    }
    states.push_back(shown());
  }
  for (size_t back = 1; back <= kControlUndoDepth; ++back) {
    ASSERT_TRUE(editor.canUndo()) << back;
    editor.undo();
    expectShown(states[states.size() - 1 - back], "undo " + std::to_string(back));
  }
  EXPECT_FALSE(editor.canUndo());
  const Shown oldest = shown();
  editor.undo();  // nothing left: the list stays
  expectShown(oldest, "undo beyond the depth");

  editor.redo();
  editor.addWait();
  EXPECT_FALSE(editor.canRedo());
  editor.undo();
  editor.undo();
  expectShown(oldest, "back past the new change");
}

// A selection alone, and an edit that changes nothing, are no steps; a list another part put in
// place is one, and the selection before it comes back with it.
TEST_F(ControlHistoryTest, SelectionsAreNoStepsAReplacementIsOne) {
  editor.addProgram(1);
  editor.addProgram(2);
  editor.select(0);
  editor.select(2);
  editor.deleteItem();  // the end line: nothing
  editor.newProgram();
  editor.newProgram();  // already empty: nothing
  editor.undo();
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.selected, 2);
  EXPECT_TRUE(editor.canUndo());

  editor.select(1);
  const Shown composed = shown();
  const ControlState before = editor.state();
  list.count = 1;  // what the device held
  list.items[0] = ControlItem{kKindProgram, 9, 0, 0, 120};
  list.selected = 5;
  editor.replaced(before);
  editor.undo();
  expectShown(composed, "read-back undone");
  const ControlState same = editor.state();
  editor.replaced(same);  // the device held the same list: no step
  editor.redo();
  EXPECT_EQ(list.items[0].program, 9);
  EXPECT_EQ(list.items[0].seconds, 120);
}

}  // namespace
}  // namespace vamo
