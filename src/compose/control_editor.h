#pragma once
// The editing operations behind the Control group box. The three add buttons are disabled when
// the 20th item is added and only "New Program" enables them again, so that state lives here.
// Every edit is a step of the undo history; a list that another part put in place (the status
// dialog's read-back) becomes one through replaced().
#include <optional>
#include <span>

#include "compose/control_history.h"
#include "compose/control_list.h"
#include "compose/list_file.h"

namespace vamo {

class ControlEditor {
 public:
  ControlEditor(ControlList& list, const ProgramLibrary& library, const LanguageTexts& texts)
      : list_(list), library_(library), texts_(texts) {}

  // What the group box shows now.
  ControlListView view() const;

  // A program added from the library views, at the selected line.
  ControlListView addProgram(int32_t number);
  // A variant's programs replace the whole list.
  ControlListView replaceByPrograms(std::span<const int32_t> programs);
  // An opened list replaces the whole list the way a variant does: every item goes through the
  // same add as a click, so times come from the library and the add buttons follow.
  ControlListView replaceByItems(std::span<const ListFileItem> items);
  // "Add Pause" with the positions of MinUD and SecUD; secondsEditor() tells what SecUD shows.
  ControlListView addPause(int minutes, int seconds);
  ControlListView addWait();
  ControlListView deleteItem();
  ControlListView newProgram();
  // The operator selected a line of ControlLB (none: the list box reports no selection).
  // Returns whether Delete is enabled; the list isn't redisplayed.
  bool select(std::optional<int> line);

  // Ctrl+Z and Ctrl+Y: the state before the last step, and back; the list as it stands when
  // there is none.
  ControlListView undo();
  ControlListView redo();
  bool canUndo() const { return history_.canUndo(); }
  bool canRedo() const { return history_.canRedo(); }

  // The list and the add buttons as they stand now.
  ControlState state() const { return {list_, addEnabled_}; }
  // The list was put in place by another part since `before`: one step back to it.
  void replaced(const ControlState& before) { history_.record(before, state()); }

  int secondsEditor() const { return secondsEditor_; }
  bool addEnabled() const { return addEnabled_; }

 private:
  void added();
  // Runs one edit as one step of the history.
  template <typename Edit>
  ControlListView step(Edit edit);
  ControlListView restore(const std::optional<ControlState>& state);

  ControlList& list_;
  const ProgramLibrary& library_;
  const LanguageTexts& texts_;
  bool addEnabled_ = true;
  int secondsEditor_ = 0;
  ControlHistory history_;
};

}  // namespace vamo
