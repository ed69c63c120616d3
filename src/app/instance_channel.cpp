/*
 * Lets a newly started copy of the program pass a file's name to a copy already running for the
 * same user, and get a one-byte answer back. Both copies derive the same address from addressFor;
 * the running one claims it with listen and then calls serve, whose thread reads names and gives
 * them to the take callback. The other copy uses handOver, which connects, sends and waits for the
 * answer. The code exists twice, over a Unix domain socket and over a Windows named pipe, with the
 * same message format. The flag stopping_ together with a wake-up ends the thread before the
 * handles close.
 */
#include "app/instance_channel.h"

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "app/user_data.h"
#include "base/utf8_path.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h, which they need
#include <aclapi.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vamo {

namespace fs = std::filesystem;

namespace {

// The message is the file's name as UTF-8 and a zero byte; the answer one byte.
constexpr char kTaken = '1';
// Also the answer to an incomplete or malformed message, for which the callback isn't called.
constexpr char kRefused = '0';
// How long a start waits for the running copy's answer, and the running copy for a message.
constexpr int kAnswerWaitMs = 5000;
constexpr int kMessageWaitMs = 2000;

// The stream keeps no message boundaries, so the zero byte marks the end: "/a/b.txt" goes out as 9
// bytes.
std::string messageOf(const fs::path& file) {
  std::string text = utf8FromPath(file);
  text.push_back('\0');
  return text;
}

}  // namespace

#ifndef _WIN32

namespace {

// The path needs room for its closing zero as well, hence >= and the size plus 1 in the copy: a
// sun_path of 108 bytes holds at most 107 characters.
bool fillAddress(const std::string& path, sockaddr_un& address) {
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Waits until fd is ready for events; false after timeoutMs or on an error.
bool waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    // A hang-up or socket error also counts as ready; the send or recv that follows reports it.
    if (n > 0) {
      return true;
    }
    // Zero means the time ran out. After an interrupting signal the wait starts again with the
    // full timeout.
    if (n == 0 || errno != EINTR) {
      return false;
    }
  }
}

// A send may take only part of the bytes, so the rest is sent in further rounds. MSG_NOSIGNAL
// turns a peer that has gone into an error return; otherwise SIGPIPE would by default end the
// process.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The caller owns the returned descriptor and closes it; -1 stands for every failure.
int connectTo(const std::string& path) {
  sockaddr_un address{};
  if (!fillAddress(path, address)) {
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The peer of a connected socket runs as this process's user.
bool peerIsThisUser(int fd) {
#ifdef SO_PEERCRED
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         size == sizeof credentials && credentials.uid == ::getuid();
#else
  uid_t uid = 0;
  gid_t gid = 0;
  return ::getpeereid(fd, &uid, &gid) == 0 && uid == ::getuid();
#endif
}

}  // namespace

// Prefers the session's runtime directory and falls back to the user data directory. With
// "/run/user/1000" and the program "vamo" the result is "/run/user/1000/vamo.instance". A path
// that wouldn't fit a socket address gives nullopt here, before anything tries to bind it.
std::optional<std::string> InstanceChannel::addressFor(std::string_view program) {
  std::optional<fs::path> dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // An empty or relative value is passed over, since a relative one would mean different places
  // for copies started in different directories.
  if (runtime != nullptr && *runtime == '/' && fs::is_directory(runtime, ec)) {
    dir = fs::path(runtime);
  } else if (const std::optional<fs::path> data = userDataDir()) {
    // The error code isn't looked at: if the directory can't be made, the later bind or connect
    // fails.
    fs::create_directories(*data, ec);
    dir = *data;
  }
  if (!dir) {
    return std::nullopt;
  }
  std::string path = (*dir / (std::string(program) + ".instance")).string();
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    return std::nullopt;
  }
  return path;
}

InstanceChannel::InstanceChannel(std::string address) : address_(std::move(address)) {}

