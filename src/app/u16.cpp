/*
 * Converts text between bytes, UTF-8 and UTF-16 without keeping state. Malformed input is never
 * reported: the two UTF-8 converters put U+FFFD in its place and go on. format16 prints into bytes
 * first and widens them with fromAscii.
 */
#include "app/u16.h"

#include <cstdarg>
#include <cstdio>

namespace vamo {

std::u16string fromAscii(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Read as unsigned, byte 0xE9 gives 0x00E9; a signed char would be extended to 0xFFE9.
  for (unsigned char c : text) out.push_back(static_cast<char16_t>(c));
  return out;
}

std::u16string fromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    unsigned char c = byteAt(i);
    // The preset result for a byte that no branch accepts: one U+FFFD and one byte forward. A text
    // cut off after E2 82 therefore gives two of them.
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < n && (byteAt(i + 1) >> 6) == 2) {
      cp = ((c & 0x1Fu) << 6) | (byteAt(i + 1) & 0x3Fu);
      len = 2;
      // Refuses overlong forms: C0 80 would decode to 0, and gives a single U+FFFD for both bytes.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((c >> 4) == 0xE && i + 2 < n && (byteAt(i + 1) >> 6) == 2 && (byteAt(i + 2) >> 6) == 2) {
      cp = ((c & 0x0Fu) << 12) | ((byteAt(i + 1) & 0x3Fu) << 6) | (byteAt(i + 2) & 0x3Fu);
      len = 3;
      // Surrogate values are refused too, as they would look like half a pair in the output.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((c >> 3) == 0x1E && i + 3 < n && (byteAt(i + 1) >> 6) == 2 &&
               (byteAt(i + 2) >> 6) == 2 && (byteAt(i + 3) >> 6) == 2) {
      cp = ((c & 0x07u) << 18) | ((byteAt(i + 1) & 0x3Fu) << 12) | ((byteAt(i + 2) & 0x3Fu) << 6) |
           (byteAt(i + 3) & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The reverse: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step skips
      // the second half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string format16(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the length the full text would have, so 300 characters are cut to the 255
  // the buffer holds.
  return fromAscii(std::string_view(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1));
}

}  // namespace vamo
