// The hidapi backend against a fake hidapi library (support/fake_hidapi.cpp): the order in which it
// tries the devices and the lock it takes on each, a failed read told from a time-out, a short
// read, a device this user may not open, and the bound on the reports it throws away before a
// request.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/device_lock.h"
#include "device/frames.h"
#include "device/hid_backend.h"
#include "device/hidapi_calls.h"
#include "support/data_files.h"
#include "support/fake_hidapi.h"

namespace vamo {
namespace {

namespace fake = vamo::fakehid;
constexpr unsigned short kProduct = kDefaultProductId;

std::vector<unsigned char> reportOf(size_t size, unsigned char first) {
  std::vector<unsigned char> r(size, 0x11);
  if (size > 0) r[0] = first;
  return r;
}

// A fresh fake bus, device nodes as files of a folder of the test's own (so that a lock kept on
// the node, or one named after it, works alike), and the device locks in that folder too.
class HidapiBackendTest : public ::testing::Test {
 protected:
  HidapiBackendTest() {
    fake::reset();
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
    ::setenv("XDG_RUNTIME_DIR", locks_.path().c_str(), 1);
  }
  ~HidapiBackendTest() override {
    backend.reset();
    if (oldRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    fake::reset();
  }

  // A device on the bus with a node of its own; the path.
  std::string plugIn(unsigned short vendor, unsigned short product, bool opens = true) {
    std::string path =
        (nodes_.path() / ("hidraw" + std::to_string(fake::bus().devices.size()))).string();
    std::ofstream(path).put('\0');
    fake::Device d;
    d.vendorId = vendor;
    d.productId = product;
    d.path = path;
    d.product = L"therapy device";
    d.opens = opens;
    fake::bus().devices.push_back(d);
    return path;
  }
  std::vector<std::string> opened() const {
    std::vector<std::string> out;
    for (const fake::Call& c : fake::callsStarting("open ")) out.push_back(c.what.substr(5));
    return out;
  }

  test::TempDir nodes_;
  test::TempDir locks_;
  std::optional<std::string> oldRuntime_;
  std::unique_ptr<HidBackend> backend = makeHidapiBackend(fake::calls);
};

TEST_F(HidapiBackendTest, TriesTheMatchingDevicesInOrderEachUnderItsLock) {
  const std::string other = plugIn(kDeviceVendorId, 0x1234);
  const std::string refuses = plugIn(kDeviceVendorId, kProduct, /*opens=*/false);
  const std::string held = plugIn(kDeviceVendorId, kProduct);
  const std::string free = plugIn(kDeviceVendorId, kProduct);
  const std::string later = plugIn(kDeviceVendorId, kProduct);
  DeviceLock otherProgram;  // another program of ours has this one
  auto lock = [](DeviceLock& l, const std::string& node) {
    return l.acquire(node, LockFile::Existing) == LockResult::Taken;
  };
  ASSERT_TRUE(lock(otherProgram, held));

  ASSERT_TRUE(backend->open(kDeviceVendorId, kProduct));
  // The other product is never opened, the held one is passed over without being opened, and
  // the search stops at the first that opens.
  EXPECT_EQ(opened(), (std::vector<std::string>{refuses, free}));
  EXPECT_EQ(fake::bus().openHandles, 1);
  EXPECT_EQ(fake::bus().liveEnumerations, 0);
  // The one that would not open left its lock; the one opened holds its own.
  DeviceLock probe;
  EXPECT_TRUE(lock(probe, refuses));
  probe.release();
  EXPECT_FALSE(lock(probe, free));
  EXPECT_TRUE(lock(probe, later));
  probe.release();

  // Closing the device keeps it this program's until the device is let go.
  backend->close();
  EXPECT_EQ(fake::bus().openHandles, 0);
  EXPECT_FALSE(lock(probe, free));
  backend->releaseDevice();
  EXPECT_TRUE(lock(probe, free));
  probe.release();

  // Each open searches again from the first: now the held one is free and comes first.
  otherProgram.release();
  fake::bus().calls.clear();
  ASSERT_TRUE(backend->open(kDeviceVendorId, kProduct));
  EXPECT_EQ(opened(), (std::vector<std::string>{refuses, held}));
  backend->releaseDevice();
  (void)other;
}

TEST_F(HidapiBackendTest, NoMatchingDeviceThatOpensIsNoDevice) {
  plugIn(kDeviceVendorId, 0x1234);
  plugIn(kDeviceVendorId, kProduct, /*opens=*/false);
  EXPECT_FALSE(backend->open(kDeviceVendorId, kProduct));
  EXPECT_EQ(fake::bus().openHandles, 0);
  EXPECT_EQ(fake::bus().liveEnumerations, 0);
  WireReport r{};
  EXPECT_FALSE(backend->write(r));
  DeviceReport out{};
  EXPECT_FALSE(backend->read(out, 1000));
}

// Through the link: a whole report is the reply; a time-out, a read that fails and a report
// shorter than 64 bytes are no reply (the link hands back the one before and closes), and the
// backend asks for the link's 1000 ms every time.
TEST_F(HidapiBackendTest, OnlyAWholeReportIsAReply) {
  const std::string path = plugIn(kDeviceVendorId, kProduct);
  fake::Device& d = *fake::device(path);
  d.reads = {fake::report(reportOf(64, 0xAF)), fake::timeOut(),
             fake::report(reportOf(64, 0xC3)), fake::readError(),
             fake::report(reportOf(8, 0x77)),  fake::report(reportOf(63, 0x66)),
             fake::report(reportOf(64, 0x55))};
  struct Expect {
    bool got;
    unsigned char first;
  };
  const Expect expected[] = {{true, 0xAF},  {false, 0xAF}, {true, 0xC3}, {false, 0xC3},
                             {false, 0xC3}, {false, 0xC3}, {true, 0x55}};
  DeviceLink link(*backend, kProduct);
  int closes = 0;
  for (const Expect& e : expected) {
    DeviceReport out{};
    ASSERT_TRUE(link.receive(out));
    EXPECT_EQ(link.gotReport(), e.got);
    EXPECT_EQ(out[0], e.first);
    EXPECT_EQ(out[63], 0x11);  // never padded with zeros
    EXPECT_EQ(link.linkOpen(), e.got);
    if (!e.got) ++closes;
  }
  EXPECT_EQ(static_cast<int>(fake::callsStarting("close ").size()), closes);
  for (const fake::Call& c : fake::callsStarting("read ")) {
    EXPECT_EQ(c.what, "read " + path + " 1000");
  }
}

// Reports waiting before a request were not asked for by it: they are read away with no wait
// before each write, but no more than 256, so that a device that never stops sending can't
// hold the caller; the request is written all the same.
TEST_F(HidapiBackendTest, DiscardsWaitingReportsBeforeAWriteWithinABound) {
  const std::string path = plugIn(kDeviceVendorId, kProduct);
  fake::Device& d = *fake::device(path);
  DeviceLink link(*backend, kProduct);
  struct Case {
    int waiting;
    size_t discarded;  // zero-time reads, the last finding nothing when fewer than the bound
  };
  for (const Case c : {Case{0, 1}, Case{3, 4}, Case{-1, 256}}) {
    SCOPED_TRACE(c.waiting);
    d.waiting = c.waiting;
    fake::bus().calls.clear();
    ASSERT_TRUE(link.send(buildPoll()));
    EXPECT_EQ(fake::callsStarting("read " + path + " 0").size(), c.discarded);
    const std::vector<fake::Call> writes = fake::callsStarting("write ");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].bytes.size(), kWireReportSize);
    EXPECT_EQ(writes[0].bytes[0], 0x00);                        // the report ID
    EXPECT_EQ(writes[0].bytes[1], 0xC1);                        // Poll
    EXPECT_EQ(fake::bus().calls.back().what, "write " + path);  // after the discarding
    EXPECT_TRUE(link.linkOpen());
  }
}

// A device node this user may not open is told from one that fails otherwise, so that probe can
// name the missing udev rule. The check runs as an ordinary user: as root every node is open.
TEST_F(HidapiBackendTest, ANodeThisUserMayNotOpenIsNoAccess) {
  const std::string denied = plugIn(kDeviceVendorId, kProduct, /*opens=*/false);
  const std::string opens = plugIn(kDeviceVendorId, kProduct);
  const std::string broken = plugIn(kDeviceVendorId, kProduct, /*opens=*/false);
  const std::string gone = (nodes_.path() / "hidraw9").string();
  ASSERT_EQ(::chmod(denied.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(broken.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(opens.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(nodes_.path().c_str(), 0755), 0);

  auto check = [&](const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
      ::_exit(static_cast<int>(backend->checkOpen(path)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const int runAsUser = check(opens);
  if (runAsUser == 99) GTEST_SKIP() << "can't run the check as an ordinary user";
  EXPECT_EQ(runAsUser, static_cast<int>(OpenCheck::Opened));
  EXPECT_EQ(check(denied), static_cast<int>(OpenCheck::NoAccess));
  EXPECT_EQ(check(broken), static_cast<int>(OpenCheck::Failed));
  EXPECT_EQ(check(gone), static_cast<int>(OpenCheck::Failed));
}

TEST_F(HidapiBackendTest, EnumeratesTheVendorsDevicesWithTheirProducts) {
  const std::string a = plugIn(kDeviceVendorId, 0x1234);
  plugIn(0x1111, kProduct);
  const std::string b = plugIn(kDeviceVendorId, kProduct);
  const std::vector<HidDeviceInfo> found = backend->enumerate(kDeviceVendorId);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, a);
  EXPECT_EQ(found[0].productId, 0x1234);
  EXPECT_EQ(found[1].path, b);
  EXPECT_EQ(found[1].product, "therapy device");
  EXPECT_EQ(fake::bus().liveEnumerations, 0);
}

// hidapi is taken when the backend first needs it, once, and made ready then; without it no
// device is ever present and nothing fails louder than an absent device.
TEST_F(HidapiBackendTest, TakesHidapiOnFirstUseAndWithoutItFindsNoDevice) {
  const std::string path = plugIn(kDeviceVendorId, kProduct);
  int loads = 0;
  backend = makeHidapiBackend([&loads] {
    ++loads;
    return fake::calls();
  });
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(fake::bus().initCount, 0);
  EXPECT_EQ(backend->enumerate(kDeviceVendorId).size(), 1u);
  ASSERT_TRUE(backend->open(kDeviceVendorId, kProduct));
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(fake::bus().initCount, 1);
  backend.reset();
  EXPECT_EQ(fake::bus().exitCount, 1);
  EXPECT_EQ(fake::bus().openHandles, 0);

  backend = makeHidapiBackend([] { return static_cast<const HidapiCalls*>(nullptr); });
  EXPECT_FALSE(backend->open(kDeviceVendorId, kProduct));
  EXPECT_TRUE(backend->enumerate(kDeviceVendorId).empty());
  EXPECT_EQ(backend->checkOpen(path), OpenCheck::Failed);
  WireReport r{};
  EXPECT_FALSE(backend->write(r));
  backend.reset();
  EXPECT_EQ(fake::bus().initCount, 1);
  EXPECT_EQ(fake::bus().exitCount, 1);
}

}  // namespace
}  // namespace vamo
