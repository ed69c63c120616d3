#pragma once
// Control items as vamo-cli image and download take them: P<program>, T<seconds>, W.
#include <optional>
#include <string>
#include <vector>

#include "compose/control_list.h"
#include "compose/list_file.h"
#include "format/program_library.h"

namespace vamo::cli {

// P<program>, T<seconds> or W, as the main window would add them.
std::optional<ControlItem> parseItem(const std::string& text, const ProgramLibrary& library);

// Why text is no item, for the message after "vamo-cli COMMAND: ": a pause out of its range says
// the range ("T0: a pause is 1 to 6059 seconds, 0:01 to 100:59").
std::string notAnItem(const std::string& text);

// A saved list's item as the same item given by hand would be.
ControlItem controlItemOf(const ListFileItem& item, const ProgramLibrary& library);

// The saved list's items, or (nullopt) its refusal on standard error: the message in the
// language of the texts (or in English), the file and where in it.
std::optional<std::vector<ControlItem>> readListItems(const std::string& name,
                                                      const std::string& file,
                                                      const ProgramLibrary& library,
                                                      const LanguageTexts& texts);
// The refusal of a list file on standard error.
void reportListProblem(const std::string& name, const std::string& file,
                       const ListFileProblem& problem, const LanguageTexts& texts);

}  // namespace vamo::cli
