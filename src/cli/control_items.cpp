#include "cli/control_items.h"

#include <cctype>

#include "device/simulated_options.h"

namespace vamo::cli {

std::optional<ControlItem> parseItem(const std::string& text, const ProgramLibrary& library) {
  if (text.empty()) {
    return std::nullopt;
  }
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  const std::string rest = text.substr(1);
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
      const ProgramEntry* entry = library.program(*program);
      return ControlItem{kKindProgram, *program, 0, 0, entry ? entry->seconds : 0};
    }
  }
  return std::nullopt;
}

}  // namespace vamo::cli
