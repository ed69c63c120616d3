// The socket link against peers that misbehave: each case runs its peer on a thread of the test,
// every wait on either side bounded, and checks that no request holds the host much past the
// link's second and that nothing but the answer to a request is taken as its reply.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "device/device_link.h"
#include "device/frames.h"
#include "device/hex.h"
#include "device/simulated_device.h"
#include "device/socket_backend.h"
#include "device/socket_device_server.h"
#include "device/temp_socket.h"

namespace vamo {
namespace {

using test::hex;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kHeldAtMost = milliseconds(1500);  // the link's 1000 ms and room for a busy host
constexpr int kPeerWaitMs = 3000;                 // no peer step waits longer than this

std::vector<uint8_t> wire(std::string_view payloadHex, uint8_t reportId = 0) {
  std::vector<uint8_t> bytes(kWireReportSize, 0);
  bytes[0] = reportId;
  const DeviceReport payload = test::report(payloadHex);
  std::copy(payload.begin(), payload.end(), bytes.begin() + 1);
  return bytes;
}
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const auto kConnectReply = wire("AF 01");
const auto kPollReply = wire("C3 00");
// Planted: what a download would take for the device's agreement to start.
const auto kStartAck = wire("C3 0E 0E 00 AF 09");

int connectTo(const std::string& path, int flags = 0) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | flags, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The hostile side: a listener and the one connection it accepted.
class Peer {
 public:
  explicit Peer(std::string path) : path_(std::move(path)) {}
  ~Peer() {
    for (int fd : fillers_) ::close(fd);
    for (int fd : {fd_, listenFd_})
      if (fd >= 0) ::close(fd);
  }
  bool listen(int backlog = 2) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    return ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
           ::listen(listenFd_, backlog) == 0;
  }
  // Takes every place the backlog leaves, so that every later connection waits.
  bool fillBacklog() {
    for (int k = 0; k < 16; ++k) {
      const int fd = connectTo(path_, SOCK_NONBLOCK);
      if (fd < 0) return true;
      fillers_.push_back(fd);
    }
    return false;
  }
  bool accept() {
    pollfd p{listenFd_, POLLIN, 0};
    return ::poll(&p, 1, kPeerWaitMs) == 1 && (fd_ = ::accept(listenFd_, nullptr, nullptr)) >= 0;
  }
  bool readRequest() {
    WireReport r;
    return readAll(fd_, r.data(), r.size(), kPeerWaitMs);
  }
  bool send(const std::vector<uint8_t>& bytes) {
    return writeAll(fd_, bytes.data(), bytes.size(), kPeerWaitMs);
  }
  // One byte at a time, until all are sent or the host has gone.
  void trickle(const std::vector<uint8_t>& bytes, milliseconds gap) {
    for (uint8_t b : bytes) {
      if (!writeAll(fd_, &b, 1, kPeerWaitMs)) return;
      std::this_thread::sleep_for(gap);
    }
  }
  // Holds the connection without reading until the host closes it (or the wait is over).
  void holdUntilClosed() {
    pollfd p{fd_, POLLRDHUP, 0};
    ::poll(&p, 1, kPeerWaitMs);
  }

