#pragma once
// Writes the program library file "vamo.mcb" from a source that lists each distinct step once and
// the programs as runs of step numbers; reads a library file back into that form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/program_library.h"

namespace vamo {

struct LibrarySourceProgram {
  int32_t seconds = 0;         // the program record's total time
  std::vector<int32_t> steps;  // places in LibrarySource::steps, in run order
};

struct LibrarySource {
  std::vector<LibraryStep> steps;              // every step the programs use, each once
  std::vector<LibrarySourceProgram> programs;  // program n at n - 1
};

// The problem with the first field that the file can't hold ("programs[3].steps[1]: ..."), or
// nullopt when the source can be written.
std::optional<std::string> validateLibrarySource(const LibrarySource& source);

// Header, program records and step table, and the end marker when the table is not full. The
// source must be valid.
std::vector<uint8_t> encodeProgramLibrary(const LibrarySource& source);

// Encodes one 20-byte step.
void encodeLibraryStep(const LibraryStep& step, uint8_t* bytes);

// The source that encodes to the same bytes as a file that this writer wrote: steps equal in all
// 20 bytes become one source step. The problem when the file can't be put in that form (cut
// short, program records out of order).
std::optional<std::string> decodeLibrarySource(std::span<const uint8_t> bytes,
                                               LibrarySource& source);

}  // namespace vamo
