/*
 * Constant tables pair the number of each language text with the control and role that receive it;
 * others say which group and label name a control and how Tab walks the main window. The accessors
 * hand out spans over these tables, which live as long as the program, so callers own and free
 * nothing. The two caption-number functions filter the same tables by role, then sort the numbers
 * and drop repeats, so a caption added to a table is counted without further work. Dialog tables
 * are picked by DialogId, and a value outside the enumeration gives an empty span.
 */
#include "app/form_texts.h"

#include <algorithm>

#include "conversations/status_conversation.h"

namespace vamo {

namespace {

using enum TextRole;

constexpr TextTarget kMainWindow[] = {
    {0, "ExitButton", Caption},      {1, "ExitButton", Hint},     {2, "StatButton", Caption},
    {3, "StatButton", Hint},         {4, "DlButton", Caption},    {5, "DlButton", Hint},
    {6, "NewButton", Caption},       {7, "NewButton", Hint},      {8, "DelButton", Caption},
    {9, "DelButton", Hint},          {10, "ACButton", Caption},   {11, "ACButton", Hint},
    {12, "APButton", Caption},       {13, "APButton", Hint},      {14, "AWButton", Caption},
    {15, "AWButton", Hint},          {16, "TestButton", Caption}, {17, "TestButton", Hint},
    {18, "FlagImage", Hint},         {19, "MinLabel", Caption},   {20, "SecLabel", Caption},
    {21, "MinEdit", Hint},           {22, "SecEdit", Hint},       {23, "ControlGB", Caption},
    {24, "ControlLB", Hint},         {25, "TimeLabel", Caption},  {26, "TimeLB", Hint},
    {27, "ProtocolTS", TabCaption},  {28, "ProgTS", TabCaption},  {29, "ProgLB", Hint},
    {30, "ListGB", Caption},         {31, "ProtocolGB", Caption}, {32, "ElectrodeGB", Caption},
    {33, "ProtocolProgGB", Caption}, {34, "OrderRG", Caption},    {35, "OrderRGItem0", Caption},
    {36, "OrderRGItem1", Caption},
};
// Catches an entry added or lost but not two swapped ones, so the order has to be kept by hand:
// entry k must hold number k.
static_assert(std::size(kMainWindow) == 37);

// Dialog numbers are counted apart from the main window's lines: 2 is this form's title here, but
// StatButton's caption in kMainWindow.
constexpr TextTarget kDownload[] = {
    {2, "", Caption},          {3, "ListBox1", Hint},
    {4, "ProgressBar1", Hint}, {5, "StartButton", Caption},
    {6, "StartButton", Hint},  {7, "CloseButton", Caption},
    {8, "CloseButton", Hint},
};

constexpr TextTarget kWarning[] = {
    {9, "", Caption},          {10, "Label1", Caption},
    {11, "Label2", Caption},   {12, "AbortButton", Caption},
    {13, "AbortButton", Hint}, {14, "ContButton", Caption},
    {15, "ContButton", Hint},
};

constexpr TextTarget kSelfTest[] = {
    {16, "", Caption},          {17, "Label1", Caption},
    {18, "Label2", Caption},    {19, "CancelButton", Caption},
    {20, "CancelButton", Hint}, {21, "StartButton", Caption},
    {22, "StartButton", Hint},
};

// Texts 27 and 28 each go to two labels, so 21 entries use only 19 numbers. This is why the
// caption list has to drop repeats.
constexpr TextTarget kStatus[] = {
    {23, "", Caption},          {24, "GroupBox1", Caption},     {25, "ListBox1", Hint},
    {26, "GroupBox2", Caption}, {27, "Label1", Caption},        {27, "Label3", Caption},
    {28, "Label2", Caption},    {28, "Label4", Caption},        {29, "GroupBox3", Caption},
    {30, "ListBox2", Hint},     {31, "ListBox3", Hint},         {32, "ListBox4", Hint},
    {33, "ListBox5", Hint},     {34, "Label5", Caption},        {35, "ListBox6", Hint},
    {36, "Label6", Caption},    {37, "PowerProgressBar", Hint}, {38, "CloseButton", Caption},
    {39, "CloseButton", Hint},  {40, "Label7", Caption},        {41, "ProgProgressBar", Hint},
};

constexpr TextTarget kVersion[] = {
    {48, "", Caption},         {49, "Label1", Caption},
    {50, "Label2", Caption},   {51, "CloseButton", Caption},
    {52, "CloseButton", Hint},
};

// The captions of the status dialog's run-control button, one for each of its modes; the dialog
// sets them (and the hint behind each) as it runs.
constexpr int kRunControlCaptions[] = {kWRCWaitText, kWRCContinueText, kWRCRestartText};

// TimeLB has both sources and is named by texts 23 and 25, MinEdit has only its label's text 19,
// and FlagImage has neither and falls back to its hint, text 18.
constexpr NameSource kMainWindowNames[] = {
    {"ProtocolTW", "ProtocolGB", ""},
    {"ProtocolProgLB", "ProtocolProgGB", ""},
    {"ElectrodeALB", "ElectrodeGB", "LabelA"},
    {"ElectrodeBLB", "ElectrodeGB", "LabelB"},
    {"ElectrodeCLB", "ElectrodeGB", "LabelC"},
    {"ProgLB", "ListGB", ""},
    {"ControlLB", "ControlGB", ""},
    {"TimeLB", "ControlGB", "TimeLabel"},
    {"MinEdit", "", "MinLabel"},
    {"SecEdit", "", "SecLabel"},
    {"FlagImage", "", ""},
};

constexpr NameSource kDownloadNames[] = {
    {"ListBox1", "", ""},
    {"ProgressBar1", "", ""},
};

// Label1 and Label3 share text 27, so ListBox2 and ListBox4 are told apart only by their group
// captions, 26 and 29. Leaving out the group would give both the same name.
constexpr NameSource kStatusNames[] = {
    {"ListBox1", "GroupBox1", ""},       {"ListBox2", "GroupBox2", "Label1"},
    {"ListBox3", "GroupBox2", "Label2"}, {"ListBox4", "GroupBox3", "Label3"},
    {"ListBox5", "GroupBox3", "Label4"}, {"ListBox6", "", "Label5"},
    {"PowerProgressBar", "", "Label6"},  {"ProgProgressBar", "", "Label7"},
};

// kVersion gives these two lists no hint, so the label is their only source of a name.
constexpr NameSource kVersionNames[] = {
    {"ListBox1", "", "Label1"},
    {"ListBox2", "", "Label2"},
};

constexpr NameSource kWarningNames[] = {
    {"Image1", "", ""},  // the warning sign: the dialog's caption
};

// The radio group is listed by its two items, not as OrderRG, since each item is a place of its
// own in this order.
constexpr std::string_view kMainWindowTabOrder[] = {
    "ProtocolTW", "ElectrodeALB", "ElectrodeBLB", "ElectrodeCLB", "ProtocolProgLB", "ProgLB",
    "ProgPCTabs", "ControlLB",    "TimeLB",       "ACButton",     "DelButton",      "APButton",
    "MinEdit",    "SecEdit",      "AWButton",     "NewButton",    "TestButton",     "FlagImage",
    "DlButton",   "OrderRGItem0", "OrderRGItem1", "StatButton",   "ExitButton",
};

// Appends without clearing, so that the tables of several dialogs can gather in one vector. From
// kDownload it adds 2, 5 and 7 and leaves the hints 3, 4, 6 and 8 out.
void addShownTexts(std::span<const TextTarget> targets, std::vector<int>& numbers) {
  for (const TextTarget& t : targets) {
    if (isShownText(t.role)) numbers.push_back(t.number);
  }
}

std::vector<int> sortedOnce(std::vector<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  // Needs the sort before it, because std::unique drops only repeats that stand next to each
  // other.
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

}  // namespace

std::vector<int> mainWindowCaptionNumbers() {
  std::vector<int> numbers;
  addShownTexts(kMainWindow, numbers);
  return sortedOnce(std::move(numbers));
}

std::vector<int> dialogCaptionNumbers() {
  // These captions stand in no target table, so the walk over the dialogs below would miss them.
  std::vector<int> numbers(std::begin(kRunControlCaptions), std::end(kRunControlCaptions));
  for (DialogId dialog : kAllDialogs) addShownTexts(dialogTextTargets(dialog), numbers);
  return sortedOnce(std::move(numbers));
}

std::span<const NameSource> mainWindowNameSources() {
  return kMainWindowNames;
}

std::span<const NameSource> dialogNameSources(DialogId dialog) {
  switch (dialog) {
    case DialogId::Download:
      return kDownloadNames;
    case DialogId::Status:
      return kStatusNames;
    case DialogId::Version:
      return kVersionNames;
    case DialogId::Warning:
      return kWarningNames;
    case DialogId::SelfTest:
      return {};  // buttons and labels only: their captions name them
  }
  // The switch has no default label, so a compiler can warn when a new DialogId gets no case; this
  // line serves values outside the enumeration.
  return {};
}

std::span<const std::string_view> mainWindowTabOrder() {
  return kMainWindowTabOrder;
}

std::span<const TextTarget> mainWindowTextTargets() {
  return kMainWindow;
}

std::span<const TextTarget> dialogTextTargets(DialogId dialog) {
  switch (dialog) {
    case DialogId::Download:
      return kDownload;
    case DialogId::Warning:
      return kWarning;
    case DialogId::SelfTest:
      return kSelfTest;
    case DialogId::Status:
      return kStatus;
    case DialogId::Version:
      return kVersion;
  }
  return {};
}

}  // namespace vamo
