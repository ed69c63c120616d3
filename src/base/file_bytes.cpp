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
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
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

InputFile openInputFile(const std::filesystem::path& path, std::string* problem) {
  const auto refuse = [problem](const char* why) {
    if (problem != nullptr) *problem = why;
    return InputFile();
  };
#ifdef _WIN32
  // The wide name: the narrow one is in the ANSI code page, which can't hold every name. Shared
  // for deleting too, so that an atomic write may put a new file in this one's place meanwhile.
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // A folder opens only with backup semantics, which we don't ask for.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return refuse(folder ? "is a folder" : "can't be opened");
  }
  // A pipe, the console or a device: not a file of ours.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return refuse("is not a regular file");
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return refuse("can't be opened");
  }
  std::FILE* file = ::_fdopen(fd, "rb");
  if (file == nullptr) {
    ::_close(fd);
    return refuse("can't be opened");
  }
  return InputFile(file);
#else
  // Opened without waiting: a FIFO opens at once that way, and is then refused by its type.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse("can't be opened");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file");
  }
  // A regular file takes no notice of the flag; cleared all the same, so that the reads are the
  // ordinary ones.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    return refuse("can't be opened");
  }
  return InputFile(file);
#endif
}

std::optional<std::vector<uint8_t>> readFileBytes(const std::filesystem::path& path,
                                                  size_t maxBytes, std::string* problem) {
  const InputFile in = openInputFile(path, problem);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes;
  // Room for the file as its size says, and one byte to find its end, so that the buffer is
  // made once; a file that grows meanwhile grows it a chunk at a time.
#ifdef _WIN32
  struct _stat64 st {};
  const bool sized = ::_fstat64(::_fileno(in.get()), &st) == 0;
#else
  struct stat st {};
  const bool sized = ::fstat(::fileno(in.get()), &st) == 0;
#endif
  if (sized && st.st_size >= 0) {
    bytes.reserve(
        static_cast<size_t>(std::min<uintmax_t>(static_cast<uintmax_t>(st.st_size), maxBytes)) + 1);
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

// A temp file that no writer will rename any more is older than this, where nothing else tells.
constexpr auto kAbandonedAfter = std::chrono::hours(1);

// Removes the temp file when no writer is at work on it any more.
void removeIfAbandoned(const std::filesystem::path& entry) {
#ifdef _WIN32
  // A writer's open file can't be removed here; the age spares one that its writer has just
  // closed to rename it.
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(entry, ec);
  if (!ec && std::filesystem::file_time_type::clock::now() - written > kAbandonedAfter) {
    std::filesystem::remove(entry, ec);
  }
#else
  // A live writer holds its file locked from its making to its rename.
  const int fd = ::open(entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bool remove = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Still the file that was locked at that name (renamed away, another could stand there).
      struct stat now {};
      remove =
          ::lstat(entry.c_str(), &now) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev;
    } else if (errno != EWOULDBLOCK && errno != EINTR) {
      // A file system without locks: only the age tells.
      const auto age =
          std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
      remove = age > kAbandonedAfter;
    }
    // Removed while it is locked, so that no writer takes it up meanwhile.
    if (remove) ::unlink(entry.c_str());
  }
  ::close(fd);
#endif
}

// What writes killed before their rename left behind; the files of writers at work stay.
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
  for (const auto& entry : found) removeIfAbandoned(entry);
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
int createExclusive(const std::filesystem::path& path, bool ownerOnly) {
#ifdef _WIN32
  (void)ownerOnly;  // the folder's access list decides there
  return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                ownerOnly ? 0600 : 0666);
#endif
}

#ifndef _WIN32
// Locks the file just made as a live writer's, and makes sure that it is still the file at that
// name: a sweep that found it before the lock may have removed it.
bool holdAsOurs(int fd, const std::filesystem::path& path) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;  // being swept
  struct stat mine {};
  struct stat there {};
  return ::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &there) == 0 &&
         mine.st_ino == there.st_ino && mine.st_dev == there.st_dev;
}

