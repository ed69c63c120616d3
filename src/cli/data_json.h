#pragma once
// JSON output of the data tools. Texts are UTF-16 and may hold unpaired surrogates, which
// nlohmann's dump refuses; they travel inside the document as three-byte sequences and
// writeJson escapes them as \uXXXX.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vamo::cli {

using Json = nlohmann::ordered_json;

// A text as a JSON string value (UTF-8, an unpaired surrogate as its own three-byte sequence).
std::string jsonText(std::u16string_view text);

// Writes the value with two-space indents: an array of numbers, and an object of scalars and
// such arrays, on one line; every other array and object one member a line. Ends with a newline.
void writeJson(std::ostream& out, const Json& value);

// Writes a document as it goes, in writeJson's layout, for the dumps of large files: objects and
// arrays opened here are laid out one member a line (the caller opens only those writeJson lays
// out so: never a number array, nor an object of scalars and number arrays, except at the top),
// a number array given as a whole goes on one line, and any other value is written as writeJson
// writes it at that depth. finish() ends the document with its newline.
class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void beginObject() { open(true); }
  void beginArray() { open(false); }
  void end();
  // Before each member's value in an object.
  void key(std::string_view name);
  void value(const Json& value);
  template <typename Range>
  void numbers(const Range& range) {
    startValue();
    std::string line = "[";
    bool first = true;
    for (const auto& n : range) {
      if (!first) line += ", ";
      first = false;
      appendNumber(line, static_cast<int64_t>(n));
      flushIfLong(line);
    }
    line += ']';
    out_ << line;
  }
  void finish() { out_ << '\n'; }

 private:
  struct Level {
    bool object;
    bool empty = true;
  };
  void open(bool object);
  // Puts the separator and the new line before a value in an array (in an object, key() has).
  void startValue();
  void appendNumber(std::string& line, int64_t n);
  void flushIfLong(std::string& line);
  int indent() const { return 2 * static_cast<int>(levels_.size()); }

  std::ostream& out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

}  // namespace vamo::cli
