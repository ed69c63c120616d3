/*
 * Turns items typed by hand and items of a saved list into the same ControlItem form, so that
 * whoever takes them need not know where they came from. Programs get their duration from the
 * library in both cases. Refusals are worded here too, for a single item and for a list file.
 */
#include "cli/control_items.h"

#include <cctype>
#include <iostream>

#include "base/u16.h"
#include "base/utf8_path.h"
#include "device/simulated_options.h"
#include "format/language_texts.h"

namespace vamo::cli {

// The letter may be small or capital: "t90" is a pause with 90 in the last field, the seconds. A
// number that is refused falls through to nullopt, as an unknown letter does.
std::optional<ControlItem> parseItem(const std::string& text, const ProgramLibrary& library) {
  if (text.empty()) {
    return std::nullopt;
  }
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  const std::string rest = text.substr(1);
  // W takes nothing after it, so "W5" is no item.
  if (kind == 'W' && rest.empty()) {
    return ControlItem{kKindWait, 0, 0, 0, 0};
  }
  if (kind == 'T') {
    auto seconds = parseDecimal(rest, 1, kLongestPauseSeconds);
    if (seconds) {
      return ControlItem{kKindPause, 0, 0, 0, *seconds};
    }
  }
  if (kind == 'P') {
    auto program = parseDecimal(rest, 0, 65535);
    if (program) {
      // A program the library lacks is still accepted, with 0 seconds as its duration.
      const ProgramEntry* entry = library.program(*program);
      return ControlItem{kKindProgram, *program, 0, 0, entry ? entry->seconds : 0};
    }
  }
  return std::nullopt;
}

std::string notAnItem(const std::string& text) {
  // The range is told when digits alone follow the T, as in "T0" or "T7000"; "T" by itself and
  // "T1x" get the general message.
  if (text.size() > 1 && std::toupper(static_cast<unsigned char>(text[0])) == 'T' &&
      text.find_first_not_of("0123456789", 1) == std::string::npos) {
    return text + ": a pause is 1 to " + std::to_string(kLongestPauseSeconds) +
           " seconds, 0:01 to " + std::to_string(kLongestPauseSeconds / 60) + ":" +
           std::to_string(kLongestPauseSeconds % 60);
  }
  return "not an item: " + text + " (P<program>, T<seconds>, W)";
}

ControlItem controlItemOf(const ListFileItem& item, const ProgramLibrary& library) {
  if (item.kind == kKindProgram) {
    const ProgramEntry* entry = library.program(item.value);
    return ControlItem{kKindProgram, item.value, 0, 0, entry ? entry->seconds : 0};
  }
  if (item.kind == kKindPause) {
    return ControlItem{kKindPause, 0, 0, 0, item.value};
  }
  // A kind that is neither program nor pause becomes a wait.
  return ControlItem{kKindWait, 0, 0, 0, 0};
}

void reportListProblem(const std::string& name, const std::string& file,
                       const ListFileProblem& problem, const LanguageTexts& texts) {
  // The refusal's value serves as the number of its message in the texts.
  std::cerr << name << ": " << file << ": "
            << toUtf8(messageLine(texts, static_cast<int>(problem.refusal))) << " ("
            << problem.detail << ")\n";
}

std::optional<std::vector<ControlItem>> readListItems(const std::string& name,
                                                      const std::string& file,
                                                      const ProgramLibrary& library,
                                                      const LanguageTexts& texts) {
  const ListFileRead read = readListFile(pathFromUtf8(file), library);
  // A problem refuses the whole file; items read before it are not returned.
  if (read.problem) {
    reportListProblem(name, file, *read.problem, texts);
    return std::nullopt;
  }
  std::vector<ControlItem> items;
  for (const ListFileItem& item : read.items) items.push_back(controlItemOf(item, library));
  return items;
}

}  // namespace vamo::cli
