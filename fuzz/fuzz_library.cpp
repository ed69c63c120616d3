#include "fuzz_library.h"

#include <vector>

namespace vamo::fuzz {
namespace {

LibraryStep distinctStep(int i) {
  LibraryStep s;
  s.seconds = static_cast<int16_t>(10 + i % 50);
  for (size_t k = 0; k < s.params.size(); ++k) s.params[k] = static_cast<uint8_t>(i * 7 + k);
  s.pad = static_cast<uint8_t>(i);
  s.frequency = 100 + i * 37;
  s.span = i % 3 == 0 ? 20 : 0;
  return s;
}

ProgramLibrary build() {
  std::vector<LibraryStep> steps;
  ProgramLibrary lib;
  lib.programs.clear();
  int next = 0;  // the next distinct step
  auto program = [&](std::vector<int> uses) {
    ProgramEntry e;
    e.firstStep = static_cast<int32_t>(steps.size());
    e.stepCount = static_cast<int32_t>(uses.size());
    for (int u : uses) {
      steps.push_back(distinctStep(u));
      e.seconds += steps.back().seconds;
    }
    lib.programs.push_back(e);
  };
  auto fresh = [&](int n) {
    std::vector<int> uses;
    for (int i = 0; i < n; ++i) uses.push_back(next++);
    return uses;
  };
  program(fresh(3));                 // 1: three distinct steps
  program(std::vector<int>(60, 0));  // 2: sixty uses of program 1's first step
  program(fresh(7));                 // 3: seven more
  program(fresh(128));               // 4: the most an item may have
  program(fresh(129));               // 5: one too many
  program(fresh(1));                 // 6: one step
  program({});                       // 7: none
  for (int k = 0; k < 4; ++k) {      // 8 to 11: sixty each, 256 therapies soon reached
    program(fresh(60));
  }
  program(std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0});  // 12: program 1's steps again
  lib.programs.push_back({static_cast<int32_t>(steps.size()) - 2, 10, 100});  // 13: past the end
  lib.programCount = static_cast<int>(lib.programs.size());
  lib.totalSteps = static_cast<int>(steps.size());
  lib.programs.push_back({lib.totalSteps, 0, 0});  // the end entry
  findDistinctSteps(steps, lib.uniqueSteps, lib.stepToUnique);
  return lib;
}

}  // namespace

const ProgramLibrary& fuzzLibrary() {
  static const ProgramLibrary library = build();
  return library;
}

}  // namespace vamo::fuzz
