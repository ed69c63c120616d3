// The saved-list reader on any bytes: a list it takes holds at most 20 items of known kinds, each
// within the library and the pause range, a refused one holds none, and what is written of a
// list that was taken reads back as the same items.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "compose/list_file.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "reader_fuzz_check.h"

namespace {

// Programs 1 to 40 (one step each) and a name for some of them.
const vamo::ProgramLibrary& library() {
  static const vamo::ProgramLibrary lib = [] {
    vamo::ProgramLibrary l;
    l.programCount = 40;
    for (int n = 1; n <= 40; ++n) l.programs.push_back({n - 1, 1, 60 * n});
    return l;
  }();
  return lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vamo::ListFileRead read = vamo::parseListFile({data, size}, library());
  if (read.problem) {
    FUZZ_CHECK(read.items.empty());
    return 0;
  }
  FUZZ_CHECK(read.items.size() <= static_cast<size_t>(vamo::kMaxControlItems));
  for (const vamo::ListFileItem& item : read.items) {
    if (item.kind == vamo::kKindProgram) {
      FUZZ_CHECK(library().program(item.value) != nullptr);
    } else if (item.kind == vamo::kKindPause) {
      FUZZ_CHECK(item.value >= 1 && item.value <= vamo::kLongestPauseSeconds);
    } else {
      FUZZ_CHECK(item.kind == vamo::kKindWait && item.value == 0);
    }
  }
  vamo::LanguageTexts texts;
  const std::string text = vamo::formatListFile(read.items, texts);
  const vamo::ListFileRead again = vamo::parseListFile(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), library());
  FUZZ_CHECK(!again.problem);
  FUZZ_CHECK(again.items == read.items);
  return 0;
}
