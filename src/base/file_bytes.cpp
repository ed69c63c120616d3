#include "base/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/utf8_path.h"

namespace vamo {

InputFile openInputFile(const std::filesystem::path& path) {
#ifdef _WIN32
  // The wide name: the narrow one is in the ANSI code page, which can't hold every name.
  return InputFile(::_wfopen(path.c_str(), L"rb"));
#else
  return InputFile(std::fopen(path.c_str(), "rb"));
#endif
}

std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                  size_t maxBytes) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  const InputFile in = openInputFile(path);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  // Room for the file as its size says, and one byte to find its end, so that the buffer is
  // made once; a file that grows meanwhile, or has no size, grows it a chunk at a time.
  if (const uintmax_t size = std::filesystem::file_size(path, ec); !ec) {
    bytes.reserve(static_cast<size_t>(std::min<uintmax_t>(size, maxBytes)) + 1);
  }
  constexpr size_t kChunk = 1 << 16;
  bool more = true;
  while (bytes.size() < maxBytes && more) {
    size_t want = std::min(kChunk, maxBytes - bytes.size());
    if (bytes.capacity() > bytes.size()) {
      want = std::min(want, bytes.capacity() - bytes.size());
    }
    const size_t old = bytes.size();
    bytes.resize(old + want);
    const size_t got = std::fread(bytes.data() + old, 1, want, in.get());
    bytes.resize(old + got);
    more = got == want;  // short: the end, or a read error
  }
  return bytes;
}

void forEachLine(std::FILE* file, const std::function<bool(std::string_view line)>& take) {
  std::string started;  // a line the chunk before ended in
  char chunk[1 << 14];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file);
    std::string_view rest(chunk, got);
    for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
      std::string_view line = rest.substr(0, end);
      if (!started.empty()) {
        started.append(line);
        line = started;
      }
      if (!take(line)) return;
      started.clear();
      rest.remove_prefix(end + 1);
    }
    started.append(rest);
    if (got < sizeof chunk) break;
  }
  if (!started.empty()) take(started);
}

namespace {

constexpr std::string_view kTempMark = ".new-";
constexpr std::string_view kTempAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t kTempRandomChars = 12;

// The temp files this writer makes beside name: the mark, then twelve random characters (or,
// from earlier versions, a process number).
bool isOurTempFile(const std::string& entry, const std::string& name) {
  const std::string prefix = name + std::string(kTempMark);
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string_view tail = std::string_view(entry).substr(prefix.size());
  const bool digits = tail.find_first_not_of("0123456789") == std::string_view::npos;
  const bool ours = tail.size() == kTempRandomChars &&
                    tail.find_first_not_of(kTempAlphabet) == std::string_view::npos;
  return digits || ours;
}

// What a write killed before its rename left behind.
void removeLeftovers(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  // As UTF-8: the narrow names of Windows are in the ANSI code page, which loses (or throws on)
  // what it can't hold.
  const std::string name = utf8FromPath(path.filename());
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& entry = it->path();
    if (isOurTempFile(utf8FromPath(entry.filename()), name) &&
        std::filesystem::symlink_status(entry, ec).type() == std::filesystem::file_type::regular)
      found.push_back(entry);
  }
  for (const auto& entry : found) std::filesystem::remove(entry, ec);
}

std::string randomChars() {
  static std::atomic<uint64_t> counter{0};
  std::random_device device;
  uint64_t state = (static_cast<uint64_t>(device()) << 32) ^ device();
  // Some random devices are weak: the clock and a counter keep two names apart all the same.
  state ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  state ^= ++counter * 0x9E3779B97F4A7C15ULL;
  std::mt19937_64 mix(state);
  std::string out;
  for (size_t k = 0; k < kTempRandomChars; ++k) out += kTempAlphabet[mix() % kTempAlphabet.size()];
  return out;
}

// Creates the file only where nothing stands at that name, not even a symbolic link.
int createExclusive(const std::filesystem::path& path) {
#ifdef _WIN32
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const size_t chunk = std::min<size_t>(size - done, 1 << 20);
#ifdef _WIN32
    const int n = ::_write(fd, data + done, static_cast<unsigned>(chunk));
#else
    const ssize_t n = ::write(fd, data + done, chunk);
    if (n < 0 && errno == EINTR) continue;
#endif
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool syncFile(int fd) {
#ifdef _WIN32
  return ::_commit(fd) == 0;
#else
  return ::fsync(fd) == 0;
#endif
}

// Puts the new file in the old one's place in one step; on Windows with the write-through, which
// returns only once the new name is on the disk.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
  return ::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return !ec;
#endif
}

int closeFile(int fd) {
#ifdef _WIN32
  return ::_close(fd);
#else
  return ::close(fd);
#endif
}

}  // namespace

namespace {

#ifndef _WIN32
// The file a chain of symbolic links ends at (the path itself when it is none); a relative
// link is taken from the folder of the link. Nothing needs to exist at the end.
std::optional<std::filesystem::path> followLinks(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = to.is_absolute() ? to : path.parent_path() / to;
  }
  return std::nullopt;  // a loop, or a chain no system would follow
}
#endif

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target) {
#ifndef _WIN32
  const std::optional<std::filesystem::path> end = followLinks(target);
  if (!end) {
    problem_ = "is a link that leads nowhere";
    return;
  }
  target_ = *end;
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      problem_ = "is a folder";
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or a FIFO takes the bytes as they come; renaming over it would put a plain
      // file in its place (the null device, run as root).
      stream_ = true;
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd_ < 0) problem_ = "can't be opened for writing";
      return;
    }
  }
#else
  target_ = target;
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::status(target_, ec))) {
    problem_ = "is a folder";
    return;
  }
#endif
  removeLeftovers(target_);
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = target_;
    temp_ += std::string(kTempMark) + randomChars();
    fd_ = createExclusive(temp_);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) problem_ = "can't be written";
}

AtomicFileWriter::~AtomicFileWriter() {
  discard();
}

void AtomicFileWriter::discard() {
  if (fd_ < 0) return;
  closeFile(fd_);
  fd_ = -1;
  if (!stream_) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
}

bool AtomicFileWriter::write(const uint8_t* data, size_t size) {
  if (fd_ < 0) return false;
  if (!writeAll(fd_, data, size)) {
    discard();
    problem_ = "can't be written";
    return false;
  }
  return true;
}

bool AtomicFileWriter::commit() {
  if (fd_ < 0) return false;
  if (stream_) {
    // No sync: most devices refuse it.
    const bool ok = closeFile(fd_) == 0;
    fd_ = -1;
    if (!ok) problem_ = "can't be written";
    return ok;
  }
  bool ok = syncFile(fd_);
  ok = closeFile(fd_) == 0 && ok;
  fd_ = -1;
  ok = ok && replaceFile(temp_, target_);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    problem_ = "can't be written";
  }
  return ok;
}

bool writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                         std::string* problem) {
  AtomicFileWriter file(path);
  const bool ok = file.write(bytes.data(), bytes.size()) && file.commit();
  if (!ok && problem != nullptr) *problem = file.problem();
  return ok;
}

}  // namespace vamo
