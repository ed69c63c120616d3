/*
 * Cuts a file into lines a chunk at a time, and asks the system about an open file. next()
 * searches the buffer for '\n' and calls refill() when the buffer is used up, so pos_ and len_
 * carry over from call to call. A line lying within one chunk is handed out as a view into
 * buffer_; one that crosses chunks is gathered in pending_. The reader buffers ahead, so a
 * seekFile() belongs before the reader is made, with the same offset given to both.
 */
#include "base/line_reader.h"

#include <sys/stat.h>

#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#endif

namespace vamo {

namespace {
constexpr size_t kChunk = size_t{1} << 16;
}

std::optional<OpenFileState> openFileState(std::FILE* file) {
  if (file == nullptr) {
    return std::nullopt;
  }
#ifdef _WIN32
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  if (h == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  OpenFileState state;
  state.regular = GetFileType(h) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) {
    return std::nullopt;
  }
  state.regular = state.regular && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  state.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  state.identity.device = info.dwVolumeSerialNumber;
  state.identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return state;
#else
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0) {
    return std::nullopt;
  }
  OpenFileState state;
  state.regular = S_ISREG(st.st_mode);
  // st_size is signed; a negative one, cast as it is, would turn into a huge size.
  state.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  state.identity.device = static_cast<uint64_t>(st.st_dev);
  state.identity.index = static_cast<uint64_t>(st.st_ino);
  return state;
#endif
}

bool seekFile(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return ::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

LineReader::LineReader(std::FILE* file, size_t maxLineBytes, uint64_t offset)
    : file_(file), maxLineBytes_(maxLineBytes), buffer_(kChunk), wholeLinesEnd_(offset) {}

bool LineReader::refill() {
  // Once fread has given nothing, end_ keeps later calls from reading again, even if the file has
  // grown since.
  if (end_) {
    return false;
  }
  pos_ = 0;
  len_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (len_ == 0) {
    end_ = true;  // the end, or a read error: the line read so far is the last
    return false;
  }
  return true;
}

LineReader::Got LineReader::next(std::string_view& line) {
  line = {};
  pending_.clear();
  uint64_t length = 0;  // of the line so far, kept or not
  bool tooLong = false;
  for (;;) {
    if (pos_ == len_ && !refill()) {
      if (length == 0) {
        return Got::End;
      }
      terminated_ = false;
      if (tooLong) {
        return Got::TooLong;
      }
      line = pending_;
      return Got::Line;
    }
    const char* start = buffer_.data() + pos_;
    const size_t available = len_ - pos_;
    const auto* nl = static_cast<const char*>(std::memchr(start, '\n', available));
    const size_t n = nl != nullptr ? static_cast<size_t>(nl - start) : available;
    length += n;
    // A line of exactly maxLineBytes_ bytes is kept. Past the bound, length still counts on, since
    // wholeLinesEnd_ needs the skipped bytes too.
    if (!tooLong && length > maxLineBytes_) {
      tooLong = true;
      pending_.clear();
    }
    if (nl != nullptr) {
      pos_ += n + 1;
      // With offset 0 and "ab\ncd", the first call moves this to 3; "cd" comes back unterminated
      // and leaves it at 3.
      wholeLinesEnd_ += length + 1;
      terminated_ = true;
      if (tooLong) {
        return Got::TooLong;
      }
      if (pending_.empty()) {
        line = std::string_view(start, n);  // whole within the buffer: no copy
      } else {
        pending_.append(start, n);
        line = pending_;
      }
      return Got::Line;
    }
    if (!tooLong) {
      pending_.append(start, n);
    }
    pos_ = len_;
  }
}

}  // namespace vamo
