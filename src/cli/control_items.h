#pragma once
// Control items as vamo-cli image and download take them: P<program>, T<seconds>, W.
#include <optional>
#include <string>

#include "compose/control_list.h"
#include "format/program_library.h"

namespace vamo::cli {

// P<program>, T<seconds> or W, as the main window would add them.
std::optional<ControlItem> parseItem(const std::string& text, const ProgramLibrary& library);

}  // namespace vamo::cli
