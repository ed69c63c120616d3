/*
 * Turns JSON values into indented text by two routes that share one layout. The recursive write()
 * builds the text of one value in a string; JsonWriter sends a document to its stream piece by
 * piece, with a stack of open levels whose depth sets the indent, and hands complete values to
 * write() at that indent. Its caller must match each opening with end() and call finish() last.
 */
#include "cli/data_json.h"

#include <charconv>
#include <cstdio>

#include "base/u16.h"

namespace vamo::cli {

namespace {

// Booleans and null pass too, and so does an empty array; only strings and nested values fail.
bool isNumberArray(const Json& value) {
  if (!value.is_array()) return false;
  for (const auto& item : value)
    if (item.is_structured() || item.is_string()) return false;
  return true;
}

// One line: a scalar, an array of numbers, or an object holding only those.
bool isFlat(const Json& value) {
  if (!value.is_structured()) return true;
  if (value.is_array()) return isNumberArray(value);
  for (const auto& item : value)
    if (item.is_structured() && !isNumberArray(item)) return false;
  return true;
}

void writeString(std::string& out, const std::string& text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A three-byte sequence of a surrogate is always unpaired here: pairs travel as four bytes.
    if (c == 0xED && i + 2 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0) {
      const unsigned unit = 0xD000u | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                            (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", unit);
      out += escape;
      i += 2;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void write(std::string& out, const Json& value, int indent) {
  if (value.is_string()) {
    writeString(out, value.get_ref<const std::string&>());
    return;
  }
  if (value.is_number_integer()) {
    char digits[24];
    // Unsigned values have their own branch so that those above the int64_t maximum keep their
    // value. Either kind needs 20 characters at most.
    const auto end = value.is_number_unsigned()
                         ? std::to_chars(digits, digits + sizeof digits, value.get<uint64_t>()).ptr
                         : std::to_chars(digits, digits + sizeof digits, value.get<int64_t>()).ptr;
    out.append(digits, end);
    return;
  }
  if (!value.is_structured()) {
    // Strings have returned above, so dump() meets no surrogate to refuse.
    out += value.dump();
    return;
  }
  const bool object = value.is_object();
  if (value.empty()) {
    out += object ? "{}" : "[]";
    return;
  }
  // At indent 0 even a flat value is spread out: {"a":1} takes three lines there, but one inside
  // another value.
  const bool flat = indent > 0 && isFlat(value);
  const auto newLine = [&out](int width) {
    out += '\n';
    out.append(static_cast<size_t>(width), ' ');
  };
  out += object ? '{' : '[';
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += flat ? ", " : ",";
    first = false;
    if (!flat) newLine(indent + 2);
    if (object) {
      writeString(out, it.key());
      out += ": ";
    }
    write(out, *it, indent + 2);
  }
  if (!flat) newLine(indent);
  out += object ? '}' : ']';
}

}  // namespace

std::string jsonText(std::u16string_view text) {
  return toUtf8(text, true);
}

void JsonWriter::open(bool object) {
  // This comes before the push, so that the bracket is indented as a member of the level around
  // it.
  startValue();
  out_ << (object ? '{' : '[');
  levels_.push_back({object});
}

void JsonWriter::end() {
  // A level must be open. It is popped before indent() is asked, so the closing bracket lines up
  // with the line that opened it.
  const Level level = levels_.back();
  levels_.pop_back();
  if (level.empty) {
    // Opened with its bracket; an empty one closes on the same line, as writeJson writes it.
    out_ << (level.object ? '}' : ']');
    return;
  }
  out_ << '\n' << std::string(static_cast<size_t>(indent()), ' ') << (level.object ? '}' : ']');
}

void JsonWriter::startValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ << ',';
  level.empty = false;
  out_ << '\n' << std::string(static_cast<size_t>(indent()), ' ');
}

void JsonWriter::key(std::string_view name) {
  // Cleared so that startValue() treats the name as a new member; set again below so that the
  // value stays on the name's line.
  afterKey_ = false;
  startValue();
  std::string text;
  writeString(text, std::string(name));
  out_ << text << ": ";
  afterKey_ = true;
}

void JsonWriter::value(const Json& value) {
  startValue();
  std::string text;
  write(text, value, indent());
  out_ << text;
}

void JsonWriter::appendNumber(std::string& line, int64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  line.append(digits, end);
}

void JsonWriter::flushIfLong(std::string& line) {
  // Long number arrays leave in pieces of about 64 KiB instead of growing in memory; numbers()
  // writes the rest.
  if (line.size() >= (1u << 16)) {
    out_ << line;
    line.clear();
  }
}

void writeJson(std::ostream& out, const Json& value) {
  std::string text;
  write(text, value, 0);
  text += '\n';
  out << text;
}

}  // namespace vamo::cli
