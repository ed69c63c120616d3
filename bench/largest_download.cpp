/*
 * Deals the stress steps out to the programs in rotation, then encodes and parses the result, so
 * callers get a library that has been through the file format.
 */
#include "largest_download.h"

#include <cstddef>

#include "format/library_writer.h"
#include "format/stress_data.h"

namespace vamo {

ProgramLibrary largestLibrary() {
  const LibrarySource stress = stressLibrarySource();
  LibrarySource source;
  source.steps.assign(stress.steps.begin(), stress.steps.begin() + kDistinct);
  int next = 0;
  for (int p = 0; p < kItems; ++p) {
    LibrarySourceProgram& program = source.programs.emplace_back();
    // 1024 / 20 leaves 4 over, so programs 0 to 3 get 52 steps and the others 51.
    const int count = kIndexEntries / kItems + (p < kIndexEntries % kItems ? 1 : 0);
    for (int s = 0; s < count; ++s) {
      const int step = next++ % kDistinct;
      program.steps.push_back(step);
      program.seconds += source.steps[static_cast<std::size_t>(step)].seconds;
    }
  }
  return parseProgramLibrary(encodeProgramLibrary(source));
}

}  // namespace vamo
