#pragma once
// What the language dialog shows of the language list and what its OK button chooses.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/language_list.h"

namespace vamo {

struct LanguageChoice {
  std::string code;  // three letters
  int32_t charWidth = 0;
  bool operator==(const LanguageChoice&) const = default;
};

struct LanguageBoxState {
  std::vector<std::u16string> names;
  std::optional<int> selected;  // the entry of the current language, if the list has it
  bool okEnabled = false;
};

LanguageBoxState languageBoxState(const LanguageList& list);
// OK with the entry at index selected; none when no entry is selected.
std::optional<LanguageChoice> languageChoiceAt(const LanguageList& list, std::optional<int> index);

}  // namespace vamo
