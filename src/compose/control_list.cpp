/*
 * Edits the fixed array of control items in place and turns it into the lines and button states a
 * window shows. Adding and deleting first bring count and selected into range, then move kind,
 * program and seconds of the items behind the selected line. Filling from a program list goes
 * through the same adding step, so its limit holds there too. The display side works on clamped
 * copies and leaves the list as it is, taking its texts by number with a range check.
 */
#include "compose/control_list.h"

#include <algorithm>

#include "base/u16.h"
#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo {

// count comes first because selected is clamped against it: 25 and 23 become 20 and 20.
void bringSelectionIntoRange(ControlList& list) {
  list.count = std::clamp(list.count, 0, kMaxControlItems);
  list.selected = std::clamp(list.selected, 0, list.count);
}

bool addItem(ControlList& list, const ProgramLibrary& library, int32_t kind, int32_t value) {
  bringSelectionIntoRange(list);
  // The shift below writes place count, so there must be a free place before it starts.
  if (list.count >= kMaxControlItems) {
    return false;
  }
  ControlItem item;
  item.kind = kind;
  if (kind == kKindProgram) {
    // A program the library doesn't hold (a protocol or a name may still list one) has no time;
    // it stays visible, and the download refuses the list with its own message.
    const ProgramEntry* entry = library.program(value);
    item.program = value;
    item.seconds = entry != nullptr ? entry->seconds : 0;
  } else if (kind == kKindPause) {
    item.seconds = value;
  } else if (kind != kKindWait) {
    // An unknown kind leaves before the shift, so no item has moved yet.
    return false;
  }
  // Only kind, program and seconds move; the step fields belong to the next download image.
  for (int i = list.count; i > list.selected; --i) {
    // Going down from the end copies each item before its place is overwritten: with count 3 and
    // selected 1, place 2 goes to 3 and 1 to 2.
    ControlItem& to = list.items[static_cast<size_t>(i)];
    const ControlItem& from = list.items[static_cast<size_t>(i) - 1];
    to.kind = from.kind;
    to.program = from.program;
    to.seconds = from.seconds;
  }
  ControlItem& at = list.items[static_cast<size_t>(list.selected)];
  at.kind = item.kind;
  at.program = item.program;
  at.seconds = item.seconds;
  // The selection stays on the item it was on, so items added one after another stand in the order
  // they were added.
  ++list.selected;
  ++list.count;
  return true;
}

void replaceByProgramList(ControlList& list, const ProgramLibrary& library,
                          std::span<const int32_t> programs) {
  emptyList(list);
  for (int32_t number : programs) {
    if (number == 0) {
      break;
    }
    // The result isn't needed: once the list is full, further calls change nothing and the
    // remaining programs are left out.
    addItem(list, library, kKindProgram, number);
  }
}

bool deleteSelected(ControlList& list) {
  bringSelectionIntoRange(list);
  // selected equal to count is the end line, which has no item; an empty list ends here too.
  if (list.selected >= list.count) {
    return false;
  }
  for (int i = list.selected; i + 1 < list.count; ++i) {
    ControlItem& to = list.items[static_cast<size_t>(i)];
    const ControlItem& from = list.items[static_cast<size_t>(i) + 1];
    to.kind = from.kind;
    to.program = from.program;
    to.seconds = from.seconds;
  }
  // selected was below the old count, so it is at most the new one; after deleting the last item
  // it stands on the end line.
  --list.count;
  return true;
}

void emptyList(ControlList& list) {
  list.count = 0;
  list.selected = 0;
}

namespace {

std::u16string programNameCutTo(const std::u16string& name, int n) {
  const auto units = static_cast<std::ptrdiff_t>(name.size());
  // With n = 32 a name of 29 units stays whole, while one of 30 becomes 29 units and the dots, 32
  // together.
  if (units < n - 2) {
    return name;
  }
  const auto keep = static_cast<size_t>(std::max(n - 3, 0));
  return name.substr(0, keep) + u"...";
}

}  // namespace

std::u16string programNameText(const LanguageTexts& texts, int32_t number, int n) {
  const std::u16string* name = texts.firstNameOf(number);
  if (name == nullptr) {
    return u"???";
  }
  return programNameCutTo(*name, n);
}

bool isSelfTestList(const ControlList& list, int32_t programCount) {
  return list.count == 1 && list.items[0].kind == kKindProgram &&
         list.items[0].program == programCount + 1;
}

std::u16string deviceProgramNameText(const LanguageTexts& texts, int32_t number, int n) {
  // The program-name places are reserved one per library program.
  if (texts.programCapacity > 0 && number == texts.programCapacity + 1 &&
      texts.firstNameOf(number) == nullptr) {
    // Reached only when no name is stored under this number, so a stored name goes first.
    const std::u16string& name = texts.dialogTexts[kSelfTestNameText];
    if (!name.empty()) {
      // As a program's name stands, after a space; cut to the same width.
      return programNameCutTo(u" " + name, n);
    }
  }
  return programNameText(texts, number, n);
}

std::u16string listTextLine(const LanguageTexts& texts, int k) {
  return k >= 0 && k < kListTextCount ? texts.listTexts[static_cast<size_t>(k)] : u"";
}

std::u16string messageLine(const LanguageTexts& texts, int k) {
  return k >= 0 && k < kMessageCount ? texts.messages[static_cast<size_t>(k)] : u"";
}

PauseLength pauseFromEditors(int minutes, int seconds) {
  PauseLength pause{minutes * 60 + seconds, seconds};
  // 1 and 30 give 90 seconds with the editor at 30; 0 and 0 give one second, and the editor must
  // then show 1 as well.
  if (pause.seconds <= 0) {
    pause = {1, 1};
  }
  return pause;
}

ControlListView redisplay(const ControlList& list, const LanguageTexts& texts) {
  ControlListView view;
  const int count = std::clamp(list.count, 0, kMaxControlItems);
  int64_t total = 0;
  view.lines.reserve(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    const ControlItem& item = list.items[static_cast<size_t>(i)];
    if (item.kind == kKindProgram) {
      view.lines.push_back(format16("%3d ", item.program) +
                           programNameText(texts, item.program, kControlNameWidth));
    } else if (item.kind == kKindPause) {
      view.lines.push_back(listTextLine(texts, 1) +
                           format16("%d:%02d", item.seconds / 60, item.seconds % 60));
    } else {
      // Any other kind also reads as this line, which keeps one line per item; it adds nothing to
      // the total.
      view.lines.push_back(listTextLine(texts, 3));
    }
    if (item.kind == kKindProgram || item.kind == kKindPause) {
      total += item.seconds;
    }
  }
  view.lines.push_back(listTextLine(texts, 0));
  // An empty list leaves the total empty rather than showing zero; 125 seconds read as "  2:05".
  if (count > 0) {
    view.total = format16("%3lld:%02lld", static_cast<long long>(total / 60),
                          static_cast<long long>(total % 60));
  }
  view.selectedLine = std::clamp(list.selected, 0, count);
  view.newEnabled = count > 0;
  view.downloadEnabled = count > 0;
  // On the end line selectedLine equals count, and there is nothing to delete.
  view.deleteEnabled = view.selectedLine < count;
  return view;
}

}  // namespace vamo
