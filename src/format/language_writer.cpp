/*
 * Converts language text between UTF-8 and the UTF-16 bytes that parseLanguageFile reads. Both
 * directions walk the text once, counting lines from 1 so that onLine can name the place of a
 * problem, and return nullopt on success. encodeLanguageSource gathers the units and hands them to
 * encodeUtf16File, so its output is set only when the whole source has passed.
 * decodeLanguageSource checks the units before it converts them, and leaves its output empty on a
 * problem.
 */
#include "format/language_writer.h"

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
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  std::u16string text;
  size_t line = 1;
  size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    // The CR is dropped here and the LF branch writes both units, so LF and CR LF sources give the
    // same bytes.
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
  // A last line without a line end gets one; an empty source stays empty and yields just the mark.
  if (!text.empty() && !text.ends_with(u"\r\n")) text += u"\r\n";
  // The 1 is the byte-order mark, which parseLanguageFile counts too: 65534 units of text still
  // fit, 65535 do not.
  if (text.size() + 1 > kMaxLanguageFileUnits) {
    return "the file would hold " + std::to_string(text.size() + 1) + " UTF-16 units, at most " +
           std::to_string(kMaxLanguageFileUnits) + " fit";
  }
  bytes = encodeUtf16File(text);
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
      // Steps over the low half of the pair, which the next branch would otherwise refuse as
      // unpaired.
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
  // The loop has checked that each CR has its LF behind it, so erasing the CRs leaves one LF a
  // line.
  std::erase(source, '\r');
  return std::nullopt;
}

}  // namespace vamo
