#pragma once
// Texts are UTF-16 units, as the language files hold them; these helpers convert at the edges
// (JSON, the terminal, Qt) and format numbers the way the lists show them.
#include <string>
#include <string_view>

#if defined(__GNUC__) || defined(__clang__)
#define VAMO_PRINTF_FORMAT(string, first) __attribute__((format(printf, string, first)))
#else
#define VAMO_PRINTF_FORMAT(string, first)
#endif

namespace vamo {

// Each byte becomes the unit of the same value (meant for ASCII).
std::u16string fromAscii(std::string_view text);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string fromUtf8(std::string_view text);
// Appends the code point that starts at text[i] and steps past it; false (nothing appended, i
// unchanged) on malformed UTF-8 (overlong, a surrogate, above U+10FFFF, cut off) or at the end.
bool appendUtf8CodePoint(std::string_view text, size_t& i, std::u16string& out);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD, or with keepUnpaired their own three-byte
// sequences (for writers that escape them later).
std::string toUtf8(std::u16string_view text, bool keepUnpaired = false);
// printf into a UTF-16 string (for the numeric parts of list lines, "%3d. " and the like).
std::u16string format16(const char* format, ...) VAMO_PRINTF_FORMAT(1, 2);

}  // namespace vamo
