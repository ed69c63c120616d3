#include "format/program_library.h"

#include <gtest/gtest.h>

#include <random>

#include "support/bytes_builder.h"
#include "support/data_files.h"

namespace vamo {
namespace {

using test::Bytes;

struct StepSpec {
  int16_t seconds;
  uint8_t param0;
  int32_t frequency;
  int32_t span;
  uint8_t pad = 0;
};

Bytes& addStep(Bytes& b, const StepSpec& s) {
  b.u16(static_cast<uint16_t>(s.seconds))
      .u8(s.param0)
      .zeros(8)
      .u8(s.pad)
      .i32(s.frequency)
      .i32(s.span);
  return b;
}

// Header with programCount, then one record per program (step offset in bytes, seconds).
Bytes header(uint16_t programCount, const std::vector<std::pair<int32_t, int32_t>>& records) {
  Bytes b;
  b.zeros(6).u16(programCount).zeros(8);
  for (auto [offset, seconds] : records) b.i32(offset).i32(seconds);
  return b;
}

const StepSpec X{10, 1, 100, 0}, Y{20, 2, 200, 5}, Z{30, 3, 300, 7};

TEST(ProgramLibrary, ReadsProgramsAndDistinctSteps) {
  Bytes b = header(2, {{0, 300}, {3 * 20, 600}});
  for (const auto& s : {X, Y, X, Z, Y}) addStep(b, s);
  ProgramLibrary lib = parseProgramLibrary(b.data);

  ASSERT_EQ(lib.programCount, 2);
  EXPECT_EQ(lib.totalSteps, 5);
  ASSERT_EQ(lib.programs.size(), 3u);
  EXPECT_EQ(lib.programs[0].firstStep, 0);
  EXPECT_EQ(lib.programs[0].stepCount, 3);
  EXPECT_EQ(lib.programs[0].seconds, 300);
  // The last program runs to the end of the step table.
  EXPECT_EQ(lib.programs[1].firstStep, 3);
  EXPECT_EQ(lib.programs[1].stepCount, 2);
  EXPECT_EQ(lib.programs[2].firstStep, 5);

  ASSERT_EQ(lib.uniqueStepCount(), 3);
  EXPECT_EQ(lib.uniqueSteps[0].seconds, 10);
  EXPECT_EQ(lib.uniqueSteps[1].seconds, 20);
  EXPECT_EQ(lib.uniqueSteps[2].seconds, 30);
  EXPECT_EQ(lib.stepToUnique, (std::vector<DistinctStep>{0, 1, 0, 2, 1}));
  EXPECT_EQ(lib.step(3).frequency, 300);
}

TEST(ProgramLibrary, EndMarkerStopsTheStepTable) {
  Bytes b = header(1, {{0, 60}});
  for (const auto& s : {X, Y, Z}) addStep(b, s);
  addStep(b, {-1, 0, 0, 0});
  addStep(b, {40, 4, 400, 0});  // behind the marker: ignored
  ProgramLibrary lib = parseProgramLibrary(b.data);
  EXPECT_EQ(lib.totalSteps, 3);
  EXPECT_EQ(lib.programs[0].stepCount, 3);
}

TEST(ProgramLibrary, PadByteIsNotComparedAndTheFirstOneIsKept) {
  Bytes b = header(1, {{0, 60}});
  addStep(b, {10, 1, 100, 0, 0xAA});
  addStep(b, {10, 1, 100, 0, 0xBB});
  ProgramLibrary lib = parseProgramLibrary(b.data);
  ASSERT_EQ(lib.uniqueStepCount(), 1);
  EXPECT_EQ(lib.uniqueSteps[0].pad, 0xAA);
  EXPECT_EQ(lib.stepToUnique, (std::vector<DistinctStep>{0, 0}));
}

TEST(ProgramLibrary, ShortFilesReadAsFarAsTheyGo) {
  // Program records cut off: the missing bytes read as 0.
  Bytes cut = header(3, {{0, 300}});
  cut.i32(40);  // second record without its seconds; third record missing
  ProgramLibrary lib = parseProgramLibrary(cut.data);
  ASSERT_EQ(lib.programCount, 3);
  EXPECT_EQ(lib.totalSteps, 0);
  EXPECT_EQ(lib.programs[1].firstStep, 2);
  EXPECT_EQ(lib.programs[1].seconds, 0);
  EXPECT_EQ(lib.programs[2].firstStep, 0);
  // Step counts reaching past the table are kept as computed.
  EXPECT_EQ(lib.programs[1].stepCount, -2);

  // A trailing piece of a step shorter than 20 bytes is no step.
  Bytes piece = header(1, {{0, 60}});
  addStep(piece, X);
  piece.zeros(19);
  EXPECT_EQ(parseProgramLibrary(piece.data).totalSteps, 1);

  // Not even a header.
  ProgramLibrary empty = parseProgramLibrary(std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(empty.programCount, 0);
  ASSERT_EQ(empty.programs.size(), 1u);
  EXPECT_EQ(empty.programs[0].firstStep, 0);
}

TEST(ProgramLibrary, NoProgramsAndUnalignedOffsets) {
  Bytes none = header(0, {});
  addStep(none, X);
  ProgramLibrary lib = parseProgramLibrary(none.data);
  EXPECT_EQ(lib.totalSteps, 1);
  ASSERT_EQ(lib.programs.size(), 1u);
  EXPECT_EQ(lib.programs[0].firstStep, 1);

  Bytes odd = header(1, {{45, 60}});  // inside step 2: truncated to it
  for (const auto& s : {X, Y, Z}) addStep(odd, s);
  EXPECT_EQ(parseProgramLibrary(odd.data).programs[0].firstStep, 2);
}

TEST(ProgramLibrary, HashedSearchMatchesThePairwiseReference) {
  std::mt19937 rng(7);
  std::vector<LibraryStep> steps(3000);
  for (auto& s : steps) {
    // Few distinct values, so many steps repeat, some differing only in one param byte or pad.
    s.seconds = static_cast<int16_t>(rng() % 3);
    s.frequency = static_cast<int32_t>(rng() % 4);
    s.span = static_cast<int32_t>(rng() % 2);
    s.params[rng() % 9] = static_cast<uint8_t>(rng() % 2);
    s.pad = static_cast<uint8_t>(rng());
  }
  std::vector<LibraryStep> uHashed, uPairwise;
  std::vector<DistinctStep> mHashed, mPairwise;
  findDistinctSteps(steps, uHashed, mHashed);
  findDistinctStepsPairwise(steps, uPairwise, mPairwise);
  EXPECT_EQ(mHashed, mPairwise);
  ASSERT_EQ(uHashed.size(), uPairwise.size());
  for (size_t i = 0; i < uHashed.size(); ++i) {
    EXPECT_TRUE(uHashed[i].sameStep(uPairwise[i]));
    EXPECT_EQ(uHashed[i].pad, uPairwise[i].pad);
  }
}

// The reader takes the file a piece at a time, straight into the distinct-step search: from the
// file and from memory it gives the tables of the search over the whole raw step table, for
// libraries larger than one piece, with repeats, an end marker, more than 28000 steps, or cut
// short.
TEST(ProgramLibrary, ReadingThePiecesGivesTheTablesOfTheWholeTable) {
  std::mt19937 rng(11);
  struct Case {
    const char* name;
    size_t steps;
    bool endMarker;
    size_t cut;  // bytes taken off the end
  };
  const Case cases[] = {
      {"several pieces with repeats", 5000, false, 0},
      {"end marker", 2000, true, 0},
      {"more than the limit", static_cast<size_t>(kMaxLibrarySteps) + 50, false, 0},
      {"cut inside a step", 1500, false, 7},
  };
  for (const Case& c : cases) {
    Bytes b = header(2, {{0, 10}, {400, 20}});
    std::vector<LibraryStep> raw;
    for (size_t k = 0; k < c.steps; ++k) {
      const StepSpec spec{static_cast<int16_t>(rng() % 40), static_cast<uint8_t>(rng() % 3),
                          static_cast<int32_t>(rng() % 50), 0, static_cast<uint8_t>(rng())};
      addStep(b, spec);
    }
    if (c.endMarker) b.u16(0xFFFF).zeros(18 + 20 * 10);
    b.data.resize(b.data.size() - c.cut);
    const size_t stepsAt = 16 + 2 * 8;
    for (size_t at = stepsAt; at + 20 <= b.data.size() && raw.size() < kMaxLibrarySteps; at += 20) {
      if (b.data[at] == 0xFF && b.data[at + 1] == 0xFF) break;
      raw.push_back(decodeLibraryStep(b.data.data() + at));
    }
    std::vector<LibraryStep> unique;
    std::vector<DistinctStep> map;
    findDistinctSteps(raw, unique, map);

    test::TempDir dir;
    test::writeFile(dir.path() / "vamo.mcb", b.data);
    const auto fromFile = loadProgramLibrary(dir.path() / "vamo.mcb");
    ASSERT_TRUE(fromFile) << c.name;
    for (const ProgramLibrary& lib : {*fromFile, parseProgramLibrary(b.data)}) {
      EXPECT_EQ(lib.totalSteps, static_cast<int>(raw.size())) << c.name;
      EXPECT_EQ(lib.stepToUnique, map) << c.name;
      ASSERT_EQ(lib.uniqueSteps.size(), unique.size()) << c.name;
      for (size_t i = 0; i < unique.size(); ++i) {
        EXPECT_TRUE(lib.uniqueSteps[i].sameStep(unique[i])) << c.name;
        EXPECT_EQ(lib.uniqueSteps[i].pad, unique[i].pad) << c.name;
      }
      ASSERT_EQ(lib.programCount, 2);
      EXPECT_EQ(lib.programs[1].firstStep, 20);
      EXPECT_EQ(lib.programs[1].seconds, 20);
      EXPECT_EQ(lib.programs[2].firstStep, lib.totalSteps);
    }
  }
}

TEST(ProgramLibrary, MissingFileIsReported) {
  EXPECT_FALSE(loadProgramLibrary("/nonexistent/vamo.mcb").has_value());
}

}  // namespace
}  // namespace vamo
