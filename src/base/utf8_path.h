#pragma once
// File names as UTF-8 text, the same on every platform. A std::string given to
// std::filesystem::path, or taken from path::string(), is in the ANSI code page on Windows, which
// mangles (or throws on) any character outside it; these go through UTF-16 there instead, and
// leave the bytes as they are where paths are bytes.
#include <filesystem>
#include <string>
#include <string_view>

namespace vamo {

// The path named by UTF-8 text; malformed bytes become U+FFFD on Windows, so this never throws.
std::filesystem::path pathFromUtf8(std::string_view text);
// The path as UTF-8 text (for messages, JSON and Qt); an unpaired surrogate in a Windows name
// becomes U+FFFD.
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace vamo
