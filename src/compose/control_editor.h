#pragma once
// The editing operations behind the Control group box. The three add buttons are disabled when
// the 20th item is added and only "New Program" enables them again, so that state lives here.
#include <optional>
#include <span>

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

  int secondsEditor() const { return secondsEditor_; }
  bool addEnabled() const { return addEnabled_; }

 private:
  void added();

  ControlList& list_;
  const ProgramLibrary& library_;
  const LanguageTexts& texts_;
  bool addEnabled_ = true;
  int secondsEditor_ = 0;
};

}  // namespace vamo
