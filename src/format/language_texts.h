#pragma once
// Language text files (code + ".txt"): UTF-16 LE with a byte-order mark, CR LF lines, sections
// C, M, L, S, P, E, T. Parsing is separate from applying, so that the window can load the flag
// picture between the two and leave every text as it was when that fails.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

inline constexpr int kMainWindowLines = 37;
// Section C of the sample files holds more than the 80 dialog texts of the first language files;
// a file with 80 or fewer reads as it always did.
inline constexpr int kDialogTextCount = 200;
inline constexpr int kMessageCount = 100;
inline constexpr int kListTextCount = 100;
inline constexpr int kVariantNameCount = 50;
inline constexpr int kProtocolNameCount = 200;
inline constexpr int kElectrodeNameCount = 30;
inline constexpr int kMaxProgramNumber = 550;
inline constexpr size_t kMaxLineUnits = 256;         // sections C, L, S, P, E
inline constexpr size_t kMaxMessageUnits = 119;      // section M
inline constexpr size_t kMaxProgramNameUnits = 199;  // section T, the leading space included
inline constexpr size_t kMaxProgramNumberChars = 19;
inline constexpr size_t kMaxLanguageFileUnits = 65535;  // byte-order mark included

// messages 10, which language files from before it lack: a place that no loaded file has
// filled shows this text rather than nothing.
inline constexpr int kMessageDeviceHeld = 10;
inline constexpr char16_t kBuiltInDeviceHeldText[] = u"Another program is using the device.";
// After a list file's refusal for a program the library lacks: which item names which number.
inline constexpr int kMessageItemNamesProgram = 26;

// The same holds for the places of the saved lists: the control list's menu (dialogTexts 53 to
// 55) and the refusals of a list file (messages 11 to 17); and for the run journal's window and
// names (dialogTexts 56 to 78, 90 and 91), its failure and the calls (messages 18 to 21); the
// control list's undo and redo, the second hint of "<< Add to Control" and the self test's name
// (dialogTexts 80 to 83); the electrodes' labels (92 to 94); the simulated device's title note
// and menu (95 to 98, messages 27 and 28); the item and program a refused list names (messages
// 26); the find line over the library pages and the favourites (dialogTexts 100 to 110); and
// what assistive technology alone hears (99, messages 29). Every other place starts empty.
// What assistive technology reads for the control list's end line, and hears when a full list
// refuses a program.
inline constexpr int kEndOfListText = 99;
inline constexpr int kMessageListFull = 29;

struct BuiltInText {
  int number;
  std::u16string_view text;
};
inline constexpr BuiltInText kBuiltInDialogTexts[] = {
    {53, u"Open list\u2026"},
    {54, u"Save list as\u2026"},
    {55, u"Control lists"},
    {56, u"Journal\u2026"},
    {57, u"Run journal"},
    {58, u"Time"},
    {59, u"Event"},
    {60, u"Details"},
    {61, u"Control list"},
    {62, u"Total"},
    {63, u"Download started"},
    {64, u"Control list loaded"},
    {65, u"Download refused"},
    {66, u"Download failed"},
    {67, u"Run started"},
    {68, u"Run ended"},
    {69, u"Waiting for the operator"},
    {70, u"Continued"},
    {71, u"Restart"},
    {72, u"Contact lost"},
    {73, u"Self test"},
    {74, u"Item "},
    {75, u"not started"},
    {76, u"started"},
    {77, u"Only the newest entries are shown; vamo-cli journal prints them all."},
    {78, u"Damaged lines left out: "},
    {80, u"Undo"},
    {81, u"Redo"},
    {82, u"Replaces the control list by the programs of the selected variant."},
    {83, u"Self test"},
    {90, u"Aborted by the operator"},
    {91, u"Download broken off"},
    {92, u"Input A"},
    {93, u"Input B"},
    {94, u"Output C"},
    {95, u"simulated device"},
    {96, u"Stop the list"},
    {97, u"Cable plugged in"},
    {98, u"Switched on"},
    {kEndOfListText, u"end of list"},
    {100, u"Find in the library"},
    {101, u"Number or name"},
    {102,
     u"Shows only the programs and protocols that hold every word typed. Enter adds the program "
     u"or shows the variant; Esc shows all again."},
    {103, u"Nothing found"},
    {104, u"Favourite"},
    {105, u"Favourites only"},
    {106, u"Recently added"},
    {107, u"favourite"},
    {108, u"Favourites not found as marked"},
    {109, u"missing"},
    {110, u"changed"},
};
inline constexpr BuiltInText kBuiltInMessages[] = {
    {kMessageDeviceHeld, kBuiltInDeviceHeldText},
    {11, u"The file can't be read."},
    {12, u"The file is not a saved control list."},
    {13, u"The saved control list is of a later version than this program reads."},
    {14, u"The saved control list has more than 20 items."},
    {15, u"The saved control list names a program that is not in the library."},
    {16, u"The saved control list holds a pause outside 0:01 to 100:59."},
    {17, u"The control list could not be saved."},
    {18, u"The run journal can't be written. The device goes on; its runs are not kept."},
    {19, u"The control list has ended."},
    {20, u"The device is waiting for the operator."},
    {21, u"The device does not answer any more."},
    {kMessageItemNamesProgram, u"Item %1 names program %2."},
    {27, u"Simulated device"},
    {28, u"%1\u00d7 speed"},
    {kMessageListFull, u"The control list is full: it takes no more than 20 items."},
};

