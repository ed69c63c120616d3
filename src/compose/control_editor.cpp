/*
 * Edits the control list in place and keeps the undo history and the add buttons in line with it.
 * Edits here run inside step(), which records the states before and after and returns a fresh
 * view; undo and redo put a recorded state back instead. The buttons belong to that state, so
 * undoing the 20th item enables them again.
 */
#include "compose/control_editor.h"

#include <algorithm>

namespace vamo {

ControlListView ControlEditor::view() const {
  ControlListView v = redisplay(list_, texts_);
  v.addEnabled = addEnabled_;
  return v;
}

// Only ever disables: deleting from 20 items down to 19 leaves the buttons off.
void ControlEditor::added() {
  if (list_.count >= kMaxControlItems) {
    addEnabled_ = false;
  }
}

template <typename Edit>
ControlListView ControlEditor::step(Edit edit) {
  const ControlState before = state();
  edit();
  // An edit that changed nothing, such as a refused add, leaves no step, because record drops
  // equal states.
  history_.record(before, state());
  return view();
}

ControlListView ControlEditor::addProgram(int32_t number) {
  return step([&] {
    if (addItem(list_, library_, kKindProgram, number)) {
      added();
    }
  });
}

ControlListView ControlEditor::replaceByPrograms(std::span<const int32_t> programs) {
  return step([&] {
    replaceByProgramList(list_, library_, programs);
    added();
  });
}

ControlListView ControlEditor::replaceByItems(std::span<const ListFileItem> items) {
  return step([&] {
    emptyList(list_);
    for (const ListFileItem& item : items) {
      if (addItem(list_, library_, item.kind, item.value)) {
        added();
      }
    }
  });
}

ControlListView ControlEditor::addPause(int minutes, int seconds) {
  const PauseLength pause = pauseFromEditors(minutes, seconds);
  // Set outside the step, so undo doesn't bring the earlier value back.
  secondsEditor_ = pause.secondsEditor;
  return step([&] {
    if (addItem(list_, library_, kKindPause, pause.seconds)) {
      added();
    }
  });
}

ControlListView ControlEditor::addWait() {
  return step([&] {
    if (addItem(list_, library_, kKindWait, 0)) {
      added();
    }
  });
}

ControlListView ControlEditor::deleteItem() {
  return step([&] { deleteSelected(list_); });
}

ControlListView ControlEditor::newProgram() {
  return step([&] {
    emptyList(list_);
    addEnabled_ = true;
  });
}

ControlListView ControlEditor::restore(const std::optional<ControlState>& state) {
  if (state) {
    list_ = state->list;
    addEnabled_ = state->addEnabled;
  }
  return view();
}

ControlListView ControlEditor::undo() {
  bringSelectionIntoRange(list_);
  return restore(history_.undo(state()));
}

ControlListView ControlEditor::redo() {
  bringSelectionIntoRange(list_);
  return restore(history_.redo(state()));
}

bool ControlEditor::select(std::optional<int> line) {
  bringSelectionIntoRange(list_);
  if (line && *line >= 0) {
    list_.selected = std::min(*line, list_.count);
  }
  return list_.selected < list_.count;
}

}  // namespace vamo