InstanceChannel::~InstanceChannel() {
  // The thread polls listener_, so it must have ended before the descriptor is closed.
  stop();
  if (listener_ >= 0) {
    ::close(listener_);
    // Only the socket this copy made goes: a copy that took it over since keeps its own.
    struct stat st {};
    if (::lstat(address_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid()) {
      ::unlink(address_.c_str());
    }
  }
}

// The first attempt binds directly. If the name is in use but nobody answers, the leftover socket
// is removed and the second attempt binds again; a second EADDRINUSE means another copy was
// quicker, and gives up. Calling it again after success changes nothing.
bool InstanceChannel::listen() {
  if (listener_ >= 0) {
    return true;
  }
  sockaddr_un address{};
  if (!fillAddress(address_, address)) {
    return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // Only this user may connect; the peer is checked besides, for the moment before this.
      if (::chmod(address_.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(address_.c_str());
        return false;
      }
      listener_ = fd;
      return true;
    }
    // Saved at once, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error != EADDRINUSE || attempt > 0) {
      return false;
    }
    // A copy that answers holds it; a socket nobody answers on is left from one that ended,
    // and is removed when it is this user's socket (never another file of that name).
    const int peer = connectTo(address_);
    // The connection is just a probe and closes without a message; the running copy reads an end
    // of stream, calls no callback and goes on to its next client.
    if (peer >= 0) {
      ::close(peer);
      return false;
    }
    struct stat st {};
    if (::lstat(address_.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid() ||
        ::unlink(address_.c_str()) != 0) {
      return false;
    }
  }
  return false;
}

// Needs a successful listen first and refuses while a thread is running. The callback runs on that
// thread, not on the caller's, so what it touches must allow for that.
bool InstanceChannel::serve(std::function<bool(const fs::path&)> take) {
  if (listener_ < 0 || thread_.joinable()) {
    return false;
  }
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    return false;
  }
  // Callback and flag are set before the thread starts, so run finds both in place.
  take_ = std::move(take);
  stopping_ = false;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Waits for a callback in progress to finish, and must not be called from the callback, as the
// thread would then join itself. The listener stays open, so serve may be called again.
void InstanceChannel::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    // The byte's value is meaningless; its arrival ends the poll in run, which has no timeout.
    const char byte = 0;
    while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  // Closed after the join because run polls the reading end; -1 keeps a repeated stop from closing
  // a descriptor number reused elsewhere.
  for (int& fd : wake_) {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
}

void InstanceChannel::run() {
  while (!stopping_) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (stopping_ || (p[1].revents & POLLIN) != 0) {
      return;
    }
    if ((p[0].revents & POLLIN) == 0) {
      continue;
    }
    // Non-blocking, so a recv after a false readiness returns EAGAIN instead of holding the
    // thread.
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      continue;
    }
    if (!peerIsThisUser(fd)) {
      ::close(fd);
      continue;
    }
    std::string message;
    bool complete = false;
    // Ends at the zero byte, at too many bytes, or when the next piece doesn't come in time. The
    // time limit applies to each wait, not to the whole message.
    while (!complete && message.size() <= kMaxHandedPathBytes &&
           waitFor(fd, POLLIN, kMessageWaitMs)) {
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      message.append(buffer, static_cast<size_t>(n));
      complete = message.find('\0') != std::string::npos;
    }
    const size_t end = message.find('\0');
    bool taken = false;
    // The zero must be the last byte and the name not empty: "/a/b" and its zero give end 4 and
    // size 5, which passes; one more byte makes the size 6 and is refused.
    if (complete && end > 0 && end <= kMaxHandedPathBytes && end + 1 == message.size()) {
      taken = take_(pathFromUtf8(std::string_view(message).substr(0, end)));
    }
    const char answer = taken ? kTaken : kRefused;
    if (waitFor(fd, POLLOUT, kMessageWaitMs)) {
      sendAll(fd, std::string_view(&answer, 1));
    }
    ::close(fd);
  }
}

// True only when the running copy's callback accepted the file. False covers no listener, another
// user's listener, a refusal and a timeout alike, so after a timeout the file may still be taken.
bool InstanceChannel::handOver(const std::string& address, const fs::path& file) {
  const int fd = connectTo(address);
  if (fd < 0) {
    return false;
  }
  // The listener is this user's too, or the file's name goes to nobody else.
  bool taken = false;
  if (peerIsThisUser(fd) && sendAll(fd, messageOf(file)) && waitFor(fd, POLLIN, kAnswerWaitMs)) {
    char answer = 0;
    taken = ::recv(fd, &answer, 1, 0) == 1 && answer == kTaken;
  }
  ::close(fd);
  return taken;
}

#else  // _WIN32

namespace {

// The user's SID as text ("S-1-5-21-..."), empty when it can't be told.
std::wstring userSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return {};
  }
  std::wstring sid;
  DWORD size = 0;
  // This call has no buffer and is expected to fail; it supplies the size for the next one.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      sid = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

std::wstring wide(const std::string& utf8) {
  return pathFromUtf8(utf8).wstring();
}

// The pipe's owner is this process's user.
bool ownedByThisUser(HANDLE pipe) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool same = false;
  LPWSTR text = nullptr;
  if (owner != nullptr && ConvertSidToStringSidW(owner, &text)) {
    same = userSid() == text;
    LocalFree(text);
  }
  // The owner SID points into the descriptor, which therefore is freed last.
  LocalFree(descriptor);
  return same;
}