struct ProgramName {
  int32_t number = 0;
  std::u16string name;  // as stored: it begins with the separating space
  bool operator==(const ProgramName&) const = default;
};

// The program-name places a library of programCount programs is given.
inline int programNameCapacity(int programCount) {
  return programCount > 0 ? programCount : 0;
}

struct LanguageTexts {
  std::array<std::u16string, kDialogTextCount> dialogTexts;
  std::array<std::u16string, kMessageCount> messages;
  std::array<std::u16string, kListTextCount> listTexts;
  std::array<std::u16string, kVariantNameCount> variantNames;
  std::array<std::u16string, kProtocolNameCount> protocolNames;
  std::array<std::u16string, kElectrodeNameCount> electrodeNames;
  std::vector<ProgramName> programNames;
  int programCapacity = 0;  // one place per library program
  std::array<int32_t, kMaxProgramNumber> nameIndexByNumber;
  LanguageTexts() {
    nameIndexByNumber.fill(-1);
    for (const BuiltInText& t : kBuiltInDialogTexts) {
      dialogTexts[static_cast<size_t>(t.number)] = t.text;
    }
    for (const BuiltInText& t : kBuiltInMessages) {
      messages[static_cast<size_t>(t.number)] = t.text;
    }
  }

  int programNameCount() const { return static_cast<int>(programNames.size()); }
  // Reserves the program-name places for a library of programCount programs.
  void reserveProgramNames(int programCount);
  // The name of the first entry with this number, searched from the start; nullptr when none.
  const std::u16string* firstNameOf(int number) const;
  // The entry nameIndexByNumber gives for this number (the later one of two); nullptr when none.
  const ProgramName* indexedName(int number) const;
};

// What one language text file holds, before it is applied.
struct LanguageFile {
  bool hasByteOrderMark = false;
  bool mainWindowRead = false;
  std::array<std::u16string, kMainWindowLines> mainWindow;  // section C lines 1 to 37
  // The places each section fills, from 0; sections that weren't read are empty here.
  std::vector<std::u16string> dialogTexts, messages, listTexts, variantNames, protocolNames,
      electrodeNames;
  bool programNamesRead = false;
  std::vector<ProgramName> programNames;
};

// Parses the file's bytes (at most the first 65535 units are data). Every limit is enforced
// here: longer lines are cut, places beyond a table's size are dropped, section T keeps at most
// programCapacity entries.
LanguageFile parseLanguageFile(std::span<const uint8_t> bytes, int programCapacity);

// Overwrites the places the file fills; the others keep their texts. A section T starts the
// program names and their index anew; numbers outside 1 to 550 are not indexed.
void applyLanguageFile(LanguageTexts& texts, const LanguageFile& file);

std::filesystem::path languageTextPath(const std::filesystem::path& dir, std::string_view code);
std::filesystem::path languageFlagPath(const std::filesystem::path& dir, std::string_view code);

// The file's bytes (at most what the language buffer holds); nullopt when it can't be opened.
std::optional<std::vector<uint8_t>> readLanguageFile(const std::filesystem::path& dir,
                                                     std::string_view code);

}  // namespace vamo
