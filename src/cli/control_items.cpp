#include "cli/control_items.h"

#include <cctype>

namespace vamo::cli {

std::optional<int> parseNumber(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int v = std::stoi(text);
  if (v < low || v > high) {
    return std::nullopt;
  }
  return v;
}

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
    auto seconds = parseNumber(rest, 1, kLongestPauseSeconds);
    if (seconds) {
      return ControlItem{kKindPause, 0, 0, 0, *seconds};
    }
  }
  if (kind == 'P') {
    auto program = parseNumber(rest, 0, 65535);
    if (program) {
      const ProgramEntry* entry = library.program(*program);
      return ControlItem{kKindProgram, *program, 0, 0, entry ? entry->seconds : 0};
    }
  }
  return std::nullopt;
}

}  // namespace vamo::cli
