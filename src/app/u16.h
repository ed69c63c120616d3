#pragma once
// Texts are UTF-16 units, as the language files hold them; these helpers convert at the edges
// (JSON, the terminal, Qt) and format numbers the way the lists show them.
#include <string>
#include <string_view>

namespace vamo {

// Each byte becomes the unit of the same value (meant for ASCII).
std::u16string fromAscii(std::string_view text);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string fromUtf8(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view text);
// printf into a UTF-16 string (for the numeric parts of list lines, "%3d. " and the like).
std::u16string format16(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vamo
