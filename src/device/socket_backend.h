#pragma once
// The device as a peer on a local stream socket: every report, either way, is 65 bytes (the
// report ID 0 and the payload). A refused connection is no device; a closed one a failed write
// or a read that times out. From its first open until releaseDevice() it holds the lock beside
// the socket (see device_lock.h), across every reconnection, so a second host finds the device
// held. Nothing here holds the caller past the link's time
// limit: a connect or a write that can't complete within it fails, and a report that doesn't
// start with the report ID means the stream is out of step, so the link is closed rather than
// misread.
#include <cstddef>
#include <optional>
#include <string>

#include "device/device_hold.h"
#include "device/hid_backend.h"

namespace vamo {

// How long a connect or a write may take before it counts as failed: the link's second.
inline constexpr int kSocketTimeLimitMs = 1000;

class SocketBackend : public HidBackend {
 public:
  explicit SocketBackend(std::string path) : path_(std::move(path)) {}
  ~SocketBackend() override { releaseDevice(); }
  SocketBackend(const SocketBackend&) = delete;
  SocketBackend& operator=(const SocketBackend&) = delete;

  // Connects to the socket; the ids are the peer's business.
  bool open(int vendorId, int productId) override;
  // Throws away whatever arrived unasked first, so the next read is the answer to this report.
  bool write(const WireReport& report) override;
  // A report without the report ID first closes the link and counts as none received.
  bool read(DeviceReport& payload, int timeoutMs) override;
  void close() override;
  void releaseDevice() override;
  std::optional<std::string> heldElsewhere() const override { return hold_.heldElsewhere(); }

 private:
  std::string path_;
  int fd_ = -1;
  DeviceHold hold_;
};

// The longest path a unix socket address holds, in bytes.
size_t socketPathLimit();
// Why path can't name a unix socket (empty, or longer than the limit), for a usage error.
std::optional<std::string> socketPathProblem(const std::string& path);

// Writes all of the bytes within timeoutMs in all, going on after partial writes and
// interruptions; false on failure or time-out. Never raises SIGPIPE. A readable stopFd ends
// the wait early, as a failure.
bool writeAll(int fd, const uint8_t* bytes, size_t count, int timeoutMs = kSocketTimeLimitMs,
              int stopFd = -1);
// Reads exactly count bytes within timeoutMs in all; false on time-out, end of stream, error,
// or a readable stopFd.
bool readAll(int fd, uint8_t* bytes, size_t count, int timeoutMs, int stopFd = -1);
// Reads and drops whatever is waiting on the socket, without waiting; false at end of stream or
// on an error.
bool discardPending(int fd);

}  // namespace vamo
