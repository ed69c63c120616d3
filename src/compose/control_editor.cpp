/*
 * Changes the caller's ControlList through the control_list functions and answers each list edit
 * with a view rebuilt from the result. Every successful add is followed by added(), which switches
 * the add buttons off once the list holds kMaxControlItems. Deleting an item doesn't switch them
 * back on; newProgram() does.
 */
#include "compose/control_editor.h"

#include <algorithm>

namespace vamo {

ControlListView ControlEditor::view() const {
  ControlListView v = redisplay(list_, texts_);
  v.addEnabled = addEnabled_;
  return v;
}

void ControlEditor::added() {
  if (list_.count >= kMaxControlItems) {
    addEnabled_ = false;
  }
}

ControlListView ControlEditor::addProgram(int32_t number) {
  if (addItem(list_, library_, kKindProgram, number)) {
    added();
  }
  return view();
}

ControlListView ControlEditor::replaceByPrograms(std::span<const int32_t> programs) {
  replaceByProgramList(list_, library_, programs);
  added();
  return view();
}

ControlListView ControlEditor::replaceByItems(std::span<const ListFileItem> items) {
  // Resets the selection to 0; each add then moves it on by one, so the items keep their order.
  emptyList(list_);
  for (const ListFileItem& item : items) {
    if (addItem(list_, library_, item.kind, item.value)) {
      added();
    }
  }
  return view();
}

ControlListView ControlEditor::addPause(int minutes, int seconds) {
  const PauseLength pause = pauseFromEditors(minutes, seconds);
  secondsEditor_ = pause.secondsEditor;
  if (addItem(list_, library_, kKindPause, pause.seconds)) {
    added();
  }
  return view();
}

ControlListView ControlEditor::addWait() {
  if (addItem(list_, library_, kKindWait, 0)) {
    added();
  }
  return view();
}

ControlListView ControlEditor::deleteItem() {
  deleteSelected(list_);
  return view();
}

ControlListView ControlEditor::newProgram() {
  emptyList(list_);
  addEnabled_ = true;
  return view();
}

bool ControlEditor::select(std::optional<int> line) {
  bringSelectionIntoRange(list_);
  if (line && *line >= 0) {
    // A line equal to count is the end line: new items go after the last one there.
    list_.selected = std::min(*line, list_.count);
  }
  return list_.selected < list_.count;
}

}  // namespace vamo