// A write into a pipe whose reader went away fails with EPIPE rather than ending the program by
// the signal, which a window program must not die of.
class NoBrokenPipeSignal {
 public:
  NoBrokenPipeSignal() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~NoBrokenPipeSignal() {
    if (!wasPending_) {
      // The signal our own write raised is taken here, before the old mask lets it through.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec none{0, 0};
      while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  NoBrokenPipeSignal(const NoBrokenPipeSignal&) = delete;
  NoBrokenPipeSignal& operator=(const NoBrokenPipeSignal&) = delete;

 private:
  sigset_t old_{};
  bool wasPending_ = false;
};

// A pipe opened without waiting that is full: its reader is given this long to take something.
constexpr int kFullPipeWaitMs = 2000;
#endif

bool writeAll(int fd, const uint8_t* data, size_t size, bool nonBlocking) {
  size_t done = 0;
  while (done < size) {
    const size_t chunk = std::min<size_t>(size - done, 1 << 20);
#ifdef _WIN32
    (void)nonBlocking;
    const int n = ::_write(fd, data + done, static_cast<unsigned>(chunk));
#else
    const ssize_t n = ::write(fd, data + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && nonBlocking && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (::poll(&ready, 1, kFullPipeWaitMs) > 0 && (ready.revents & POLLOUT) != 0) continue;
      return false;
    }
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

// Whether the process may write the file. Root passes every permission check, so for root the
// owner's write bit decides: a file its owner made read-only is not replaced by root either.
bool mayWrite(const std::filesystem::path& path, const struct stat& st) {
  if (::geteuid() == 0) return (st.st_mode & S_IWUSR) != 0;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
}
#endif

}  // namespace

struct AtomicFileWriter::Kept {
#ifndef _WIN32
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
#endif
};

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target, WriteOptions options) {
  std::optional<Kept> kept;
#ifndef _WIN32
  // What the name leads to, as the system follows it: the links of /proc (/dev/stdout) lead to
  // a pipe or a terminal that has no name to follow them by.
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    problem_ = "is a folder";
    return;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a FIFO takes the bytes as they come; renaming over it would put a plain file
    // in its place (the null device, run as root).
    target_ = target;
    openStream(S_ISFIFO(st.st_mode), options.waitForReader);
    return;
  }
  const std::optional<std::filesystem::path> end = followLinks(target);
  if (!end) {
    problem_ = "is a link that leads nowhere";
    return;
  }
  target_ = *end;
  if (exists) {
    if (!mayWrite(target_, st)) {
      problem_ = "is read-only";
      return;
    }
    kept = Kept{st.st_mode & 07777, st.st_uid, st.st_gid};
  }
#else
  target_ = target;
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::status(target_, ec))) {
    problem_ = "is a folder";
    return;
  }
  const DWORD attributes = ::GetFileAttributesW(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    problem_ = "is read-only";
    return;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) kept = Kept{};
#endif
  removeLeftovers(target_);
  createBeside(options.ownerOnly, kept ? &*kept : nullptr);
}

void AtomicFileWriter::openStream(bool fifo, bool waitForReader) {
#ifdef _WIN32
  (void)fifo;
  (void)waitForReader;
#else
  stream_ = true;
  // Opened without waiting first: a FIFO that nothing reads refuses that at once (ENXIO).
  fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  int error = fd_ < 0 ? errno : 0;
  if (fd_ < 0 && error == ENXIO && fifo && waitForReader) {
    // As cat does: the write waits for a reader to come.
    do {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    error = fd_ < 0 ? errno : 0;
  }
  if (fd_ < 0) {
    problem_ =
        error == ENXIO && fifo ? "is a FIFO that nothing reads" : "can't be opened for writing";
    return;
  }
  // Whoever waits for a reader waits for room in the pipe too; the others give it a moment.
  nonBlocking_ = !waitForReader;
  if (waitForReader) {
    if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0) {
      ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
  }
#endif
}

void AtomicFileWriter::createBeside(bool ownerOnly, const Kept* kept) {
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = target_;
    temp_ += std::string(kTempMark) + randomChars();
    // A file that takes over another's mode is made for its owner alone until it has it.
    const int fd = createExclusive(temp_, ownerOnly || kept != nullptr);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
#ifndef _WIN32
    if (!holdAsOurs(fd, temp_)) {
      ::close(fd);  // a sweep took it: another name
      continue;
    }
    if (kept != nullptr) {
      // The owner and group first: a change of owner clears the set-id bits that the mode then
      // gives back. Only root may give a file away; a member of the group may still set that.
      if (::fchown(fd, kept->owner, kept->group) != 0 &&
          ::fchown(fd, static_cast<uid_t>(-1), kept->group) != 0) {
        // the new file stays ours, in our group
      }
      if (::fchmod(fd, kept->mode) != 0) {
        // the new file keeps the owner-only mode it was made with
      }
    }
#else
    (void)kept;
#endif
    fd_ = fd;
  }
  if (fd_ < 0) problem_ = "can't be written";
}

AtomicFileWriter::~AtomicFileWriter() {
  discard();
}

void AtomicFileWriter::discard() {
  if (fd_ < 0) return;
#ifdef _WIN32
  // A file open here can't be removed: closed first (no sweep takes a file younger than an hour).
  closeFile(fd_);
  fd_ = -1;
  if (!stream_) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
#else
  if (!stream_) {
    // Removed before it is closed, while it is still held as ours.
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
  closeFile(fd_);
  fd_ = -1;
#endif
}

bool AtomicFileWriter::write(const uint8_t* data, size_t size) {
  if (fd_ < 0) return false;
  bool ok = false;
  if (stream_) {
#ifndef _WIN32
    const NoBrokenPipeSignal quiet;
#endif
    ok = writeAll(fd_, data, size, nonBlocking_);
  } else {
    ok = writeAll(fd_, data, size, false);
  }
  if (!ok) {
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
#ifdef _WIN32
  // A file open here can't be renamed: closed first.
  ok = closeFile(fd_) == 0 && ok;
  fd_ = -1;
  ok = ok && replaceFile(temp_, target_);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
#else
  // Renamed while it is held locked, so that no sweep takes it between its close and its rename.
  ok = ok && replaceFile(temp_, target_);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
  ok = closeFile(fd_) == 0 && ok;
  fd_ = -1;
#endif
  if (!ok) problem_ = "can't be written";
  return ok;
}

bool writeFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                         std::string* problem, WriteOptions options) {
  AtomicFileWriter file(path, options);
  const bool ok = file.write(bytes.data(), bytes.size()) && file.commit();
  if (!ok && problem != nullptr) *problem = file.problem();
  return ok;
}

}  // namespace vamo
