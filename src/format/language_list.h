#pragma once
// The language list "language.def": 8-bit text, one language a line: code, a space, the display
// name with "[hex]" escapes, a space, the character width.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

inline constexpr const char* kLanguageListFileName = "language.def";
inline constexpr int kMaxLanguages = 256;
inline constexpr size_t kMaxLanguageNameUnits = 79;

struct LanguageEntry {
  std::string code;  // three ASCII letters or digits
  std::u16string displayName;
  int32_t charWidth = 0;
  bool operator==(const LanguageEntry&) const = default;
};

struct LanguageList {
  std::vector<LanguageEntry> entries;  // at most 256
  std::optional<int> preselected;      // the last entry whose code is the current one
};

// Lines whose code can't name a file are skipped.
LanguageList parseLanguageList(std::string_view text, std::string_view currentCode);
// An empty list when the file can't be opened.
LanguageList loadLanguageList(const std::filesystem::path& path, std::string_view currentCode);

}  // namespace vamo
