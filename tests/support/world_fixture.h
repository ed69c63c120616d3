#pragma once
// In-memory tables for the composition tests, made from the small file images of data_files.h.
#include <cstdint>
#include <string>
#include <vector>

#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "support/data_files.h"

namespace vamo::test {

ProgramLibrary libraryOf(const std::vector<int32_t>& seconds);
ProtocolTable protocolsOf(const std::vector<ProtocolSpec>& protocols);

// Appends a program name as section T does: the later of two equal numbers is indexed.
void nameProgram(LanguageTexts& texts, int32_t number, std::u16string name);

}  // namespace vamo::test
