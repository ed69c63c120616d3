#pragma once
// Which control of which form each language text goes to: the 37 main-window lines of section C
// and the numbered dialog texts.
#include <span>
#include <string_view>
#include <vector>

namespace vamo {

enum class TextRole {
  Caption,     // a button's, label's or group box's text; the form's own title
  Hint,        // the tooltip
  TabCaption,  // the tab of a page of a page control
};

struct TextTarget {
  int number;                // the line (0 to 36) or the dialogTexts place
  std::string_view control;  // object name; "" for the form itself
  TextRole role;
};

// The control list's context menu and its file dialogs (texts with a built-in English one).
inline constexpr int kOpenListText = 53;
inline constexpr int kSaveListText = 54;
inline constexpr int kListFilterText = 55;
// The control list's undo and redo in the same menu, and the hint "<< Add to Control" shows while
// the Protocols page is active (its line of section C is the program page's hint).
inline constexpr int kUndoText = 80;
inline constexpr int kRedoText = 81;
inline constexpr int kAddFromProtocolsHintText = 82;
// The electrodes' labels of the Protocols page, "Input A", "Input B" and "Output C".
inline constexpr int kElectrodeLabelTexts[] = {92, 93, 94};
// vamo-demo's title note ("simulated device") and its menu of what the device does on its own;
// the menu's title (messages 27) and the speed ("%1× speed", messages 28).
inline constexpr int kSimulatedDeviceText = 95;
inline constexpr int kStopListText = 96;
inline constexpr int kCablePluggedText = 97;
inline constexpr int kSwitchedOnText = 98;
inline constexpr int kMessageSimulatedMenu = 27;
inline constexpr int kMessageSimulatedSpeed = 28;
// The find line over the library pages: its name for assistive technology, the text it shows
// while empty, its hint, and what is heard when nothing matches.
inline constexpr int kFindNameText = 100;
inline constexpr int kFindPlaceholderText = 101;
inline constexpr int kFindHintText = 102;
inline constexpr int kNothingFoundText = 103;
// The library views' menu: the favourites, their filter and the programs added last; what is
// heard after a favourite's line; the favourites the library no longer holds as they were.
inline constexpr int kFavouriteText = 104;
inline constexpr int kFavouritesOnlyText = 105;
inline constexpr int kRecentlyAddedText = 106;
inline constexpr int kFavouriteMarkText = 107;
inline constexpr int kFavouritesNotFoundText = 108;
inline constexpr int kFavouriteMissingText = 109;
inline constexpr int kFavouriteChangedText = 110;

enum class DialogId { Download, Warning, SelfTest, Status, Version };
inline constexpr DialogId kAllDialogs[] = {DialogId::Download, DialogId::Warning,
                                           DialogId::SelfTest, DialogId::Status, DialogId::Version};

// Line k of section C goes to entry k (the radio group's items are OrderRGItem0 and 1).
std::span<const TextTarget> mainWindowTextTargets();
// The run-control button of the status dialog (42 to 47) is set by that dialog as it runs.
std::span<const TextTarget> dialogTextTargets(DialogId dialog);

// A control with no caption of its own is named for assistive technology by its group box's
// caption followed by its label's text ("Whole program Total time:"), either of them alone when
// the other is absent, and by its hint when it has neither.
struct NameSource {
  std::string_view control;
  std::string_view group;  // "" when none
  std::string_view label;  // "" when none
};
std::span<const NameSource> mainWindowNameSources();
std::span<const NameSource> dialogNameSources(DialogId dialog);
// The main window's controls in the order Tab visits them: the library pages as they read (the
// page tabs below them), then the right-hand column row by row.
std::span<const std::string_view> mainWindowTabOrder();

// What a form shows as its text, which a language must not leave empty (a hint may stay empty).
constexpr bool isShownText(TextRole role) {
  return role != TextRole::Hint;
}
// The numbers of the shown texts, ascending, each once: the lines of section C (from 0) that the
// main window shows, and the dialogTexts places that the dialogs show, the run-control button's
// captions included.
std::vector<int> mainWindowCaptionNumbers();
std::vector<int> dialogCaptionNumbers();

}  // namespace vamo
