#pragma once
// Saved control lists: a small JSON file of our own (docs/list-file.md) that holds the items of a
// control list in order, so that an operator composes a list once and opens it again. Reading
// checks the whole file before anything is used, so a refused file changes nothing.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compose/control_list.h"

namespace vamo {

inline constexpr const char* kListFileFormat = "vamo control list";
inline constexpr int kListFileVersion = 1;
// A list file's own extension; lists saved as ".json" before it (the same content) still open.
inline constexpr const char* kListFileSuffix = ".vamolist";
inline constexpr const char* kEarlierListFileSuffix = ".json";
// No list of 20 items comes near this, names included; a larger file is no list of ours.
inline constexpr size_t kMaxListFileBytes = size_t{256} * 1024;

// One item as the file holds it: a program by its number, a pause by its seconds, a wait. The
// program's time is not stored: it comes from the library when the item is added.
struct ListFileItem {
  int32_t kind = kKindWait;  // kKindProgram, kKindPause or kKindWait
  int32_t value = 0;         // program number, pause seconds, 0 for a wait
  bool operator==(const ListFileItem&) const = default;
};

// Why a file was not taken. The numbers are the messages that say so in the language texts.
enum class ListRefusal {
  CannotRead = 11,       // the file can't be opened, or is no regular file
  NotAList = 12,         // not JSON, not our format, or items of a form we don't know
  LaterVersion = 13,     // our format, of a version this program doesn't read
  TooManyItems = 14,     // more than 20 items
  UnknownProgram = 15,   // a program number the library lacks
  PauseOutOfRange = 16,  // a pause outside 1 second to 100:59
  CannotWrite = 17,      // saving failed
};
inline constexpr int kFirstListMessage = 11;
inline constexpr int kLastListMessage = 17;

// A refusal and, in English, where exactly (for the command line and the log of a test).
struct ListFileProblem {
  ListRefusal refusal = ListRefusal::NotAList;
  std::string detail;   // "item 3: program 999 is not in the library"
  int item = 0;         // the item it is about, from 1; 0 for the file as a whole
  int64_t program = 0;  // UnknownProgram: the number the item names
};

struct ListFileRead {
  std::vector<ListFileItem> items;
  std::optional<ListFileProblem> problem;  // set: items is empty
};

// Checks the file's bytes against the format and the library.
ListFileRead parseListFile(std::span<const uint8_t> bytes, const ProgramLibrary& library);
ListFileRead readListFile(const std::filesystem::path& file, const ProgramLibrary& library);

// The items of a control list as the file holds them.
std::vector<ListFileItem> listFileItems(const ControlList& list);
// The file's text: every program with its name in the current language (for people to read).
std::string formatListFile(std::span<const ListFileItem> items, const LanguageTexts& texts);
// Atomic, like every file of ours: a failure leaves an earlier file whole.
std::optional<ListFileProblem> writeListFile(const std::filesystem::path& file,
                                             std::span<const ListFileItem> items,
                                             const LanguageTexts& texts);

}  // namespace vamo
