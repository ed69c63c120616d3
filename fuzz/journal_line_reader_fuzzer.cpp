// The journal's line reader on any bytes: a line it takes holds a known event, a well-formed
// time and at most 20 items of known kinds, and is written back as the same line it reads as.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/journal.h"
#include "reader_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<vamo::JournalEntry> entry = vamo::parseJournalLine(line);
  if (!entry) {
    return 0;
  }
  const int kind = static_cast<int>(entry->kind);
  FUZZ_CHECK(kind >= 1 && kind <= vamo::kLastRunEventKind);
  FUZZ_CHECK(entry->time.size() == 19);
  FUZZ_CHECK(entry->totalSeconds >= 0);
  FUZZ_CHECK(entry->items.size() <= static_cast<size_t>(vamo::kMaxControlItems));
  for (const vamo::JournalItem& item : entry->items) {
    FUZZ_CHECK(item.kind == 'P' || item.kind == 'T' || (item.kind == 'W' && item.value == 0));
    FUZZ_CHECK(item.value >= 0);
  }
  const std::optional<vamo::JournalEntry> again = vamo::parseJournalLine(vamo::journalLine(*entry));
  FUZZ_CHECK(again.has_value() && *again == *entry);
  // Shown in any language without reading past a table.
  const vamo::LanguageTexts texts;
  (void)vamo::journalRow(*entry, texts);
  return 0;
}
