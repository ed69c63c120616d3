#include "format/settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/file_bytes.h"

namespace vamo {
namespace {

// Reads lines the way a fixed-size line buffer does: at most size - 1 characters, up to and
// including the line end; the rest of a longer line comes as the next line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) {
    // Text mode: CR LF reads as LF.
    text_.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      text_.push_back(text[i]);
    }
  }
  // nullopt at the end of the file.
  std::optional<std::string> next(size_t bufferSize) {
    if (pos_ >= text_.size()) return std::nullopt;
    std::string line;
    while (pos_ < text_.size() && line.size() + 1 < bufferSize) {
      char c = text_[pos_++];
      line.push_back(c);
      if (c == '\n') break;
    }
    // The buffer is read as a C string.
    if (auto nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    return line;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// "%d" of the line: leading white space, a sign, digits. Out-of-range values are clamped.
std::optional<int32_t> readNumber(const std::optional<std::string>& line) {
  if (!line) return std::nullopt;
  const char* begin = line->c_str();
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(begin, &end, 10);
  if (end == begin) return std::nullopt;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

void Settings::setCode(std::string_view newCode) {
  languageCode = std::string(newCode.substr(0, 3)) +
                 (languageCode.size() > 3 ? languageCode.substr(3) : std::string());
}

bool isUsableLanguageCode(std::string_view code) {
  if (code.size() != 3) return false;
  for (char c : code) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

Settings parseSettings(std::string_view text, SettingsNotes* notes) {
  Settings s;
  LineReader reader(text);
  auto line1 = reader.next(10);
  if (line1 && *line1 == "Alpha\n") s.listOrder = ListOrder::Alphabetical;

  if (auto line2 = reader.next(8)) {
    std::string& l = *line2;
    const bool ended = !l.empty() && l.back() == '\n';
    if (ended) l.pop_back();
    if (isUsableLanguageCode(std::string_view(l).substr(0, 3))) {
      // A line cut by its buffer keeps only its code: its rest was read as the next line.
      s.languageCode = ended ? l : l.substr(0, 3);
    }
  }
  if (auto v = readNumber(reader.next(8))) s.charWidth = *v;
  if (auto v = readNumber(reader.next(8))) s.windowHeight = std::max(*v, kMinWindowHeight);
  if (auto v = readNumber(reader.next(8))) s.windowWidth = std::max(*v, kMinWindowWidth);
  if (auto v = readNumber(reader.next(8))) {
    // A USB product id is 16 bits and never 0: anything else would be cut to another device's
    // id by the backends, so the value is taken as no value at all.
    const long long id = 65536LL - *v;
    if (id >= 1 && id <= 0xFFFF) {
      s.productId = static_cast<int32_t>(id);
    } else if (notes != nullptr) {
      notes->unusableProductValue = *v;
    }
  }
  return s;
}

Settings loadSettings(const std::filesystem::path& path, SettingsNotes* notes) {
  // Six short lines; a few kilobytes is more than any valid file holds.
  auto bytes = readFileBytes(path, 4096);
  if (!bytes) return Settings{};
  return parseSettings(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), notes);
}

std::string formatSettings(const Settings& s) {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  line(s.listOrder == ListOrder::Alphabetical ? "Alpha" : "Num");
  line(s.languageCode);
  // The reader takes at most six characters before a line end: a longer number would leave its
  // line end to the next line and shift every later value by one line.
  auto number = [](long long v) {
    return std::to_string(std::clamp<long long>(v, -99999, 999999));
  };
  line(number(s.charWidth));
  line(number(s.windowHeight));
  line(number(s.windowWidth));
  line(number(65536LL - s.productId));
  return out;
}

bool saveSettings(const std::filesystem::path& path, const Settings& settings) {
  std::string text = formatSettings(settings);
  // The operator's own file: readable by its owner alone when it is made.
  return writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), nullptr,
                             {.ownerOnly = true});
}

}  // namespace vamo