// With first set, creation fails if the name already has an instance, which makes the claim
// exclusive. Remote clients are rejected.
HANDLE makePipe(const std::wstring& name, bool first) {
  // Full access for this user alone (no one else may connect), the user as its owner.
  const std::wstring sddl = L"O:" + userSid() + L"D:P(A;;GA;;;" + userSid() + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES attributes{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), descriptor,
                                 FALSE};
  const HANDLE pipe = CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &attributes);
  LocalFree(descriptor);
  return pipe;
}

}  // namespace

// Pipe names are shared by all users of the machine, so the SID keeps each user's copies apart:
// "demo" gives "\\.\pipe\vamo-demo-S-1-5-21-...".
std::optional<std::string> InstanceChannel::addressFor(std::string_view program) {
  const std::wstring sid = userSid();
  if (sid.empty()) {
    return std::nullopt;
  }
  return "\\\\.\\pipe\\vamo-" + std::string(program) + "-" +
         utf8FromPath(fs::path(sid));  // a SID is ASCII
}

InstanceChannel::InstanceChannel(std::string address) : address_(std::move(address)) {}

InstanceChannel::~InstanceChannel() {
  stop();
  if (pipe_ != nullptr) {
    CloseHandle(static_cast<HANDLE>(pipe_));
  }
}

bool InstanceChannel::listen() {
  if (pipe_ != nullptr) {
    return true;
  }
  // A pipe of that name that exists (waiting for a client or busy with one) is a running copy's;
  // and the first instance of the name can't be made when anyone has made one meanwhile.
  const std::wstring name = wide(address_);
  // Any error but "not found", such as the timeout on a busy pipe, counts as the name being held.
  if (WaitNamedPipeW(name.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND) {
    return false;
  }
  const HANDLE pipe = makePipe(name, true);
  if (pipe == INVALID_HANDLE_VALUE) {
    return false;
  }
  pipe_ = pipe;
  return true;
}

bool InstanceChannel::serve(std::function<bool(const fs::path&)> take) {
  if (pipe_ == nullptr || thread_.joinable()) {
    return false;
  }
  take_ = std::move(take);
  stopping_ = false;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void InstanceChannel::stop() {
  if (!thread_.joinable()) {
    return;
  }
  // Set before the connection below, so that run sees it when its wait ends.
  stopping_ = true;
  // The thread waits for a client: this one ends its wait.
  const HANDLE self = CreateFileW(wide(address_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (self != INVALID_HANDLE_VALUE) {
    CloseHandle(self);
  }
  thread_.join();
}

void InstanceChannel::run() {
  const HANDLE pipe = static_cast<HANDLE>(pipe_);
  while (!stopping_) {
    // ERROR_PIPE_CONNECTED means a client came before this call, and counts as a connection.
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      return;
    }
    if (stopping_) {
      DisconnectNamedPipe(pipe);
      return;
    }
    std::string message;
    char buffer[4096];
    DWORD read = 0;
    while (message.find('\0') == std::string::npos && message.size() <= kMaxHandedPathBytes &&
           ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
      message.append(buffer, read);
    }
    const size_t end = message.find('\0');
    bool taken = false;
    if (end != std::string::npos && end > 0 && end + 1 == message.size()) {
      taken = take_(pathFromUtf8(std::string_view(message).substr(0, end)));
    }
    const char answer = taken ? kTaken : kRefused;
    DWORD written = 0;
    WriteFile(pipe, &answer, 1, &written, nullptr);
    // Waits until the client has read the answer, since disconnecting discards unread bytes. The
    // same pipe instance then serves the next client.
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
  }
}

bool InstanceChannel::handOver(const std::string& address, const fs::path& file) {
  const std::wstring name = wide(address);
  // Fails at once when no such pipe exists; otherwise waits for the running copy to finish with
  // another client.
  if (!WaitNamedPipeW(name.c_str(), kAnswerWaitMs)) {
    return false;
  }
  // The identification level lets the pipe's server learn who the client is but not act as that
  // user.
  const HANDLE pipe =
      CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool taken = false;
  const std::string message = messageOf(file);
  DWORD written = 0;
  if (ownedByThisUser(pipe) &&
      WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) &&
      written == message.size()) {
    char answer = 0;
    DWORD read = 0;
    taken = ReadFile(pipe, &answer, 1, &read, nullptr) && read == 1 && answer == kTaken;
  }
  CloseHandle(pipe);
  return taken;
}

#endif

}  // namespace vamo
