#include "format/language_writer.h"

#include <algorithm>

#include "base/u16.h"
#include "format/language_texts.h"

namespace vamo {

namespace {

std::string onLine(size_t line, const std::string& problem) {
  return "line " + std::to_string(line) + ": " + problem;
}

}  // namespace

std::vector<uint8_t> encodeUtf16File(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(2 * (text.size() + 1));
  const auto put = [&](char16_t u) {
    bytes.push_back(static_cast<uint8_t>(u));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  };
  put(0xFEFF);
  for (char16_t u : text) put(u);
  return bytes;
}

std::optional<std::string> encodeLanguageSource(std::string_view source,
                                                std::vector<uint8_t>& bytes) {
  std::u16string text;
  if (auto problem = languageSourceText(source, text)) return problem;
  bytes = encodeUtf16File(text);
  return std::nullopt;
}

std::optional<std::string> languageSourceText(std::string_view source, std::u16string& text) {
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  text.clear();
  size_t line = 1;
  size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    if (c == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c == '\r') return onLine(line, "a CR inside the line would end it there");
    if (c == '\n') {
      text += u"\r\n";
      ++line;
      ++i;
      continue;
    }
    if (!appendUtf8CodePoint(source, i, text)) return onLine(line, "not UTF-8");
    if (text.back() == 0xFFFF)
      return onLine(line, "U+FFFF would end the file's data for the reader");
  }
  if (!text.empty() && !text.ends_with(u"\r\n")) text += u"\r\n";
  if (text.size() + 1 > kMaxLanguageFileUnits) {
    return "the file would hold " + std::to_string(text.size() + 1) + " UTF-16 units, at most " +
           std::to_string(kMaxLanguageFileUnits) + " fit";
  }
  return std::nullopt;
}

std::optional<std::string> sortProgramNames(std::u16string& text, NameKeyFunction key) {
  struct Entry {
    NameKey key;
    std::u16string_view line;
  };
  std::vector<Entry> entries;
  size_t line = 1;
  size_t start = 0;  // of the first line of section T
  for (size_t at = 0; at < text.size(); ++line) {
    const size_t end = std::min(text.find(u"\r\n", at), text.size());
    const std::u16string_view units = std::u16string_view(text).substr(at, end - at);
    at = end + 2;
    if (start == 0) {
      if (units.starts_with(u"#T")) start = at;
      continue;
    }
    const size_t space = units.find(u' ');
    const std::u16string_view digits = units.substr(0, space);
    if (space == std::u16string_view::npos || digits.empty() ||
        digits.size() > kMaxProgramNumberChars ||
        digits.find_first_not_of(u"0123456789") != std::u16string_view::npos)
      return onLine(line, "must be a program number, a space and the name to be sorted");
    entries.push_back({key(units.substr(space)), units});
  }
  if (start == 0 || start >= text.size()) return std::nullopt;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::u16string sorted = text.substr(0, start);
  for (const Entry& entry : entries) (sorted += entry.line) += u"\r\n";
  text = std::move(sorted);
  return std::nullopt;
}

std::optional<std::string> decodeLanguageSource(std::span<const uint8_t> bytes,
                                                std::string& source) {
  source.clear();
  if (bytes.size() % 2 != 0) return "the file has an odd number of bytes, so it isn't UTF-16";
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t k = 0; k < units.size(); ++k)
    units[k] = static_cast<char16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
  if (units.empty() || units[0] != 0xFEFF) return "no byte-order mark (0xFEFF) at the start";
  std::u16string_view text(units);
  text.remove_prefix(1);
  size_t line = 1;
  for (size_t k = 0; k < text.size(); ++k) {
    const char16_t u = text[k];
    if (u == u'\r') {
      if (k + 1 >= text.size() || text[k + 1] != u'\n') return onLine(line, "a CR without its LF");
      ++k;
      ++line;
    } else if (u == u'\n') {
      return onLine(line, "an LF without its CR");
    } else if (u == 0xFFFF) {
      return onLine(line, "U+FFFF ends the file's data for the reader");
    } else if (u >= 0xD800 && u <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
               text[k + 1] <= 0xDFFF) {
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return onLine(line, "the unpaired UTF-16 unit " +
                              toUtf8(format16("0x%04X", static_cast<unsigned>(u))) +
                              " has no UTF-8 form");
    }
  }
  // A text that itself begins with U+FEFF keeps it behind a UTF-8 mark, which building drops.
  source = text.starts_with(u'\uFEFF') ? "\xEF\xBB\xBF" : "";
  source += toUtf8(text);
  std::erase(source, '\r');
  return std::nullopt;
}

}  // namespace vamo
