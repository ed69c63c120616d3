#include "device/socket_backend.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>

#include "device/device_link.h"
#include "device/device_lock.h"
#include "device/frames.h"
#include "device/hex.h"
#include "device/simulated_device.h"
#include "device/socket_device_server.h"
#include "device/temp_socket.h"

namespace vamo {
namespace {

using test::hex;

// A bare peer in the test: it listens, and the test accepts and answers by hand. Connecting to
// a listening unix socket completes before accept, so no thread is needed.
class Peer {
 public:
  explicit Peer(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ok_ = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
          ::listen(listenFd_, 2) == 0;
  }
  ~Peer() {
    hangUp();
    ::close(listenFd_);
  }
  bool ok() const { return ok_; }
  bool accept() {
    fd_ = ::accept(listenFd_, nullptr, nullptr);
    return fd_ >= 0;
  }
  bool receive(WireReport& r) { return readAll(fd_, r.data(), r.size(), 1000); }
  bool answer(const WireReport& r) { return writeAll(fd_, r.data(), r.size()); }
  void hangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int listenFd_ = -1;
  int fd_ = -1;
  bool ok_ = false;
};

TEST(SocketBackend, RefusedConnectionIsNoDevice) {
  test::TempSocketPath temp;
  SocketBackend backend(temp.path());
  EXPECT_FALSE(backend.open(kDeviceVendorId, kDefaultProductId));
  DeviceLink link(backend, kDefaultProductId);
  EXPECT_FALSE(link.send(buildConnect()));
  DeviceReport out;
  EXPECT_FALSE(link.receive(out));
}

TEST(SocketBackend, WholeReportsBothWays) {
  test::TempSocketPath temp;
  Peer peer(temp.path());
  ASSERT_TRUE(peer.ok());
  SocketBackend backend(temp.path());
  DeviceLink link(backend, kDefaultProductId);
  ASSERT_TRUE(link.send(buildQueryBaseState()));
  ASSERT_TRUE(peer.accept());
  WireReport got;
  ASSERT_TRUE(peer.receive(got));
  EXPECT_EQ(hex(std::span(got).first(6)), "00 C0 02 A4 00 5A");
  EXPECT_EQ(got[64], 0x5A);

  WireReport reply{};
  reply[1] = 0xC3;
  reply[2] = 0x1C;
  reply[64] = 0x77;
  ASSERT_TRUE(peer.answer(reply));
  DeviceReport out;
  ASSERT_TRUE(link.receive(out));
  EXPECT_EQ(out[0], 0xC3);
  EXPECT_EQ(out[1], 0x1C);
  EXPECT_EQ(out[63], 0x77);
}

TEST(SocketBackend, SilenceTimesOutAndAHangUpFails) {
  test::TempSocketPath temp;
  Peer peer(temp.path());
  ASSERT_TRUE(peer.ok());
  SocketBackend backend(temp.path());
  ASSERT_TRUE(backend.open(kDeviceVendorId, kDefaultProductId));
  ASSERT_TRUE(peer.accept());
  DeviceReport out{};
  out[0] = 0x42;
  EXPECT_FALSE(backend.read(out, 20));
  EXPECT_EQ(out[0], 0x42);  // untouched
  peer.hangUp();
  EXPECT_FALSE(backend.read(out, 1000));  // end of stream, at once
  WireReport r{};
  EXPECT_FALSE(backend.write(r));
}

// The simulated device served on a socket, driven through the link as a host would.
TEST(SocketDeviceServer, ServesTheSimulatedDevice) {
  test::TempSocketPath temp;
  int64_t now = 0;
  SimulatedDevice device(SimulatedDeviceConfig{{2, 5, 0, 3}, 0, 120, 7, 1}, [&now] { return now; });
  device.faults().unplugAfter = 5;
  SocketDeviceServer server(temp.path(), device);
  ASSERT_EQ(server.error(), "");
  std::vector<RequestKind> seen;
  std::thread serving(
      [&] { server.run([&](const DeviceReport& r) { seen.push_back(classifyRequest(r)); }); });

  SocketBackend backend(temp.path());
  DeviceLink link(backend, kDefaultProductId);
  DeviceReport out;
  EXPECT_TRUE(link.send(buildConnect()));
  EXPECT_TRUE(link.receive(out));
  EXPECT_TRUE(isConnectReply(out));
  EXPECT_TRUE(link.send(buildQueryBaseState()));
  EXPECT_TRUE(link.send(buildPoll()));
  EXPECT_TRUE(link.receive(out));
  EXPECT_EQ(checkBaseStateReply(out), ReplyCheck::Valid);
  EXPECT_EQ(readBaseStateReply(out).version, (DeviceVersion{2, 5, 0, 3}));
  // A second host finds the device held while the first one's link is open, and takes over
  // once it has closed.
  SocketBackend other(temp.path());
  DeviceLink otherLink(other, kDefaultProductId);
  EXPECT_FALSE(otherLink.send(buildQueryRunState()));
  link.close();
  EXPECT_TRUE(otherLink.send(buildQueryRunState()));
  EXPECT_TRUE(otherLink.send(buildPoll()));
  EXPECT_TRUE(otherLink.receive(out));
  EXPECT_EQ(checkRunStateReply(out), ReplyCheck::Valid);
  // That was the fifth request: the device is pulled out and the socket refuses.
  otherLink.close();
  EXPECT_FALSE(otherLink.send(buildPoll()));

  server.stop();
  serving.join();
  EXPECT_EQ(seen, (std::vector<RequestKind>{RequestKind::Connect, RequestKind::QueryBaseState,
                                            RequestKind::Poll, RequestKind::QueryRunState,
                                            RequestKind::Poll}));
}

// A short report of the simulated device goes out as only its first bytes: the host waits for
// the rest in vain and takes it for no reply, then finds the device again.
TEST(SocketDeviceServer, AShortReportIsNoReply) {
  test::TempSocketPath temp;
  int64_t now = 0;
  SimulatedDevice device(SimulatedDeviceConfig{}, [&now] { return now; });
  device.faults().shortPolls = 1;
  SocketDeviceServer server(temp.path(), device);
  ASSERT_EQ(server.error(), "");
  std::thread serving([&] { server.run({}); });

  SocketBackend backend(temp.path());
  DeviceLink link(backend, kDefaultProductId);
  DeviceReport out;
  EXPECT_TRUE(link.send(buildConnect()));
  EXPECT_TRUE(link.receive(out));
  EXPECT_TRUE(link.gotReport());
  EXPECT_TRUE(link.send(buildQueryBaseState()));
  EXPECT_TRUE(link.send(buildPoll()));
  EXPECT_TRUE(link.receive(out));
  EXPECT_FALSE(link.gotReport());
  EXPECT_TRUE(isConnectReply(out));  // the previous report
  EXPECT_FALSE(link.linkOpen());
  EXPECT_TRUE(link.send(buildQueryBaseState()));
  EXPECT_TRUE(link.send(buildPoll()));
  EXPECT_TRUE(link.receive(out));
  EXPECT_TRUE(link.gotReport());
  EXPECT_EQ(checkBaseStateReply(out), ReplyCheck::Valid);

  link.close();
  server.stop();
  serving.join();
}

// The held fault on the served device: every host finds it held, by this process, as the
// in-process simulated device reports itself; once the fault is off, the device is there again.
TEST(SocketDeviceServer, AHeldDeviceIsHeldForEveryHost) {
  test::TempSocketPath temp;
  int64_t now = 0;
  SimulatedDevice device(SimulatedDeviceConfig{}, [&now] { return now; });
  device.faults().heldElsewhere = true;
  auto server = std::make_unique<SocketDeviceServer>(temp.path(), device);
  ASSERT_EQ(server->error(), "");
  int requests = 0;
  std::thread serving([&] { server->run([&](const DeviceReport&) { ++requests; }); });

  SocketBackend backend(temp.path());
  DeviceLink link(backend, kDefaultProductId);
  EXPECT_FALSE(link.send(buildConnect()));
  EXPECT_TRUE(link.deviceHeld());
  ASSERT_TRUE(link.heldLock());
  EXPECT_EQ(deviceLockHolder(*link.heldLock()), std::optional<long>(::getpid()));
  server->stop();
  serving.join();
  EXPECT_EQ(requests, 0);

  // The same device served again without the fault.
  device.faults().heldElsewhere = false;
  server.reset();
  server = std::make_unique<SocketDeviceServer>(temp.path(), device);
  ASSERT_EQ(server->error(), "");
  std::thread again([&] { server->run({}); });
  DeviceReport out;
  EXPECT_TRUE(link.send(buildConnect()));
  EXPECT_TRUE(link.receive(out));
  EXPECT_TRUE(isConnectReply(out));
  EXPECT_FALSE(link.deviceHeld());
  link.close();
  server->stop();
  again.join();
}

}  // namespace
}  // namespace vamo
