#pragma once
// One bulk read of a data file, bounded by the buffer the reader allows for it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vamo {

// The file's first maxBytes bytes (all of it when shorter); nullopt when it can't be opened.
std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                  size_t maxBytes);

// Writes the bytes beside the target and renames them over it, so the target is always either
// the old file or the new one, whole. False when nothing could be written.
bool writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace vamo
