/*
 * Keeps undo and redo as two stacks of whole states, newest at the back. record stores the state
 * before a change; undo and redo pop from one stack and push the current state onto the other.
 */
#include "compose/control_history.h"

#include <algorithm>

namespace vamo {

// The selected line is not compared, so moving the selection alone makes no step.
bool sameContent(const ControlState& a, const ControlState& b) {
  if (a.addEnabled != b.addEnabled || a.list.count != b.list.count) {
    return false;
  }
  const int count = std::clamp(a.list.count, 0, kMaxControlItems);
  for (int i = 0; i < count; ++i) {
    const ControlItem& x = a.list.items[static_cast<size_t>(i)];
    const ControlItem& y = b.list.items[static_cast<size_t>(i)];
    if (x.kind != y.kind || x.program != y.program || x.seconds != y.seconds) {
      return false;
    }
  }
  return true;
}

void ControlHistory::keep(std::deque<ControlState>& steps, const ControlState& state) const {
  steps.push_back(state);
  // The oldest states go first: with a depth of 3, a fourth drops the first.
  while (steps.size() > depth_) {
    steps.pop_front();
  }
}

void ControlHistory::record(const ControlState& before, const ControlState& after) {
  if (sameContent(before, after)) {
    return;
  }
  keep(undo_, before);
  redo_.clear();
}

std::optional<ControlState> ControlHistory::undo(const ControlState& current) {
  if (undo_.empty()) {
    return std::nullopt;
  }
  ControlState back = undo_.back();
  undo_.pop_back();
  keep(redo_, current);
  return back;
}

std::optional<ControlState> ControlHistory::redo(const ControlState& current) {
  if (redo_.empty()) {
    return std::nullopt;
  }
  ControlState again = redo_.back();
  redo_.pop_back();
  keep(undo_, current);
  return again;
}

}  // namespace vamo
