#pragma once
// One bulk read of a data file, bounded by the buffer the reader allows for it; a file opened
// to be read piecewise or line by line; the atomic writes. All of it on the C library's files and
// the system's calls, not on the standard streams, whose locale machinery would cost every
// program that reads a file its start-up time and memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

// A little-endian int32 at p.
inline int32_t readInt32Le(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// The file opened to read its bytes as they stand (binary), whatever characters its name holds,
// on Windows too; nullptr when it can't be opened or is not a regular file. The opening never
// waits: a FIFO, a device or a folder put where a file of ours should be is refused at once, as
// a file that can't be read, rather than holding the program until something writes into it.
// problem (when given) then says why, in a few words ("is not a regular file").
InputFile openInputFile(const std::filesystem::path& path, std::string* problem = nullptr);

// The file's first maxBytes bytes (all of it when shorter); nullopt when openInputFile refuses
// it, with problem as it gives it.
std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                  size_t maxBytes, std::string* problem = nullptr);

// Hands each line of the file to take, without its '\n' (a '\r' before it stays), as
// std::getline gives them: the last line also without one, nothing after a closing '\n'. Stops
// at the end, at a read error (the line read so far is the last) or when take answers false.
void forEachLine(std::FILE* file, const std::function<bool(std::string_view line)>& take);

// How a file is written where none stood, and what a FIFO with no reader at the target does.
struct WriteOptions {
  // A file of the operator's own (the settings, the recent lists) is made readable by its owner
  // alone; a document (a saved list, a data file) gets 0666 less the umask, as editors make them.
  bool ownerOnly = false;
  // A FIFO that nothing reads is a write that failed, at once, unless the caller waits for a
  // reader as cat does (the command line's -o).
  bool waitForReader = false;
};

// Writes the bytes beside the target and renames them over it, so the target is always either
// the old file or the new one, whole. The file beside it is created afresh under a random name
// (never through a link planted there), held locked while it is written, synced and renamed
// before it is closed; what a write killed before its rename left beside the target (a file
// of that form that no writer holds locked) is removed, and the files of writers still at work
// are left to them, so that writers of one file each succeed and the last rename wins. A
// replaced file keeps its mode, and its owner and group where the process may set them. A
// target whose mode doesn't let the process write it is refused and left as it was (for root,
// which may write anything, by the owner's write bit). A target that is a symbolic link is
// replaced where the link points, in that file's folder; one that leads to what is not a
// regular file (a device, a FIFO, a pipe by /dev/stdout) is written into as a stream and never
// renamed over; a folder is refused. False when nothing could be written; problem (when given) then
// says why, in a few words ("is a folder").
bool writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                         std::string* problem = nullptr, WriteOptions options = {});

// The same rules for a file written as it goes: the bytes go into the file beside the target,
// and only commit() puts it in the target's place; without it (a failure on the way), the file
// beside it is removed and the target stays as it was. A device or a FIFO is written straight
// into, as writeFileAtomically does.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& target, WriteOptions options = {});
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once anything failed (the target refused, the file beside it couldn't be made or
  // written).
  bool ok() const { return fd_ >= 0; }
  bool write(const uint8_t* data, size_t size);
  // Syncs, renames and closes; false when any of it (or an earlier write) failed.
  bool commit();
  // Why it failed, in a few words ("is a folder"); empty while all went well.
  const std::string& problem() const { return problem_; }

 private:
  struct Kept;  // what a replaced file's successor takes over from it
  void openStream(bool fifo, bool waitForReader);
  void createBeside(bool ownerOnly, const Kept* kept);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string problem_;
  bool stream_ = false;
  bool nonBlocking_ = false;  // a stream opened without waiting: a full pipe is waited on briefly
  int fd_ = -1;
};

}  // namespace vamo
