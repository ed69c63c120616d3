#pragma once
// In-memory tables for the composition tests, made from the small file images of data_files.h.
#include <string>
#include <vector>

#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "support/data_files.h"

namespace vamo::test {

inline ProgramLibrary libraryOf(const std::vector<int32_t>& seconds) {
  return parseProgramLibrary(libraryBytes(seconds));
}

inline ProtocolTable protocolsOf(const std::vector<ProtocolSpec>& protocols) {
  return parseProtocolFile(protocolBytes(protocols)).table;
}

// Appends a program name as section T does: the later of two equal numbers is indexed.
inline void nameProgram(LanguageTexts& texts, int32_t number, std::u16string name) {
  texts.programNames.push_back({number, std::move(name)});
  if (number >= 1 && number <= kMaxProgramNumber) {
    texts.nameIndexByNumber[static_cast<size_t>(number - 1)] = texts.programNameCount() - 1;
  }
}

}  // namespace vamo::test
