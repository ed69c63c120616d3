/*
 * Runs in-memory file images through the parsers, so the tables tests use follow the parsers' own
 * rules.
 */
#include "support/world_fixture.h"

#include <utility>

namespace vamo::test {

ProgramLibrary libraryOf(const std::vector<int32_t>& seconds) {
  return parseProgramLibrary(libraryBytes(seconds));
}

ProtocolTable protocolsOf(const std::vector<ProtocolSpec>& protocols) {
  return parseProtocolFile(protocolBytes(protocols)).table;
}

void nameProgram(LanguageTexts& texts, int32_t number, std::u16string name) {
  texts.programNames.push_back({number, std::move(name)});
  // A number outside the range is still appended but gets no index entry; number 1 uses slot 0.
  if (number >= 1 && number <= kMaxProgramNumber) {
    texts.nameIndexByNumber[static_cast<size_t>(number - 1)] = texts.programNameCount() - 1;
  }
}

}  // namespace vamo::test