 private:
  std::string path_;
  int listenFd_ = -1;
  std::vector<int> fillers_;
  int fd_ = -1;
};

// The host: the link over the socket backend, every call timed.
struct Host {
  explicit Host(const std::string& path) : backend(path), link(backend, 0xFC4C) {}
  template <typename F>
  auto timed(F f) {
    const auto start = Clock::now();
    auto result = f();
    longest = std::max(longest, std::chrono::duration_cast<milliseconds>(Clock::now() - start));
    return result;
  }
  bool send(const Request& r) {
    return timed([&] { return link.send(r); });
  }
  std::string ask(const Request& r) {
    EXPECT_TRUE(send(r));
    DeviceReport out{};
    EXPECT_TRUE(timed([&] { return link.receive(out); }));
    replies.push_back(hex(std::span(out).first(6)));
    return replies.back();
  }
  SocketBackend backend;
  DeviceLink link;
  milliseconds longest{0};
  std::vector<std::string> replies;
};

struct HostileCase {
  const char* name;
  bool fullBacklog;
  std::function<void(Peer&)> peer;  // once it listens
  std::function<void(Host&)> host;  // once the peer listens
};

const HostileCase kCases[] = {
    {"StopsReading", false,
     [](Peer& p) {
       if (p.accept()) p.holdUntilClosed();
     },
     [](Host& h) {
       // Writes go into the socket's buffer until it is full; the one that can't go within
       // the limit closes the link, and is still reported as sent.
       int sent = 0;
       for (; sent < 100000 && (sent == 0 || h.link.linkOpen()); ++sent)
         ASSERT_TRUE(h.send(buildPoll()));
       EXPECT_FALSE(h.link.linkOpen());
       EXPECT_GE(h.longest, milliseconds(900)) << "after " << sent << " writes";
     }},
    {"NeverAccepts", true, [](Peer&) {},
     [](Host& h) {
       EXPECT_FALSE(h.send(buildConnect()));  // no device
       EXPECT_GE(h.longest, milliseconds(900));
       EXPECT_FALSE(h.link.linkOpen());
     }},
    {"OversizedReport", false,
     [](Peer& p) {
       if (!p.accept() || !p.readRequest()) return;
       p.send(kConnectReply + std::vector<uint8_t>{0xC3});  // 66 bytes
       if (p.readRequest()) p.send(kPollReply);
     },
     [](Host& h) {
       EXPECT_EQ(h.ask(buildConnect()), "AF 01 00 00 00 00");
       EXPECT_EQ(h.ask(buildPoll()), "C3 00 00 00 00 00");
       EXPECT_TRUE(h.link.linkOpen());
     }},
    {"WrongReportId", false,
     [](Peer& p) {
       if (!p.accept() || !p.readRequest()) return;
       p.send(kConnectReply);
       if (p.readRequest()) p.send(wire("C3 0E 0E 00 AF 09", 0x01));
     },
     [](Host& h) {
       EXPECT_EQ(h.ask(buildConnect()), "AF 01 00 00 00 00");
       // Counted as no reply: the previous report comes back and the link is closed.
       EXPECT_EQ(h.ask(buildPoll()), "AF 01 00 00 00 00");
       EXPECT_FALSE(h.link.linkOpen());
     }},
    {"SurplusReport", false,
     [](Peer& p) {
       if (!p.accept() || !p.readRequest()) return;
       p.send(kConnectReply + kStartAck);
       if (p.readRequest()) p.send(kPollReply);
     },
     [](Host& h) {
       EXPECT_EQ(h.ask(buildConnect()), "AF 01 00 00 00 00");
       EXPECT_EQ(h.ask(buildPoll()), "C3 00 00 00 00 00");
     }},
    {"ShortReport", false,
     [](Peer& p) {
       if (!p.accept() || !p.readRequest()) return;
       p.send(kConnectReply);
       if (!p.readRequest()) return;
       p.send(std::vector<uint8_t>(kStartAck.begin(), kStartAck.begin() + 9));  // and no more
       p.holdUntilClosed();
     },
     [](Host& h) {
       EXPECT_EQ(h.ask(buildConnect()), "AF 01 00 00 00 00");
       // Not a reply: the previous report comes back, the link is closed, and none came.
       EXPECT_EQ(h.ask(buildPoll()), "AF 01 00 00 00 00");
       EXPECT_FALSE(h.link.gotReport());
       EXPECT_FALSE(h.link.linkOpen());
     }},
    {"Trickle", false,
     [](Peer& p) {
       if (!p.accept() || !p.readRequest()) return;
       p.send(kConnectReply);
       if (p.readRequest()) p.trickle(kStartAck, milliseconds(40));  // 2.6 s for a report
     },
     [](Host& h) {
       EXPECT_EQ(h.ask(buildConnect()), "AF 01 00 00 00 00");
       EXPECT_EQ(h.ask(buildPoll()), "AF 01 00 00 00 00");
       EXPECT_FALSE(h.link.linkOpen());
     }},
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

class HostilePeer : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePeer, HoldsTheHostNoLongerThanTheLimitAndIsNeverTakenAtItsWord) {
  const HostileCase& c = GetParam();
  test::TempSocketPath temp;
  Peer peer(temp.path());
  std::promise<bool> listening;
  std::thread peerThread([&] {
    const bool ok = peer.listen(c.fullBacklog ? 0 : 2) && (!c.fullBacklog || peer.fillBacklog());
    listening.set_value(ok);
    if (ok) c.peer(peer);
  });
  auto ready = listening.get_future();
  ASSERT_EQ(ready.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  if (ready.get()) {
    Host host(temp.path());
    c.host(host);
    EXPECT_LE(host.longest, kHeldAtMost);
    for (const std::string& reply : host.replies) EXPECT_NE(reply, "C3 0E 0E 00 AF 09");
    host.link.close();
  } else {
    ADD_FAILURE() << "the peer couldn't listen";
  }
  peerThread.join();
}

INSTANTIATE_TEST_SUITE_P(Socket, HostilePeer, testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A host that sends requests but never reads its replies: the server drops it within about a
// second of the reply that can't go, serves the next host, and stops at once when told to even
// while it waits on such a host.
TEST(SocketDeviceServer, DropsAHostThatStopsReadingAndStopsAtOnce) {
  test::TempSocketPath temp;
  SimulatedDevice device(SimulatedDeviceConfig{{2, 5, 0, 3}, 0, 120, 7, 1}, [] { return 0; });
  SocketDeviceServer server(temp.path(), device);
  ASSERT_EQ(server.error(), "");
  std::thread serving([&] { server.run(); });

  const auto flood = [&] {
    const int fd = connectTo(temp.path());
    WireReport request{};
    request[1] = 0xA0;  // Connect: answered at once
    for (int k = 0; k < 100000; ++k)
      if (!writeAll(fd, request.data(), request.size(), 50)) break;
    return fd;
  };
  const int greedy = flood();
  ASSERT_GE(greedy, 0);
  const auto flooded = Clock::now();
  pollfd p{greedy, POLLRDHUP, 0};
  EXPECT_EQ(::poll(&p, 1, kPeerWaitMs), 1);
  EXPECT_LE(Clock::now() - flooded, kHeldAtMost);
  ::close(greedy);

  Host next(temp.path());
  EXPECT_EQ(next.ask(buildConnect()).substr(0, 2), "AF");
  next.link.close();

  // Stopped while it waits on another host that doesn't read.
  const int stuck = flood();
  const auto stopped = Clock::now();
  server.stop();
  serving.join();
  EXPECT_LE(Clock::now() - stopped, milliseconds(500));
  ::close(stuck);
}

}  // namespace
}  // namespace vamo
