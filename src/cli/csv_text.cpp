/*
 * Turns one text into one CSV field: a plain text passes unchanged, any other is wrapped in quotes
 * with its own quotes doubled.
 */
#include "cli/csv_text.h"

#include <string_view>

namespace vamo::cli {

std::string csvText(const std::string& text) {
  const bool formula =
      !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string out = formula ? "\"'" : "\"";
  for (char c : text) {
    if (c == '"') {
      out += '"';
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace vamo::cli
