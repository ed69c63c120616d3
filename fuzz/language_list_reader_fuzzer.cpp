// The language list reader on any text: at most 256 entries, each with a code that can name a
// file and a name within its limit, and a preselected entry that has the current code.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/language_list.h"
#include "format/settings.h"
#include "reader_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The first three bytes are the current code, the rest is the file.
  const std::string_view current(reinterpret_cast<const char*>(data), 3);
  const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
  const vamo::LanguageList list = vamo::parseLanguageList(text, current);
  FUZZ_CHECK(list.entries.size() <= static_cast<size_t>(vamo::kMaxLanguages));
  for (const auto& entry : list.entries) {
    FUZZ_CHECK(vamo::isUsableLanguageCode(entry.code));
    FUZZ_CHECK(entry.displayName.size() <= vamo::kMaxLanguageNameUnits);
  }
  if (list.preselected) {
    FUZZ_CHECK(*list.preselected >= 0 &&
               static_cast<size_t>(*list.preselected) < list.entries.size());
    FUZZ_CHECK(list.entries[static_cast<size_t>(*list.preselected)].code == current);
  }
  return 0;
}
