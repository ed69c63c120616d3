// Loading the stress library (28000 steps, no two equal) with the hashed distinct-step search
// and with the pairwise reference; both must give the same tables.
#include <benchmark/benchmark.h>

#include "format/program_library.h"
#include "format/stress_data.h"

namespace vamo {
namespace {

using Finder = void (*)(std::span<const LibraryStep>, std::vector<LibraryStep>&,
                        std::vector<DistinctStep>&);

const std::vector<uint8_t>& stressBytes() {
  static const std::vector<uint8_t> bytes = encodeProgramLibrary(stressLibrarySource());
  return bytes;
}

struct Tables {
  std::vector<LibraryStep> uniqueSteps;
  std::vector<DistinctStep> stepToUnique;
};

// The step table of the file decoded as the reader does it, then reduced by the given search.
Tables load(const std::vector<uint8_t>& bytes, Finder find) {
  const size_t programCount = bytes[6] | static_cast<size_t>(bytes[7]) << 8;
  const size_t start = kLibraryHeaderSize + kProgramRecordSize * programCount;
  std::vector<LibraryStep> steps;
  steps.reserve(kMaxLibrarySteps);
  for (size_t at = start; at + kLibraryStepSize <= bytes.size() && steps.size() < kMaxLibrarySteps;
       at += kLibraryStepSize) {
    if (bytes[at] == 0xFF && bytes[at + 1] == 0xFF) break;
    steps.push_back(decodeLibraryStep(bytes.data() + at));
  }
  Tables tables;
  find(steps, tables.uniqueSteps, tables.stepToUnique);
  return tables;
}

bool sameTables(const Tables& a, const Tables& b) {
  if (a.stepToUnique != b.stepToUnique || a.uniqueSteps.size() != b.uniqueSteps.size())
    return false;
  for (size_t i = 0; i < a.uniqueSteps.size(); ++i)
    if (!a.uniqueSteps[i].sameStep(b.uniqueSteps[i]) ||
        a.uniqueSteps[i].pad != b.uniqueSteps[i].pad)
      return false;
  return true;
}

// Checked once, before the first figure is taken.
bool tablesAgree() {
  static const bool agree = [] {
    const Tables hashed = load(stressBytes(), findDistinctSteps);
    const Tables pairwise = load(stressBytes(), findDistinctStepsPairwise);
    const ProgramLibrary reader = parseProgramLibrary(stressBytes());
    return sameTables(hashed, pairwise) &&
           hashed.uniqueSteps.size() == static_cast<size_t>(kMaxLibrarySteps) &&
           reader.stepToUnique == hashed.stepToUnique;
  }();
  return agree;
}

void run(benchmark::State& state, Finder find) {
  if (!tablesAgree()) {
    state.SkipWithError("the hashed and the pairwise search give different tables");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(load(stressBytes(), find));
}

void BM_LoadLibrary_Hashed(benchmark::State& state) {
  run(state, findDistinctSteps);
}
void BM_LoadLibrary_Pairwise(benchmark::State& state) {
  run(state, findDistinctStepsPairwise);
}

// The whole reader as the program calls it at start-up.
void BM_ParseProgramLibrary(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseProgramLibrary(stressBytes()));
}

BENCHMARK(BM_LoadLibrary_Hashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibrary_Pairwise)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseProgramLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vamo
