#pragma once
// The control list the operator composes for the device: at most 20 programs, pauses and waits.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vamo {

struct ProgramLibrary;
struct LanguageTexts;

inline constexpr int kMaxControlItems = 20;
inline constexpr int32_t kKindProgram = 'P';
inline constexpr int32_t kKindPause = 'T';
inline constexpr int32_t kKindWait = 'W';
inline constexpr int kControlNameWidth = 32;  // program names in the control list
// The highest values of the pause editors (minutes, seconds), and so the longest pause.
inline constexpr int kMaxPauseMinutes = 100;
inline constexpr int kMaxSecondsEditorValue = 59;
inline constexpr int kLongestPauseSeconds = kMaxPauseMinutes * 60 + kMaxSecondsEditorValue;

struct ControlItem {
  int32_t kind = 0;
  int32_t program = 0;
  int32_t firstStep = 0;  // written by the download image just before a download
  int32_t stepCount = 0;  // likewise
  int32_t seconds = 0;
  bool operator==(const ControlItem&) const = default;
};

struct ControlList {
  int32_t count = 0;
  int32_t selected = 0;  // the selected line, also the insertion position: 0 to count
  std::array<ControlItem, kMaxControlItems> items{};
};

// Other parts of the program replace the list wholesale (the status monitor, the self test):
// brings count into 0..20 and selected into 0..count before the next edit.
void bringSelectionIntoRange(ControlList& list);

// Inserts one item in front of the selected line; selected and count grow by one. Refused
// (false) when the list is full or the kind is unknown. value: the program number for 'P' (one
// the library doesn't hold gets 0 seconds), the seconds for 'T', ignored for 'W'.
bool addItem(ControlList& list, const ProgramLibrary& library, int32_t kind, int32_t value);

// Empties the list and adds the programs up to the first 0 (or the end) while there is room.
void replaceByProgramList(ControlList& list, const ProgramLibrary& library,
                          std::span<const int32_t> programs);

// Removes the selected item; selected keeps its value. False when the end line is selected.
bool deleteSelected(ControlList& list);

// count and selected become 0.
void emptyList(ControlList& list);

// A program's name cut to n characters ("..." included), or "???" when it has none.
std::u16string programNameText(const LanguageTexts& texts, int32_t number, int n);

// The self test's item is a program number one above the library's programs, which no library
// program bears (the download image takes the device's built-in test step for it when it stands
// alone in the list). The lists that show a device's list name it by dialogTexts 83.
inline constexpr int kSelfTestNameText = 83;
bool isSelfTestList(const ControlList& list, int32_t programCount);
// A program's name as programNameText gives it, except that the self test's number (above the
// programs of texts' library) reads as the self test's name instead of "???".
std::u16string deviceProgramNameText(const LanguageTexts& texts, int32_t number, int n);

// Place k of listTexts / messages, empty outside the tables: the lines that the list boxes of
// the windows and dialogs add by number.
std::u16string listTextLine(const LanguageTexts& texts, int k);
std::u16string messageLine(const LanguageTexts& texts, int k);

// The pause the two editors give: at least one second; secondsEditor is what SecUD shows after.
struct PauseLength {
  int32_t seconds = 0;
  int secondsEditor = 0;
};
PauseLength pauseFromEditors(int minutes, int seconds);

// Everything the control group box shows.
struct ControlListView {
  std::vector<std::u16string> lines;  // one per item, then the end line
  std::u16string total;               // empty: TimeLB shows no line
  int selectedLine = 0;
  bool newEnabled = false;
  bool downloadEnabled = false;
  bool deleteEnabled = false;
  bool addEnabled = true;  // ACButton, APButton, AWButton
};

// The lines, the total and the states of the list as it stands (addEnabled is left true).
ControlListView redisplay(const ControlList& list, const LanguageTexts& texts);

}  // namespace vamo
