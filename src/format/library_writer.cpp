/*
 * Turns distinct steps, and programs that refer to them by number, into flat library bytes where
 * each program's steps are written out in full, and folds such bytes back. validateLibrarySource
 * has to pass before encodeProgramLibrary runs, since that uses the step numbers as indexes
 * unchecked. decodeLibrarySource checks the header, the step table and the program offsets in that
 * order before it fills the source, so a refused file leaves it empty. Numbers are stored low byte
 * first.
 */
#include "format/library_writer.h"

#include <cstring>
#include <map>

namespace vamo {

namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

std::string at(const char* what, size_t index) {
  return std::string(what) + "[" + std::to_string(index) + "]";
}

}  // namespace

std::optional<std::string> validateLibrarySource(const LibrarySource& source) {
  if (source.programs.size() > 0xFFFF) return "programs: at most 65535 programs fit the header";
  for (size_t i = 0; i < source.steps.size(); ++i) {
    // -1 would end the step table in the file; other negative lengths mean nothing.
    if (source.steps[i].seconds < 0) return at("steps", i) + ".seconds: must be 0 to 32767";
  }
  // Counts uses, not distinct steps: one step used by three programs takes three places in the
  // file.
  size_t total = 0;
  for (size_t p = 0; p < source.programs.size(); ++p) {
    const auto& steps = source.programs[p].steps;
    for (size_t k = 0; k < steps.size(); ++k) {
      if (steps[k] < 0 || static_cast<size_t>(steps[k]) >= source.steps.size()) {
        return at("programs", p) + at(".steps", k) + ": " + std::to_string(steps[k]) +
               " is not a step (there are " + std::to_string(source.steps.size()) + ")";
      }
    }
    total += steps.size();
  }
  if (total > static_cast<size_t>(kMaxLibrarySteps)) {
    return "programs: " + std::to_string(total) + " steps in all, the file holds at most " +
           std::to_string(kMaxLibrarySteps);
  }
  return std::nullopt;
}

void encodeLibraryStep(const LibraryStep& step, uint8_t* bytes) {
  put16(bytes, static_cast<uint16_t>(step.seconds));
  std::memcpy(bytes + 2, step.params.data(), step.params.size());
  bytes[11] = step.pad;
  put32(bytes + 12, static_cast<uint32_t>(step.frequency));
  put32(bytes + 16, static_cast<uint32_t>(step.span));
}

std::vector<uint8_t> encodeProgramLibrary(const LibrarySource& source) {
  size_t total = 0;
  for (const auto& program : source.programs) total += program.steps.size();
  const size_t programCount = source.programs.size();
  // A full table gets no marker and ends with the file; decodeLibrarySource accepts both forms.
  const bool marker = total < static_cast<size_t>(kMaxLibrarySteps);
  std::vector<uint8_t> bytes(kLibraryHeaderSize + kProgramRecordSize * programCount +
                             kLibraryStepSize * (total + (marker ? 1 : 0)));
  put16(bytes.data() + kLibraryProgramCountAt, static_cast<uint16_t>(programCount));
  uint8_t* record = bytes.data() + kLibraryHeaderSize;
  uint8_t* step = record + kProgramRecordSize * programCount;
  size_t index = 0;
  for (const auto& program : source.programs) {
    // The offset is in bytes from the start of the step table. Programs with 2, 0 and 3 steps get
    // 0, 40 and 40, so an empty program shares its offset with the next one.
    put32(record, static_cast<uint32_t>(index * kLibraryStepSize));
    put32(record + 4, static_cast<uint32_t>(program.seconds));
    record += kProgramRecordSize;
    for (int32_t s : program.steps) {
      encodeLibraryStep(source.steps[static_cast<size_t>(s)], step);
      step += kLibraryStepSize;
      ++index;
    }
  }
  // The other 18 bytes of the marker's place stay zero from the vector's construction.
  if (marker) put16(step, 0xFFFF);
  return bytes;
}

std::optional<std::string> decodeLibrarySource(std::span<const uint8_t> bytes,
                                               LibrarySource& source) {
  source = {};
  const size_t size = bytes.size();
  const LibraryHeader header = readLibraryHeader(bytes);
  if (!header.complete)
    return "header: the file ends at byte " + std::to_string(size) + ", inside the 16-byte header";
  const size_t programCount = static_cast<size_t>(header.programCount);
  const size_t tableStart = header.stepTableAt();
  // Past this check the program records can be read below without further bounds tests.
  if (size < tableStart) {
    return "programs: the file ends at byte " + std::to_string(size) + ", inside the records of " +
           std::to_string(programCount) + " programs";
  }

  std::vector<LibraryStep> raw;
  bool ended = false;
  size_t offset = tableStart;
  while (offset + kLibraryStepSize <= size) {
    if (bytes[offset] == 0xFF && bytes[offset + 1] == 0xFF) {
      ended = true;
      break;
    }
    // The marker is looked for first, so a full table followed by a marker still passes.
    if (raw.size() == static_cast<size_t>(kMaxLibrarySteps))
      return "step table: more than " + std::to_string(kMaxLibrarySteps) + " steps";
    raw.push_back(decodeLibraryStep(bytes.data() + offset));
    offset += kLibraryStepSize;
  }
  if (!ended && offset != size)
    return "step table: the file ends inside step " + std::to_string(raw.size());

  // The extra last element is the table's end, so program p runs from first[p] up to first[p + 1]
  // for the last program too. Offsets 0, 40, 40 over 5 steps give 0, 2, 2, 5: runs of 2, 0 and 3
  // steps.
  std::vector<size_t> first(programCount + 1, raw.size());
  for (size_t p = 0; p < programCount; ++p) {
    const int32_t stepOffset = get32(bytes.data() + kLibraryHeaderSize + kProgramRecordSize * p);
    // An offset equal to the table's end is allowed: programs without steps at the end of the list
    // have it.
    if (stepOffset < 0 || stepOffset % kLibraryStepSize != 0 ||
        static_cast<size_t>(stepOffset / kLibraryStepSize) > raw.size()) {
      return at("programs", p) + ".stepOffset: " + std::to_string(stepOffset) +
             " is not the start of a step of the table";
    }
    first[p] = static_cast<size_t>(stepOffset / kLibraryStepSize);
    // Because the runs start at 0 and don't go back, they cover each step of the table exactly
    // once.
    if ((p == 0 && first[p] != 0) || (p > 0 && first[p] < first[p - 1]))
      return at("programs", p) + ".stepOffset: the programs' steps don't follow one another";
  }
  if (programCount == 0 && !raw.empty()) return "step table: steps that no program uses";

  // One source step for each run of 20 equal bytes, in the order of first use.
  std::map<std::array<uint8_t, kLibraryStepSize>, int32_t> known;
  source.programs.resize(programCount);
  for (size_t p = 0; p < programCount; ++p) {
    auto& program = source.programs[p];
    program.seconds = get32(bytes.data() + kLibraryHeaderSize + kProgramRecordSize * p + 4);
    for (size_t k = first[p]; k < first[p + 1]; ++k) {
      std::array<uint8_t, kLibraryStepSize> key;
      std::memcpy(key.data(), bytes.data() + tableStart + kLibraryStepSize * k, key.size());
      // The size is taken before the push_back below, so it is the place the new step will get. A
      // program whose table steps are A, B, A gives the source steps A, B and the numbers 0, 1, 0.
      auto [it, added] = known.try_emplace(key, static_cast<int32_t>(source.steps.size()));
      if (added) source.steps.push_back(raw[k]);
      program.steps.push_back(it->second);
    }
  }
  return std::nullopt;
}

}  // namespace vamo
