#pragma once
// One bulk read of a data file, bounded by the buffer the reader allows for it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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
// killed before its rename left beside the target is removed. False when nothing could be
// written.
bool writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The same replacement for a file written as it goes: the bytes go into the file beside the
// target, and only commit() puts it in the target's place; without it (a failure on the way),
// the file beside it is removed and the target stays as it was.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once anything failed (the file beside the target couldn't be made or written).
  bool ok() const { return fd_ >= 0; }
  bool write(const uint8_t* data, size_t size);
  // Syncs, closes and renames; false when any of it (or an earlier write) failed.
  bool commit();

 private:
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

}  // namespace vamo
