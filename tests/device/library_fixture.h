#pragma once
// A small program library built in memory: distinct steps first, then programs naming them.
#include <vector>

#include "compose/control_list.h"
#include "format/program_library.h"

namespace vamo::test {

inline LibraryStep step(int16_t seconds, int32_t frequency, int32_t span = 0) {
  LibraryStep s;
  s.seconds = seconds;
  s.frequency = frequency;
  s.span = span;
  return s;
}

class LibraryBuilder {
 public:
  // The distinct step's number.
  int addStep(const LibraryStep& s) {
    lib_.uniqueSteps.push_back(s);
    return lib_.uniqueStepCount() - 1;
  }
  // The program's number (from 1); its steps are distinct-step numbers.
  int addProgram(int32_t seconds, const std::vector<int>& steps) {
    ProgramEntry entry{lib_.totalSteps, static_cast<int32_t>(steps.size()), seconds};
    lib_.programs.insert(lib_.programs.end() - 1, entry);
    for (int u : steps) lib_.stepToUnique.push_back(static_cast<DistinctStep>(u));
    lib_.totalSteps += static_cast<int>(steps.size());
    lib_.programs.back().firstStep = lib_.totalSteps;
    return ++lib_.programCount;
  }
  ProgramLibrary& library() { return lib_; }

 private:
  ProgramLibrary lib_;
};

inline ControlList listOf(std::initializer_list<ControlItem> items) {
  ControlList list;
  for (const ControlItem& item : items) list.items[static_cast<size_t>(list.count++)] = item;
  return list;
}

inline ControlItem programItem(int32_t program) {
  return {'P', program, 0, 0, 0};
}
inline ControlItem pauseItem(int32_t seconds) {
  return {'T', 0, 0, 0, seconds};
}
inline ControlItem waitItem() {
  return {'W', 0, 0, 0, 0};
}

}  // namespace vamo::test
