#pragma once
// A small but complete working directory: library, protocols, two languages with flags and the
// language list, as the start-up reads them.
#include <filesystem>

#include "support/data_files.h"  // the folder and file helpers a sample world is used with

namespace vamo::test {

// Programs 1 to 12 of n minutes; protocols "Single" (one variant of 7 and 3) and "Triple"
// (three variants); English ("Eng") and a second language ("Deu") whose texts begin with "Deu".
void writeSampleWorld(const std::filesystem::path& dir, bool flags = true);

}  // namespace vamo::test
