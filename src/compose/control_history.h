#pragma once
// The control list's undo and redo: each change the operator makes keeps the state before it,
// so that undo brings back exactly the list that was (its items, times and selected line) and
// the add buttons as they stood. A change that leaves the list as it was is no step.
#include <cstddef>
#include <deque>
#include <optional>

#include "compose/control_list.h"

namespace vamo {

// The steps kept back; the oldest drop out beyond them.
inline constexpr size_t kControlUndoDepth = 100;

struct ControlState {
  ControlList list;
  bool addEnabled = true;  // ACButton, APButton, AWButton
};

// Whether two states differ in what a step changes: the items up to count (kind, program,
// seconds) and the add buttons. The selected line alone is no step, yet a step restores it.
bool sameContent(const ControlState& a, const ControlState& b);

class ControlHistory {
 public:
  explicit ControlHistory(size_t depth = kControlUndoDepth) : depth_(depth) {}

  // A change from `before` to `after`: before becomes the next undo step and the redo steps
  // are dropped; nothing when the content is the same.
  void record(const ControlState& before, const ControlState& after);
  // The state to go back to (current becomes the next redo step); nullopt when none.
  std::optional<ControlState> undo(const ControlState& current);
  // The state undone last (current becomes an undo step again); nullopt when none.
  std::optional<ControlState> redo(const ControlState& current);

  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  size_t undoSteps() const { return undo_.size(); }

 private:
  void keep(std::deque<ControlState>& steps, const ControlState& state) const;

  size_t depth_;
  std::deque<ControlState> undo_;  // newest at the back
  std::deque<ControlState> redo_;
};

}  // namespace vamo
