#include "format/program_library.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/file_bytes.h"

namespace vamo {
namespace {

// Hashes exactly the fields the comparison looks at (not the pad byte).
uint64_t hashStep(const LibraryStep& s) {
  uint64_t params = 0;
  std::memcpy(&params, s.params.data(), 8);
  const uint64_t rest = s.params[8] | static_cast<uint64_t>(static_cast<uint16_t>(s.seconds)) << 8;
  const uint64_t range = static_cast<uint32_t>(s.frequency) |
                         static_cast<uint64_t>(static_cast<uint32_t>(s.span)) << 32;
  uint64_t h = params * 0x9E3779B97F4A7C15ull;
  h ^= (rest + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ (h >> 31)) + range * 0x165667B19E3779F9ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

}  // namespace

LibraryStep decodeLibraryStep(const uint8_t* bytes) {
  LibraryStep s;
  s.seconds = static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
  std::memcpy(s.params.data(), bytes + 2, s.params.size());
  s.pad = bytes[11];
  s.frequency = readInt32Le(bytes + 12);
  s.span = readInt32Le(bytes + 16);
  return s;
}

void findDistinctSteps(std::span<const LibraryStep> steps, std::vector<LibraryStep>& uniqueSteps,
                       std::vector<int32_t>& stepToUnique) {
  uniqueSteps.clear();
  uniqueSteps.reserve(steps.size());
  stepToUnique.assign(steps.size(), 0);
  // Open addressing over a table at most half full: each slot holds a distinct step's number.
  size_t capacity = 16;
  while (capacity < 2 * steps.size()) capacity <<= 1;
  std::vector<int32_t> slots(capacity, -1);
  const size_t mask = capacity - 1;
  for (size_t k = 0; k < steps.size(); ++k) {
    size_t i = hashStep(steps[k]) & mask;
    while (slots[i] >= 0 && !uniqueSteps[static_cast<size_t>(slots[i])].sameStep(steps[k]))
      i = (i + 1) & mask;
    if (slots[i] < 0) {
      slots[i] = static_cast<int32_t>(uniqueSteps.size());
      uniqueSteps.push_back(steps[k]);
    }
    stepToUnique[k] = slots[i];
  }
}

void findDistinctStepsPairwise(std::span<const LibraryStep> steps,
                               std::vector<LibraryStep>& uniqueSteps,
                               std::vector<int32_t>& stepToUnique) {
  const size_t n = steps.size();
  stepToUnique.resize(n);
  std::vector<bool> first(n, true);
  for (size_t k = 0; k < n; ++k) stepToUnique[k] = static_cast<int32_t>(k);
  for (size_t j = 0; j < n; ++j) {
    if (!first[j]) continue;
    for (size_t k = j + 1; k < n; ++k) {
      if (first[k] && steps[j].sameStep(steps[k])) {
        stepToUnique[k] = static_cast<int32_t>(j);
        first[k] = false;
      }
    }
  }
  // Renumber: the still-marked steps in ascending order become 0, 1, 2, ...
  uniqueSteps.clear();
  std::vector<int32_t> numberOf(n, -1);
  for (size_t k = 0; k < n; ++k) {
    if (first[k]) {
      numberOf[k] = static_cast<int32_t>(uniqueSteps.size());
      uniqueSteps.push_back(steps[k]);
    }
  }
  for (size_t k = 0; k < n; ++k) stepToUnique[k] = numberOf[static_cast<size_t>(stepToUnique[k])];
}

LibraryHeader readLibraryHeader(std::span<const uint8_t> bytes) {
  uint8_t header[kLibraryHeaderSize] = {};
  const size_t got = std::min(bytes.size(), static_cast<size_t>(kLibraryHeaderSize));
  if (got > 0) std::memcpy(header, bytes.data(), got);
  LibraryHeader h;
  h.programCount = header[kLibraryProgramCountAt] | (header[kLibraryProgramCountAt + 1] << 8);
  h.complete = got == static_cast<size_t>(kLibraryHeaderSize);
  return h;
}

ProgramLibrary parseProgramLibrary(std::span<const uint8_t> bytes) {
  ProgramLibrary lib;
  size_t pos = 0;
  auto take = [&](size_t want) {
    size_t got = std::min(want, bytes.size() - pos);
    size_t at = pos;
    pos += got;
    return std::pair<size_t, size_t>{at, got};
  };

  // Header: missing bytes read as 0.
  take(kLibraryHeaderSize);
  lib.programCount = readLibraryHeader(bytes).programCount;

  // Program records: missing bytes at the end read as 0.
  std::vector<uint8_t> records(static_cast<size_t>(lib.programCount) * kProgramRecordSize, 0);
  auto [rAt, rGot] = take(records.size());
  if (rGot) std::memcpy(records.data(), bytes.data() + rAt, rGot);

  // Step table: at most 28000 whole steps; a trailing piece shorter than a step is no step.
  auto [sAt, sGot] = take(static_cast<size_t>(kMaxLibrarySteps) * kLibraryStepSize);
  const size_t wholeSteps = sGot / kLibraryStepSize;
  std::vector<LibraryStep> raw;
  raw.reserve(wholeSteps);
  for (size_t k = 0; k < wholeSteps; ++k) {
    const uint8_t* p = bytes.data() + sAt + k * kLibraryStepSize;
    if (p[0] == 0xFF && p[1] == 0xFF) break;  // end marker
    raw.push_back(decodeLibraryStep(p));
  }
  lib.totalSteps = static_cast<int>(raw.size());

  lib.programs.assign(static_cast<size_t>(lib.programCount) + 1, ProgramEntry{});
  for (int i = 0; i < lib.programCount; ++i) {
    const uint8_t* p = records.data() + static_cast<size_t>(i) * kProgramRecordSize;
    lib.programs[static_cast<size_t>(i)].firstStep = readInt32Le(p) / kLibraryStepSize;
    lib.programs[static_cast<size_t>(i)].seconds = readInt32Le(p + 4);
  }
  lib.programs[static_cast<size_t>(lib.programCount)].firstStep = lib.totalSteps;
  for (int i = 0; i < lib.programCount; ++i) {
    auto& e = lib.programs[static_cast<size_t>(i)];
    // Widened: offsets near the int32 limits must not overflow the difference.
    int64_t count =
        static_cast<int64_t>(lib.programs[static_cast<size_t>(i) + 1].firstStep) - e.firstStep;
    e.stepCount = static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
  }

  findDistinctSteps(raw, lib.uniqueSteps, lib.stepToUnique);
  return lib;
}

std::optional<ProgramLibrary> loadProgramLibrary(const std::filesystem::path& path) {
  // Header and records (at most 65535 of them) plus the whole step table.
  constexpr size_t kMaxBytes = kLibraryHeaderSize + 65535u * kProgramRecordSize +
                               static_cast<size_t>(kMaxLibrarySteps) * kLibraryStepSize;
  auto bytes = readFileBytes(path, kMaxBytes);
  if (!bytes) return std::nullopt;
  return parseProgramLibrary(*bytes);
}

}  // namespace vamo
