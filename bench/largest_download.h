#pragma once
// The largest download the image holds, shared by the download benchmarks: twenty programs over
// the first 256 stress steps, 51 or 52 steps each (1024 in all), so that every distinct step is
// loaded once and many are named more than once.
#include "format/program_library.h"

namespace vamo {

inline constexpr int kItems = 20;
inline constexpr int kDistinct = 256;
inline constexpr int kIndexEntries = 1024;

ProgramLibrary largestLibrary();

}  // namespace vamo
