/*
 * Carries whole reports over a unix stream socket, each transfer bounded by a deadline.
 * SocketBackend::open takes the lock and then connects; write drains stale input before handing
 * the report to writeAll, and read lets readAll gather one report and strips its first byte. These
 * methods share fd_, which is -1 whenever there is no link. close() drops only the link, while
 * releaseDevice() gives up the lock as well.
 */
#include "device/socket_backend.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace vamo {
namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut, Failed };

// Waits until fd is ready for events, the deadline passes, or stopFd becomes readable.
Wait waitFor(int fd, short events, Clock::time_point deadline, int stopFd) {
  for (;;) {
    // The cast rounds toward zero, so a fraction of a millisecond on either side of the deadline
    // gives 0 and still polls once without waiting. That lets a timeoutMs of 0 see what is ready
    // now.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) {
      return Wait::TimedOut;
    }
    pollfd p[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(p, stopFd >= 0 ? 2 : 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // Tested before fd's own result, so a stop wins even when fd is ready too; a hang-up on stopFd
    // counts as well.
    if (ready < 0 || (stopFd >= 0 && p[1].revents != 0)) {
      return Wait::Failed;
    }
    if (ready == 0) {
      return Wait::TimedOut;
    }
    // An error or a hang-up shows in the send or recv that follows.
    return Wait::Ready;
  }
}

bool again(int error) {
  return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

size_t socketPathLimit() {
  return sizeof(sockaddr_un::sun_path) - 1;  // and its terminating zero
}

std::optional<std::string> socketPathProblem(const std::string& path) {
  if (path.empty()) {
    return std::string("the socket path is empty");
  }
  if (path.size() > socketPathLimit()) {
    return "the socket path is " + std::to_string(path.size()) + " bytes long; a unix socket " +
           "takes at most " + std::to_string(socketPathLimit());
  }
  return std::nullopt;
}

bool writeAll(int fd, const uint8_t* bytes, size_t count, int timeoutMs, int stopFd) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (count > 0) {
    // Sends first and waits only when the socket takes no more; MSG_DONTWAIT keeps even a blocking
    // descriptor from holding the caller past the deadline.
    const ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && again(errno)) {
      if (waitFor(fd, POLLOUT, deadline, stopFd) != Wait::Ready) {
        return false;
      }
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool readAll(int fd, uint8_t* bytes, size_t count, int timeoutMs, int stopFd) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (count > 0) {
    // One deadline covers all the pieces: a 65-byte report that comes as 40 and then 25 bytes gets
    // no second timeout. After a failure the pieces already read are gone from the stream.
    if (waitFor(fd, POLLIN, deadline, stopFd) != Wait::Ready) {
      return false;
    }
    const ssize_t n = ::recv(fd, bytes, count, MSG_DONTWAIT);
    if (n < 0 && again(errno)) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool discardPending(int fd) {
  uint8_t sink[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n > 0) {
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // Nothing left to read is the success here; 0 means the peer has closed its end.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

bool SocketBackend::open(int /*vendorId*/, int /*productId*/) {
  close();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Must come before the copy, which takes the path and its terminating zero with no bound of its
  // own.
  if (socketPathProblem(path_)) {
    return false;
  }
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  hold_.startSearch();
  if (hold_.take(socketLockFile(path_), LockFile::MadeWhenMissing) != LockResult::Taken) {
    return false;  // another program talks to this device
  }
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) {
    close();
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(kSocketTimeLimitMs);
  for (;;) {
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      return true;
    }
    // The connect goes on in the background. Writability only says that it has ended, so SO_ERROR
    // has to tell whether it succeeded.
    if (errno == EINPROGRESS || errno == EINTR) {
      int error = 0;
      socklen_t size = sizeof error;
      if (waitFor(fd_, POLLOUT, deadline, -1) == Wait::Ready &&
          ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
        return true;
      }
      break;
    }
    // A local peer whose queue of unaccepted connections is full: try again until the limit.
    if (errno != EAGAIN || Clock::now() + std::chrono::milliseconds(10) > deadline) {
      break;
    }
    ::poll(nullptr, 0, 10);
  }
  // hold_ is left alone, so a failed connect keeps the lock until releaseDevice().
  close();
  return false;
}

bool SocketBackend::write(const WireReport& report) {
  if (fd_ < 0) {
    return false;
  }
  // Draining also finds a link the peer has closed: read leaves fd_ open at end of stream, and the
  // next write fails here and closes it.
  if (!discardPending(fd_) || !writeAll(fd_, report.data(), report.size())) {
    close();
    return false;
  }
  return true;
}

bool SocketBackend::read(DeviceReport& payload, int timeoutMs) {
  WireReport incoming;
  if (fd_ < 0 || !readAll(fd_, incoming.data(), incoming.size(), timeoutMs)) {
    return false;
  }
  if (incoming[0] != 0) {
    close();
    return false;
  }
  std::memcpy(payload.data(), incoming.data() + 1, payload.size());
  return true;
}

void SocketBackend::close() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
}

// The link goes before the lock, so the next holder does not meet this connection still open.
void SocketBackend::releaseDevice() {
  close();
  hold_.letGo();
}

}  // namespace vamo
