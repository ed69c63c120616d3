#pragma once
// A file's lines read a piece at a time, with a bound on a line's length: a longer line is
// skipped through its end without being kept, so that the memory a reader takes never follows
// the file or a damaged line in it. Also what tells a file that was replaced apart from one that
// grew: its identity and size, and a way to go to an offset.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

// Which file a name stood for when it was opened: a file put in another's place differs.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct OpenFileState {
  bool regular = false;  // a regular file, not a FIFO, a device or a folder
  uint64_t size = 0;
  FileIdentity identity;
};
// What the system says of the open file; nullopt when it says nothing.
std::optional<OpenFileState> openFileState(std::FILE* file);

// Goes to this offset from the file's start; false when it can't.
bool seekFile(std::FILE* file, uint64_t offset);

class LineReader {
 public:
  enum class Got {
    Line,     // line holds it, without its '\n' (a '\r' before it stays)
    TooLong,  // a line longer than the bound, skipped; line is empty
    End,      // nothing more
  };

  // Reads from the file's current position, which is offset bytes from its start.
  LineReader(std::FILE* file, size_t maxLineBytes, uint64_t offset = 0);

  // The next line. line stays valid until the next call.
  Got next(std::string_view& line);
  // Whether the line just got ended in '\n' (false: the file's last bytes, after its last '\n').
  bool terminated() const { return terminated_; }
  // The offset just past the last '\n' read: where a later reader of what is appended starts.
  uint64_t wholeLinesEnd() const { return wholeLinesEnd_; }

 private:
  bool refill();

  std::FILE* file_;
  size_t maxLineBytes_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool end_ = false;
  std::string pending_;  // a line that crosses the buffer's end, while it is within the bound
  bool terminated_ = false;
  uint64_t wholeLinesEnd_ = 0;
};

}  // namespace vamo
