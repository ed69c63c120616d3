#pragma once
// CSV cells as the commands write them for spreadsheets and other programs.
#include <string>

namespace vamo::cli {

// A CSV field, quoted when it holds a separator, a quote or a line end. A text that a spreadsheet
// would take for a formula (it begins with =, +, -, @, a tab or a carriage return: a language
// file's event name, a client's name) is quoted with an apostrophe before it, which keeps it a
// text.
std::string csvText(const std::string& text);

}  // namespace vamo::cli
