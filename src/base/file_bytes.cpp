#include "base/file_bytes.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <system_error>

namespace vamo {
namespace {

#ifdef _WIN32
// Paths are UTF-16 there: the narrow calls would go through the ANSI code page.
std::FILE* openForWriting(const std::filesystem::path& path) {
  return _wfopen(path.c_str(), L"wb");
}
int processId() {
  return _getpid();
}
bool flushToDisk(std::FILE* f) {
  return _commit(_fileno(f)) == 0;
}
// Replaces the target in one step, as rename does on POSIX; the write-through returns only when
// the new name is on the disk.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
std::FILE* openForWriting(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "wb");
}
int processId() {
  return static_cast<int>(::getpid());
}
bool flushToDisk(std::FILE* f) {
  return ::fsync(fileno(f)) == 0;
}
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return !ec;
}
#endif

}  // namespace

std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                  size_t maxBytes) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  constexpr size_t kChunk = 1 << 16;
  while (bytes.size() < maxBytes && in) {
    size_t want = std::min(kChunk, maxBytes - bytes.size());
    size_t old = bytes.size();
    bytes.resize(old + want);
    in.read(reinterpret_cast<char*>(bytes.data() + old), static_cast<std::streamsize>(want));
    bytes.resize(old + static_cast<size_t>(in.gcount()));
  }
  return bytes;
}

bool writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path temp = path;
  temp += ".new-" + std::to_string(processId());
  std::error_code ec;
  {
    std::FILE* f = openForWriting(temp);
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = flushToDisk(f) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  if (!replaceFile(temp, path)) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace vamo
