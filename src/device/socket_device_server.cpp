#include "device/socket_device_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "device/socket_backend.h"

namespace vamo {
namespace {
constexpr int kRequestReadMs = 1000;  // a report that began arriving is whole by then
constexpr int kReplyWriteMs = 1000;   // a host that doesn't take its reply by then is dropped
}  // namespace

SocketDeviceServer::SocketDeviceServer(std::string path, SimulatedDevice& device)
    : path_(std::move(path)), device_(device) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  if (device_.present()) {
    listen();
  }
  followHeldFault();  // before any host can connect
}

SocketDeviceServer::~SocketDeviceServer() {
  dropClient();
  closeListener();
  if (bound_) {
    ::unlink(path_.c_str());
  }
  if (wakeRead_ >= 0) {
    ::close(wakeRead_);
  }
  if (wakeWrite_ >= 0) {
    ::close(wakeWrite_);
  }
}

bool SocketDeviceServer::listen() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (const auto problem = socketPathProblem(path_)) {
    error_ = *problem;
    return false;
  }
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    ::unlink(path_.c_str());
  }
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 ||
      ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 4) != 0) {
    error_ = path_ + ": " + std::strerror(errno);
    closeListener();
    return false;
  }
  bound_ = true;
  return true;
}

// While the device is pulled out nobody listens, so a host's connection is refused.
void SocketDeviceServer::closeListener() {
  if (listenFd_ >= 0) {
    ::close(listenFd_);
  }
  listenFd_ = -1;
}

void SocketDeviceServer::dropClient() {
  if (clientFd_ >= 0) {
    ::close(clientFd_);
  }
  clientFd_ = -1;
}

void SocketDeviceServer::followHeldFault() {
  const bool held = device_.faults().heldElsewhere && device_.present();
  if (held && !heldLock_.held()) {
    heldLock_.acquire(socketLockFile(path_), LockFile::MadeWhenMissing);
  } else if (!held && heldLock_.held()) {
    heldLock_.release();
  }
}

void SocketDeviceServer::stop() {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
}

void SocketDeviceServer::run(const std::function<void(const DeviceReport&)>& onRequest) {
  if (!error_.empty()) {
    return;
  }
  for (;;) {
    followHeldFault();
    if (!device_.present()) {
      dropClient();
      closeListener();
    } else if (listenFd_ < 0 && !listen()) {
      return;
    }
    pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {clientFd_, POLLIN, 0}};
    // Unplugged devices come back only when their fault is switched off, and a lock that a host
    // held is free only once it lets go: look again now and then.
    const bool lookAgain =
        !device_.present() || (device_.faults().heldElsewhere && !heldLock_.held());
    const int ready = ::poll(fds, 3, lookAgain ? 200 : -1);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready < 0 || (fds[0].revents & POLLIN)) {
      return;
    }
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        dropClient();
        clientFd_ = fd;
      }
      continue;
    }
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
      WireReport request;
      // A report without the report ID first: the host's stream is out of step.
      if (!readAll(clientFd_, request.data(), request.size(), kRequestReadMs, wakeRead_) ||
          request[0] != 0) {
        dropClient();
        continue;
      }
      DeviceReport payload;
      std::memcpy(payload.data(), request.data() + 1, payload.size());
      if (onRequest) {
        onRequest(payload);
      }
      const std::optional<DeviceReport> reply = device_.handle(payload);
      if (!device_.present()) {
        closeListener();  // pulled out: refuse before the host hears back
      }
      if (reply) {
        WireReport out{};
        std::memcpy(out.data() + 1, reply->data(), reply->size());
        // A short report is only its first bytes on the stream: the host waits for the rest in
        // vain, as a host of the real device never gets the bytes the device left out.
        const size_t size = 1 + std::min(device_.replySize(), reply->size());
        if (!writeAll(clientFd_, out.data(), size, kReplyWriteMs, wakeRead_)) {
          dropClient();
        }
      }
    }
  }
}

}  // namespace vamo
