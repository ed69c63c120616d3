#include "format/program_library.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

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
                       std::vector<DistinctStep>& stepToUnique) {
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
    stepToUnique[k] = static_cast<DistinctStep>(slots[i]);
  }
}

void findDistinctStepsPairwise(std::span<const LibraryStep> steps,
                               std::vector<LibraryStep>& uniqueSteps,
                               std::vector<DistinctStep>& stepToUnique) {
  const size_t n = steps.size();
  stepToUnique.resize(n);
  std::vector<bool> first(n, true);
  for (size_t k = 0; k < n; ++k) stepToUnique[k] = static_cast<DistinctStep>(k);
  for (size_t j = 0; j < n; ++j) {
    if (!first[j]) continue;
    for (size_t k = j + 1; k < n; ++k) {
      if (first[k] && steps[j].sameStep(steps[k])) {
        stepToUnique[k] = static_cast<DistinctStep>(j);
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
  for (size_t k = 0; k < n; ++k) {
    stepToUnique[k] = static_cast<DistinctStep>(numberOf[stepToUnique[k]]);
  }
}

namespace {

// Where the reader takes its bytes from: the file itself, a piece at a time, or bytes in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into out; fewer only at the end.
  virtual size_t read(uint8_t* out, size_t n) = 0;
};

class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t read(uint8_t* out, size_t n) override {
    const size_t got = std::min(n, bytes_.size() - pos_);
    if (got > 0) std::memcpy(out, bytes_.data() + pos_, got);
    pos_ += got;
    return got;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

class FileSource final : public ByteSource {
 public:
  // Unbuffered: each piece is one read straight into the caller's buffer, where the stream's own
  // buffer would split it in two reads and a copy.
  explicit FileSource(std::FILE* in) : in_(in) { std::setvbuf(in_, nullptr, _IONBF, 0); }
  size_t read(uint8_t* out, size_t n) override {
    if (ended_) return 0;
    const size_t got = std::fread(out, 1, n, in_);
    ended_ = got < n;  // the end, or a read error: nothing more is read
    return got;
  }

 private:
  std::FILE* in_;
  bool ended_ = false;
};

// The distinct-step search of findDistinctSteps, fed one step at a time, so that the raw step
// table is never held: open addressing over a table at most half full whose slots hold a
// distinct step's number (below 28000, so 16 bits do).
class DistinctSteps {
 public:
  DistinctSteps(std::vector<LibraryStep>& unique, size_t expected) : unique_(unique) {
    size_t capacity = 16;
    while (capacity < 2 * expected) capacity <<= 1;
    slots_.assign(capacity, kEmpty);
  }

  DistinctStep add(const LibraryStep& step) {
    if (2 * (unique_.size() + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    size_t i = hashStep(step) & mask;
    while (slots_[i] != kEmpty && !unique_[slots_[i]].sameStep(step)) i = (i + 1) & mask;
    if (slots_[i] == kEmpty) {
      slots_[i] = static_cast<DistinctStep>(unique_.size());
      unique_.push_back(step);
    }
    return slots_[i];
  }

 private:
  static constexpr DistinctStep kEmpty = 0xFFFF;
  static_assert(kMaxLibrarySteps < kEmpty);

  // Only when there are more steps than expected.
  void grow() {
    std::vector<DistinctStep> slots(2 * slots_.size(), kEmpty);
    const size_t mask = slots.size() - 1;
    for (size_t k = 0; k < unique_.size(); ++k) {
      size_t i = hashStep(unique_[k]) & mask;
      while (slots[i] != kEmpty) i = (i + 1) & mask;
      slots[i] = static_cast<DistinctStep>(k);
    }
    slots_.swap(slots);
  }

  std::vector<LibraryStep>& unique_;
  std::vector<DistinctStep> slots_;
};

}  // namespace

LibraryHeader readLibraryHeader(std::span<const uint8_t> bytes) {
  uint8_t header[kLibraryHeaderSize] = {};
  const size_t got = std::min(bytes.size(), static_cast<size_t>(kLibraryHeaderSize));
  if (got > 0) std::memcpy(header, bytes.data(), got);
  LibraryHeader h;
  h.programCount = header[kLibraryProgramCountAt] | (header[kLibraryProgramCountAt + 1] << 8);
  h.complete = got == static_cast<size_t>(kLibraryHeaderSize);
  return h;
}

namespace {

// Reads a piece of the source; what the source lacks reads as 0.
size_t readPadded(ByteSource& in, uint8_t* out, size_t n) {
  const size_t got = in.read(out, n);
  if (got < n) std::memset(out + got, 0, n - got);
  return got;
}

// sizeHint: at most how many bytes the source holds, to size the tables once. Flattened: the
// per-step work (decoding, hashing, appending) is inlined into the loop instead of three calls
// a step.
[[gnu::flatten]] ProgramLibrary parseLibrary(ByteSource& in, size_t sizeHint) {
  ProgramLibrary lib;
  // Header: missing bytes read as 0.
  uint8_t header[kLibraryHeaderSize];
  bool more = readPadded(in, header, kLibraryHeaderSize) == kLibraryHeaderSize;
  lib.programCount = readLibraryHeader(header).programCount;

  // A piece of the file at a time: a whole number of program records and of steps.
  constexpr size_t kPiece = size_t{kLibraryStepSize} * kProgramRecordSize * 100;
  uint8_t piece[kPiece];

  // Program records: missing bytes at the end read as 0.
  lib.programs.assign(static_cast<size_t>(lib.programCount) + 1, ProgramEntry{});
  const size_t recordBytes = static_cast<size_t>(lib.programCount) * kProgramRecordSize;
  for (size_t done = 0; done < recordBytes && more; done += kPiece) {
    const size_t want = std::min(kPiece, recordBytes - done);
    more = readPadded(in, piece, want) == want;
    for (size_t at = 0; at < want; at += kProgramRecordSize) {
      ProgramEntry& e = lib.programs[(done + at) / kProgramRecordSize];
      e.firstStep = readInt32Le(piece + at) / kLibraryStepSize;
      e.seconds = readInt32Le(piece + at + 4);
    }
  }

  // Step table: at most 28000 whole steps; a trailing piece shorter than a step is no step.
  const size_t before = std::min(sizeHint, kLibraryHeaderSize + recordBytes);
  const size_t expected =
      std::min<size_t>(kMaxLibrarySteps, (sizeHint - before) / kLibraryStepSize);
  lib.uniqueSteps.reserve(expected);
  lib.stepToUnique.reserve(expected);
  DistinctSteps distinct(lib.uniqueSteps, expected);
  bool ended = !more;
  while (!ended && lib.stepToUnique.size() < static_cast<size_t>(kMaxLibrarySteps)) {
    const size_t want =
        std::min(kPiece, (static_cast<size_t>(kMaxLibrarySteps) - lib.stepToUnique.size()) *
                             kLibraryStepSize);
    const size_t got = in.read(piece, want);
    ended = got < want;
    for (size_t at = 0; at + kLibraryStepSize <= got; at += kLibraryStepSize) {
      const uint8_t* p = piece + at;
      if (p[0] == 0xFF && p[1] == 0xFF) {  // end marker
        ended = true;
        break;
      }
      lib.stepToUnique.push_back(distinct.add(decodeLibraryStep(p)));
    }
  }
  lib.totalSteps = static_cast<int>(lib.stepToUnique.size());

  lib.programs[static_cast<size_t>(lib.programCount)].firstStep = lib.totalSteps;
  for (int i = 0; i < lib.programCount; ++i) {
    auto& e = lib.programs[static_cast<size_t>(i)];
    // Widened: offsets near the int32 limits must not overflow the difference.
    int64_t count =
        static_cast<int64_t>(lib.programs[static_cast<size_t>(i) + 1].firstStep) - e.firstStep;
    e.stepCount = static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
  }
  return lib;
}

}  // namespace

ProgramLibrary parseProgramLibrary(std::span<const uint8_t> bytes) {
  SpanSource in(bytes);
  return parseLibrary(in, bytes.size());
}

std::optional<ProgramLibrary> loadProgramLibrary(const std::filesystem::path& path) {
  // Read a piece at a time straight into the tables: the file itself is never held whole.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  const InputFile in = openInputFile(path);
  if (!in) return std::nullopt;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // Without a size, the tables are sized for the largest library.
  constexpr size_t kLargest = kLibraryHeaderSize + 65535u * kProgramRecordSize +
                              static_cast<size_t>(kMaxLibrarySteps) * kLibraryStepSize;
  FileSource source(in.get());
  return parseLibrary(source,
                      ec ? kLargest : static_cast<size_t>(std::min<uintmax_t>(size, kLargest)));
}

}  // namespace vamo
