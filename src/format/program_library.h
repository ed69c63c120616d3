#pragma once
// The program library file "vamo.mcb": header, program records, step table. Loading reduces the
// steps to a table of distinct steps and a map from each step to its distinct step.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace vamo {

inline constexpr int kMaxLibrarySteps = 28000;
inline constexpr int kLibraryHeaderSize = 16;
inline constexpr int kProgramRecordSize = 8;
inline constexpr int kLibraryStepSize = 20;
inline constexpr const char* kLibraryFileName = "vamo.mcb";
inline constexpr int kLibraryProgramCountAt = 6;  // the header's one field, 16 bits

// A distinct step's number: below 28000, so 16 bits hold it (and the map of a full library
// takes 56 KB instead of 112).
using DistinctStep = uint16_t;
static_assert(kMaxLibrarySteps <= 0x10000);

// The header as every reader of the file takes it (the loader, the source decoder, check): the
// number of program records that follow it. A file shorter than the header reads its missing
// bytes as 0, and is not complete.
struct LibraryHeader {
  int programCount = 0;
  bool complete = false;
  // Where the step table begins: after the header and the records.
  size_t stepTableAt() const {
    return kLibraryHeaderSize + static_cast<size_t>(kProgramRecordSize) * programCount;
  }
};
LibraryHeader readLibraryHeader(std::span<const uint8_t> bytes);

struct LibraryStep {
  int16_t seconds = 0;  // 0xFFFF (-1) ends the step table in the file
  std::array<uint8_t, 9> params{};
  uint8_t pad = 0;  // sent with the step, but not compared
  int32_t frequency = 0;
  int32_t span = 0;

  // Equal as the distinct-step search sees it: everything but the pad byte.
  bool sameStep(const LibraryStep& other) const {
    return seconds == other.seconds && frequency == other.frequency && span == other.span &&
           params == other.params;
  }
};

struct ProgramEntry {
  int32_t firstStep = 0;
  int32_t stepCount = 0;
  int32_t seconds = 0;
};

struct ProgramLibrary {
  int programCount = 0;
  // programCount + 1 entries: program n at n - 1, then the end entry whose firstStep is totalSteps.
  std::vector<ProgramEntry> programs{ProgramEntry{}};
  int totalSteps = 0;
  std::vector<LibraryStep> uniqueSteps;
  std::vector<DistinctStep> stepToUnique;  // totalSteps entries

  int uniqueStepCount() const { return static_cast<int>(uniqueSteps.size()); }
  // Step k of the file (its pad byte being that of the first equal step).
  const LibraryStep& step(int k) const {
    return uniqueSteps[static_cast<size_t>(stepToUnique[static_cast<size_t>(k)])];
  }
  // Program n's entry, or nullptr when n is not 1..programCount.
  const ProgramEntry* program(int n) const {
    return n >= 1 && n <= programCount ? &programs[static_cast<size_t>(n - 1)] : nullptr;
  }
};

// Decodes one 20-byte step.
LibraryStep decodeLibraryStep(const uint8_t* bytes);

// Reads the library from the file's bytes. A short file is read as far as it goes: missing
// program-record bytes read as 0, and a trailing piece of a step shorter than 20 bytes is no step.
ProgramLibrary parseProgramLibrary(std::span<const uint8_t> bytes);

// nullopt when the file can't be opened for reading.
std::optional<ProgramLibrary> loadProgramLibrary(const std::filesystem::path& path);

// The distinct steps of a raw step table, numbered in the order of their first occurrence,
// and the map from each step to its distinct step. Expected linear time (hashing).
void findDistinctSteps(std::span<const LibraryStep> steps, std::vector<LibraryStep>& uniqueSteps,
                       std::vector<DistinctStep>& stepToUnique);

// The same tables by the pairwise comparison of every step with every later one (quadratic);
// kept as the reference the hashed search is measured and checked against.
void findDistinctStepsPairwise(std::span<const LibraryStep> steps,
                               std::vector<LibraryStep>& uniqueSteps,
                               std::vector<DistinctStep>& stepToUnique);

}  // namespace vamo
