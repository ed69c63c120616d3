/*
 * Turns a language list into the names and selection a dialog shows, and a selected index back
 * into a code and character width; both work by position, so they need the same list.
 */
#include "app/language_choice.h"

namespace vamo {

LanguageBoxState languageBoxState(const LanguageList& list) {
  LanguageBoxState state;
  state.names.reserve(list.entries.size());
  for (const LanguageEntry& entry : list.entries) {
    state.names.push_back(entry.displayName);
  }
  state.okEnabled = !list.entries.empty();
  if (state.okEnabled && list.preselected &&
      *list.preselected < static_cast<int>(list.entries.size())) {
    state.selected = list.preselected;
  }
  return state;
}

std::optional<LanguageChoice> languageChoiceAt(const LanguageList& list, std::optional<int> index) {
  // Checked while still signed, before the cast to size_t.
  if (!index || *index < 0 || *index >= static_cast<int>(list.entries.size())) {
    return std::nullopt;
  }
  const LanguageEntry& entry = list.entries[static_cast<size_t>(*index)];
  return LanguageChoice{entry.code, entry.charWidth};
}

}  // namespace vamo
