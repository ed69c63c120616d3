#pragma once
// The dump as it was made before it streamed: the whole document as one tree, then writeJson.
// Kept as the reference the streamed dump is compared with, byte for byte.
#include <filesystem>
#include <optional>
#include <string>

#include "cli/data_commands.h"

namespace vamo::cli::test {

// The JSON text the dump printed for the file; nullopt where it printed none.
std::optional<std::string> referenceDump(const std::filesystem::path& file,
                                         const DumpOptions& options);

}  // namespace vamo::cli::test
