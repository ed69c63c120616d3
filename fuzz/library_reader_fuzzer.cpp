// The program library reader on any bytes: its tables stay consistent, the hashed distinct-step
// search agrees with the pairwise one, and a file the writer can express reads back the same.
#include <cstddef>
#include <cstdint>

#include "format/library_writer.h"
#include "format/program_library.h"
#include "reader_fuzz_check.h"

namespace {

// Indexes b's programs by a's size, so both libraries must hold programCount + 1 entries, as the
// reader's tables do.
bool sameTables(const vamo::ProgramLibrary& a, const vamo::ProgramLibrary& b) {
  if (a.programCount != b.programCount || a.totalSteps != b.totalSteps ||
      a.stepToUnique != b.stepToUnique || a.uniqueSteps.size() != b.uniqueSteps.size())
    return false;
  // The pad is compared besides sameStep, so a round trip that changes only the pad still fails.
  for (size_t i = 0; i < a.uniqueSteps.size(); ++i)
    if (!a.uniqueSteps[i].sameStep(b.uniqueSteps[i]) ||
        a.uniqueSteps[i].pad != b.uniqueSteps[i].pad)
      return false;
  // The last entry only marks the end: its firstStep must match, its stepCount and seconds are not
  // compared.
  for (size_t i = 0; i < a.programs.size(); ++i)
    if (a.programs[i].firstStep != b.programs[i].firstStep ||
        (i + 1 < a.programs.size() && (a.programs[i].stepCount != b.programs[i].stepCount ||
                                       a.programs[i].seconds != b.programs[i].seconds)))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const vamo::ProgramLibrary lib = vamo::parseProgramLibrary(bytes);
  FUZZ_CHECK(lib.programCount >= 0 && lib.programCount <= 0xFFFF);
  // Even with no programs the end entry is there, which keeps back() below valid.
  FUZZ_CHECK(lib.programs.size() == static_cast<size_t>(lib.programCount) + 1);
  FUZZ_CHECK(lib.programs.back().firstStep == lib.totalSteps);
  FUZZ_CHECK(lib.totalSteps >= 0 && lib.totalSteps <= vamo::kMaxLibrarySteps);
  FUZZ_CHECK(lib.stepToUnique.size() == static_cast<size_t>(lib.totalSteps));
  // Distinct steps are numbered in the order of their first occurrence.
  int32_t next = 0;
  // The map 0, 1, 0, 2 passes and leaves next at 3; 0, 2 fails because 2 is above next, then 1.
  for (int32_t u : lib.stepToUnique) {
    FUZZ_CHECK(u >= 0 && u <= next && u < lib.uniqueStepCount());
    if (u == next) ++next;
  }
  // A distinct step that no step maps to would leave next short of the count.
  FUZZ_CHECK(next == lib.uniqueStepCount());

  // Pairwise work can grow with the square of the step count, so larger libraries skip this
  // comparison.
  if (lib.totalSteps <= 2000) {
    std::vector<vamo::LibraryStep> raw;
    for (int k = 0; k < lib.totalSteps; ++k) raw.push_back(lib.step(k));
    std::vector<vamo::LibraryStep> unique;
    std::vector<vamo::DistinctStep> map;
    vamo::findDistinctStepsPairwise(raw, unique, map);
    FUZZ_CHECK(map == lib.stepToUnique);
  }

  vamo::LibrarySource source;
  // Decoding fills source, so it must come first; if it fails, validation is skipped.
  if (!vamo::decodeLibrarySource(bytes, source) && !vamo::validateLibrarySource(source)) {
    FUZZ_CHECK(sameTables(vamo::parseProgramLibrary(vamo::encodeProgramLibrary(source)), lib));
  }
  return 0;
}
