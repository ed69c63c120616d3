#include "format/language_texts.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_bytes.h"
#include "base/utf8_path.h"

namespace vamo {
namespace {

constexpr char16_t kEndOfData = 0xFFFF;
constexpr char16_t kCR = 0x000D;

// Walks the units the way the section reader does: a line is its units up to the first CR, and
// the CR and the unit after it are then skipped. Every step stops at the end of the data.
class SectionReader {
 public:
  explicit SectionReader(std::span<const uint8_t> bytes) {
    const size_t unitCount = std::min((bytes.size() + 1) / 2, kMaxLanguageFileUnits);
    const size_t whole = std::min(bytes.size() / 2, unitCount);
    // All the units first (a plain copy where the host is little-endian, as the file is), then
    // the data cut at the first end-of-data unit.
    units_.resize(unitCount);
    if constexpr (std::endian::native == std::endian::little) {
      if (whole > 0) std::memcpy(units_.data(), bytes.data(), 2 * whole);  // none: no data
    } else {
      for (size_t i = 0; i < whole; ++i) {
        units_[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      }
    }
    if (whole < unitCount) {
      // A lone last byte fills only the low half of a unit whose high half stays 0xFF.
      units_[whole] = static_cast<char16_t>(bytes[2 * whole] | 0xFF00);
    }
    units_.erase(std::find(units_.begin(), units_.end(), kEndOfData), units_.end());
  }

  bool hasByteOrderMark() const { return !units_.empty() && units_[0] == 0xFEFF; }
  void start() { pos_ = 1; }
  bool atEnd() const { return pos_ >= units_.size(); }
  char16_t unit() const { return atEnd() ? kEndOfData : units_[pos_]; }
  void stepOn() {
    if (!atEnd()) ++pos_;
  }
  void skipToHash() {
    while (!atEnd() && units_[pos_] != u'#') ++pos_;
  }
  void skipLine() { nextLine(); }
  bool lineBeginsWithHash() const { return !atEnd() && units_[pos_] == u'#'; }

  // The next line, as it stands in the data (valid while the reader is).
  std::u16string_view nextLine() {
    const size_t begin = std::min(pos_, units_.size());
    pos_ = static_cast<size_t>(
        std::find(units_.begin() + static_cast<std::ptrdiff_t>(begin), units_.end(), kCR) -
        units_.begin());
    const std::u16string_view line(units_.data() + begin, pos_ - begin);
    stepOn();
    stepOn();
    return line;
  }
  // The next line, cut to at most limit units.
  std::u16string readLine(size_t limit) { return std::u16string(nextLine().substr(0, limit)); }

  // Lines up to the next header line, each cut to limit units; at most places are kept.
  std::vector<std::u16string> readSection(size_t limit, int places) {
    std::vector<std::u16string> lines;
    while (!atEnd() && !lineBeginsWithHash()) {
      const std::u16string_view line = nextLine();
      if (static_cast<int>(lines.size()) < places) lines.emplace_back(line.substr(0, limit));
    }
    return lines;
  }

 private:
  std::vector<char16_t> units_;
  size_t pos_ = 0;
};

// "%d" of a section T number (at most 19 characters); nullopt when it holds no number.
std::optional<int32_t> readProgramNumber(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : text.substr(0, kMaxProgramNumberChars)) {
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  const char* begin = narrow.c_str();
  char* end = nullptr;
  long long v = std::strtoll(begin, &end, 10);
  if (end == begin) return std::nullopt;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<int32_t>(v);
}

template <size_t N>
void overwrite(std::array<std::u16string, N>& places, const std::vector<std::u16string>& lines) {
  for (size_t i = 0; i < lines.size() && i < N; ++i) places[i] = lines[i];
}

}  // namespace

void LanguageTexts::reserveProgramNames(int programCount) {
  programCapacity = programNameCapacity(programCount);
  programNames.reserve(static_cast<size_t>(std::min(programCapacity, 65535)));
}

const std::u16string* LanguageTexts::firstNameOf(int number) const {
  for (const auto& entry : programNames) {
    if (entry.number == number) return &entry.name;
  }
  return nullptr;
}

const ProgramName* LanguageTexts::indexedName(int number) const {
  if (number < 1 || number > kMaxProgramNumber) return nullptr;
  int32_t at = nameIndexByNumber[static_cast<size_t>(number - 1)];
  if (at < 0 || at >= programNameCount()) return nullptr;
  return &programNames[static_cast<size_t>(at)];
}

LanguageFile parseLanguageFile(std::span<const uint8_t> bytes, int programCapacity) {
  LanguageFile file;
  SectionReader r(bytes);
  file.hasByteOrderMark = r.hasByteOrderMark();
  if (!file.hasByteOrderMark) return file;
  r.start();

  // Section C: the 37 main-window lines, then the dialog texts.
  r.skipToHash();
  r.stepOn();
  if (r.unit() == u'C') {
    r.skipLine();
    file.mainWindowRead = true;
    for (auto& line : file.mainWindow) line = r.readLine(kMaxLineUnits);
    file.dialogTexts = r.readSection(kMaxLineUnits, kDialogTextCount);
  } else {
    r.skipToHash();
  }

  // Sections M, L, S, P, E in this order. A letter that isn't the expected one stops the walk
  // from finding the later sections, since the next letter is looked for one unit further on.
  struct Section {
    char16_t letter;
    size_t limit;
    int places;
    std::vector<std::u16string>* lines;
  };
  const Section sections[] = {
      {u'M', kMaxMessageUnits, kMessageCount, &file.messages},
      {u'L', kMaxLineUnits, kListTextCount, &file.listTexts},
      {u'S', kMaxLineUnits, kVariantNameCount, &file.variantNames},
      {u'P', kMaxLineUnits, kProtocolNameCount, &file.protocolNames},
      {u'E', kMaxLineUnits, kElectrodeNameCount, &file.electrodeNames},
  };
  for (const auto& section : sections) {
    r.stepOn();
    if (r.unit() == section.letter) {
      r.skipLine();
      *section.lines = r.readSection(section.limit, section.places);
    }
  }

  // Section T runs to the end of the data: number, space, name.
  r.stepOn();
  if (r.unit() == u'T') {
    r.skipLine();
    file.programNamesRead = true;
    while (!r.atEnd() && static_cast<int>(file.programNames.size()) < programCapacity) {
      const std::u16string_view line = r.nextLine();
      const size_t space = line.find(u' ');
      auto number = readProgramNumber(line.substr(0, space));
      if (!number) continue;  // an empty or unnumbered line names nothing
      std::u16string name;
      if (space != std::u16string_view::npos) {
        name = line.substr(space, kMaxProgramNameUnits);
      }
      file.programNames.push_back({*number, std::move(name)});
    }
  }
  return file;
}

void applyLanguageFile(LanguageTexts& texts, const LanguageFile& file) {
  if (!file.hasByteOrderMark) return;
  overwrite(texts.dialogTexts, file.dialogTexts);
  overwrite(texts.messages, file.messages);
  overwrite(texts.listTexts, file.listTexts);
  overwrite(texts.variantNames, file.variantNames);
  overwrite(texts.protocolNames, file.protocolNames);
  overwrite(texts.electrodeNames, file.electrodeNames);
  if (file.programNamesRead) {
    texts.programNames = file.programNames;
    if (static_cast<int>(texts.programNames.size()) > texts.programCapacity) {
      texts.programNames.resize(static_cast<size_t>(texts.programCapacity));
    }
    texts.nameIndexByNumber.fill(-1);
    for (size_t i = 0; i < texts.programNames.size(); ++i) {
      int32_t n = texts.programNames[i].number;
      if (n >= 1 && n <= kMaxProgramNumber) {
        texts.nameIndexByNumber[static_cast<size_t>(n - 1)] = static_cast<int32_t>(i);
      }
    }
  }
}

std::filesystem::path languageTextPath(const std::filesystem::path& dir, std::string_view code) {
  // The code is whatever the settings file or the language list holds: read as UTF-8, it names
  // the same file on every platform and can't throw.
  return dir / pathFromUtf8(std::string(code.substr(0, 3)) + ".txt");
}

std::filesystem::path languageFlagPath(const std::filesystem::path& dir, std::string_view code) {
  return dir / pathFromUtf8(std::string(code.substr(0, 3)) + "_flag.bmp");
}

std::optional<std::vector<uint8_t>> readLanguageFile(const std::filesystem::path& dir,
                                                     std::string_view code) {
  return readFileBytes(languageTextPath(dir, code), kMaxLanguageFileUnits * 2);
}

}  // namespace vamo
