#pragma once
// The program library the conversation fuzzers download from: programs of few and many steps,
// shared steps, one of 128 steps (the most an item may have), one of 129, one without steps and
// one whose steps lie outside the table, so that control lists drawn from its numbers reach
// every refusal and every frame count.
#include "format/program_library.h"

namespace vamo::fuzz {

inline constexpr int kFuzzProgramCount = 13;

// Built once; program numbers 1 to kFuzzProgramCount.
const ProgramLibrary& fuzzLibrary();

}  // namespace vamo::fuzz
