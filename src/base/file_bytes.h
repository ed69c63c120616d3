#pragma once
// One bulk read of a data file, bounded by the buffer the reader allows for it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vamo {

// A little-endian int32 at p.
inline int32_t readInt32Le(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

// The file's first maxBytes bytes (all of it when shorter); nullopt when it can't be opened.
std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                  size_t maxBytes);

// Writes the bytes beside the target and renames them over it, so the target is always either
// the old file or the new one, whole. The file beside it is created afresh under a random name
// (never through a link planted there), synced before the rename, and what an earlier write
// killed before its rename left beside the target is removed. A target that is a symbolic link
// is replaced where the link points, in that file's folder; one that exists and is not a
// regular file (a device, a FIFO) is written into as a stream and never renamed over; a folder
// is refused. False when nothing could be written; problem (when given) then says why, in a
// few words ("is a folder").
bool writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                         std::string* problem = nullptr);

}  // namespace vamo
