#pragma once
// The device as a peer on a local stream socket: every report, either way, is 65 bytes (the
// report ID 0 and the payload). A refused connection is no device; a closed one a failed write
// or a read that times out. While connected it holds the lock named after the socket's path, so
// a second host finds the device absent.
#include <string>

#include "device/device_lock.h"
#include "device/hid_backend.h"

namespace vamo {

class SocketBackend : public HidBackend {
 public:
  explicit SocketBackend(std::string path) : path_(std::move(path)) {}
  ~SocketBackend() override { close(); }
  SocketBackend(const SocketBackend&) = delete;
  SocketBackend& operator=(const SocketBackend&) = delete;

  // Connects to the socket; the ids are the peer's business.
  bool open(int vendorId, int productId) override;
  bool write(const WireReport& report) override;
  bool read(DeviceReport& payload, int timeoutMs) override;
  void close() override;

 private:
  std::string path_;
  int fd_ = -1;
  DeviceLock lock_;
};

// The name the lock of the socket at path goes by: its full path, so that "dev.sock" and
// "./dev.sock" are one device.
std::string socketLockName(const std::string& path);

// Writes all of the bytes, going on after partial writes and interruptions; false on failure.
bool writeAll(int fd, const uint8_t* bytes, size_t count);
// Reads exactly count bytes within timeoutMs in all; false on time-out, end of stream or error.
bool readAll(int fd, uint8_t* bytes, size_t count, int timeoutMs);

}  // namespace vamo
