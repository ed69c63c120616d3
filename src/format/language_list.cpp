#include "format/language_list.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/file_bytes.h"
#include "format/settings.h"

namespace vamo {
namespace {

constexpr size_t kLineBuffer = 256;  // line end and terminator included

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// One unit per character: ASCII as itself, a byte of 0x80 or above as 0xFF00 + byte.
char16_t unitOf(char c) {
  auto b = static_cast<unsigned char>(c);
  return static_cast<char16_t>(b < 0x80 ? b : 0xFF00 + b);
}

// "%X" at the start of text: white space, an optional 0x, hex digits. nullopt without digits.
std::optional<char16_t> readHexUnit(std::string_view text) {
  std::string s(text);
  const char* begin = s.c_str();
  char* end = nullptr;
  unsigned long long v = std::strtoull(begin, &end, 16);
  if (end == begin) return std::nullopt;
  return static_cast<char16_t>(v & 0xFFFF);
}

std::u16string decodeName(std::string_view raw) {
  std::u16string name;
  size_t i = 0;
  while (i < raw.size() && name.size() < kMaxLanguageNameUnits) {
    if (raw[i] == '[') {
      size_t close = raw.find(']', i + 1);
      std::string_view digits = raw.substr(
          i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
      if (auto unit = readHexUnit(digits)) name.push_back(*unit);
      i = close == std::string_view::npos ? raw.size() : close + 1;
    } else {
      name.push_back(unitOf(raw[i]));
      ++i;
    }
  }
  return name;
}

}  // namespace

LanguageList parseLanguageList(std::string_view text, std::string_view currentCode) {
  LanguageList list;
  const std::string_view current = currentCode.substr(0, 3);
  size_t pos = 0;
  while (pos < text.size() && static_cast<int>(list.entries.size()) < kMaxLanguages) {
    // A line buffer of 256 characters: at most 255 of them, up to and including the line end.
    std::string line;
    while (pos < text.size() && line.size() + 1 < kLineBuffer) {
      char c = text[pos++];
      if (c == '\r' && pos < text.size() && text[pos] == '\n') continue;  // text mode
      line.push_back(c);
      if (c == '\n') break;
    }
    if (auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

    size_t digits = line.size();
    while (digits > 0 && isDigit(line[digits - 1])) --digits;
    LanguageEntry entry;
    if (digits < line.size()) {
      long long width = std::strtoll(line.c_str() + digits, nullptr, 10);
      entry.charWidth = static_cast<int32_t>(std::min<long long>(width, INT32_MAX));
    }
    const size_t nameEnd = digits > 0 ? digits - 1 : 0;  // the separator before the width

    entry.code = line.substr(0, 3);
    if (!isUsableLanguageCode(entry.code)) continue;
    if (nameEnd > 4) entry.displayName = decodeName(std::string_view(line).substr(4, nameEnd - 4));
    if (entry.code == current) list.preselected = static_cast<int>(list.entries.size());
    list.entries.push_back(std::move(entry));
  }
  return list;
}

LanguageList loadLanguageList(const std::filesystem::path& path, std::string_view currentCode) {
  // 256 lines of at most 255 characters each.
  auto bytes = readFileBytes(path, 1 << 20);
  if (!bytes) return {};
  return parseLanguageList(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), currentCode);
}

}  // namespace vamo
