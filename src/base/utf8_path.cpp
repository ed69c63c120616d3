/*
 * Converts between UTF-8 text and paths, through UTF-16 on Windows and byte for byte elsewhere.
 */
#include "base/utf8_path.h"

#include "base/u16.h"

namespace vamo {

#ifdef _WIN32
// The conversions below copy unit by unit between wchar_t and char16_t, which would lose bits if
// the two sizes differed.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows paths are UTF-16");

std::filesystem::path pathFromUtf8(std::string_view text) {
  const std::u16string units = fromUtf8(text);
  return std::filesystem::path(std::wstring(units.begin(), units.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  const std::wstring& native = path.native();
  return toUtf8(std::u16string(native.begin(), native.end()));
}
#else
std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  return path.native();
}
#endif

}  // namespace vamo
