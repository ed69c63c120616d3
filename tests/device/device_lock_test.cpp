#include "device/device_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "device/device_hold.h"
#include "device/device_link.h"
#include "device/frames.h"
#include "device/simulated_device.h"
#include "device/socket_backend.h"
#include "device/socket_device_server.h"
#include "device/temp_socket.h"
#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// A stand-in for a device node: the lock of a hidraw device is on the node itself.
std::string makeNode(const test::TempDir& dir, const char* name = "hidraw3") {
  const fs::path node = dir.path() / name;
  std::ofstream(node) << "";
  return node.string();
}

// XDG_RUNTIME_DIR set to a value for the life of the object (unset for nullopt).
class RuntimeDir {
 public:
  explicit RuntimeDir(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    set(value);
  }
  ~RuntimeDir() { set(old_); }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

 private:
  static void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::optional<std::string> old_;
};

TEST(DeviceLock, OneHolderAtATimeWithItsProcessId) {
  test::TempDir dir;
  const std::string node = makeNode(dir);
  const std::string beside = (dir.path() / "device.sock.lock").string();
  for (const auto& [file, mode] :
       {std::pair{node, LockFile::Existing}, std::pair{beside, LockFile::MadeWhenMissing}}) {
    SCOPED_TRACE(file);
    DeviceLock first, second;
    EXPECT_FALSE(deviceLockHolder(file).has_value());
    ASSERT_EQ(first.acquire(file, mode), LockResult::Taken);
    EXPECT_EQ(second.acquire(file, mode), LockResult::Held);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(deviceLockHolder(file), static_cast<long>(::getpid()));
    first.release();
    EXPECT_FALSE(deviceLockHolder(file).has_value());
    EXPECT_EQ(second.acquire(file, mode), LockResult::Taken);
    EXPECT_TRUE(fs::exists(file));  // a lock file stays: removing it would make two locks
  }
}

// What can't be locked: a node that isn't there is no device; a lock file that can't be made is
// a device this program can't have, never a device without a lock.
TEST(DeviceLock, WhatCantBeLocked) {
  test::TempDir dir;
  DeviceLock lock;
  EXPECT_EQ(lock.acquire((dir.path() / "gone").string(), LockFile::Existing),
            LockResult::Unavailable);
  EXPECT_EQ(lock.acquire((dir.path() / "no" / "x.lock").string(), LockFile::MadeWhenMissing),
            LockResult::Held);
  fs::create_directory(dir.path() / "folder.lock");
  EXPECT_EQ(lock.acquire((dir.path() / "folder.lock").string(), LockFile::MadeWhenMissing),
            LockResult::Held);
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "planted.lock");
  EXPECT_EQ(lock.acquire((dir.path() / "planted.lock").string(), LockFile::MadeWhenMissing),
            LockResult::Held);
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));  // nothing made through the link
  EXPECT_FALSE(lock.held());
}

// Every user locks the file beside the socket: it is made readable for all whatever the umask.
TEST(DeviceLock, TheFileBesideASocketIsOpenToEveryUser) {
  test::TempDir dir;
  const std::string file = (dir.path() / "device.sock.lock").string();
  const mode_t old = ::umask(077);
  DeviceLock lock;
  const LockResult result = lock.acquire(file, LockFile::MadeWhenMissing);
  ::umask(old);
  ASSERT_EQ(result, LockResult::Taken);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The lock is the same for every program whatever its environment: no runtime folder, or two
// programs with two different ones, still meet on one lock.
TEST(DeviceLock, NoEnvironmentMakesASecondLock) {
  test::TempDir dir, runtimeA, runtimeB;
  const std::string node = makeNode(dir);
  DeviceLock first;
  {
    const RuntimeDir a(runtimeA.path().string());
    ASSERT_EQ(first.acquire(node, LockFile::Existing), LockResult::Taken);
  }
  for (const std::optional<std::string>& runtime :
       {std::optional<std::string>(runtimeB.path().string()), std::optional<std::string>()}) {
    const RuntimeDir other(runtime);
    DeviceLock second;
    EXPECT_EQ(second.acquire(node, LockFile::Existing), LockResult::Held);
  }
}

// A program in another process holds it: this one finds it held and names that process.
TEST(DeviceLock, AnotherProcessHoldsIt) {
  test::TempDir dir;
  const std::string node = makeNode(dir);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    DeviceLock lock;
    const bool taken = lock.acquire(node, LockFile::Existing) == LockResult::Taken;
    const char c = taken ? 'y' : 'n';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  DeviceLock lock;
  EXPECT_EQ(lock.acquire(node, LockFile::Existing), LockResult::Held);
  EXPECT_EQ(deviceLockHolder(node), static_cast<long>(child));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(lock.acquire(node, LockFile::Existing), LockResult::Taken);  // gone with its holder
  ::close(ready[0]);
  ::close(ready[1]);
}

// A hold keeps its device while that device is still the one the name gives, takes a device
// that was made anew under the same name again, and keeps what it had when another device is
// found held elsewhere.
TEST(DeviceHold, KeepsItsDeviceAndNotesOneHeldElsewhere) {
  test::TempDir dir;
  const std::string node = makeNode(dir, "hidraw0");
  const std::string other = makeNode(dir, "hidraw1");
  DeviceLock elsewhere;
  ASSERT_EQ(elsewhere.acquire(other, LockFile::Existing), LockResult::Taken);

  DeviceHold hold;
  EXPECT_EQ(hold.take(node, LockFile::Existing), LockResult::Taken);
  EXPECT_EQ(hold.take(node, LockFile::Existing), LockResult::Taken);  // still ours
  hold.startSearch();
  EXPECT_EQ(hold.take(other, LockFile::Existing), LockResult::Held);
  EXPECT_EQ(hold.heldElsewhere(), other);
  EXPECT_TRUE(hold.holding());  // what it had stays
  DeviceLock probe;
  EXPECT_EQ(probe.acquire(node, LockFile::Existing), LockResult::Held);
  hold.startSearch();
  EXPECT_FALSE(hold.heldElsewhere().has_value());

  // Unplugged and plugged in again: a new node under the old name is locked anew.
  fs::remove(node);
  makeNode(dir, "hidraw0");
  EXPECT_EQ(probe.acquire(node, LockFile::Existing), LockResult::Taken);
  EXPECT_EQ(hold.take(node, LockFile::Existing), LockResult::Held);
  probe.release();
  EXPECT_EQ(hold.take(node, LockFile::Existing), LockResult::Taken);
  hold.letGo();
  EXPECT_EQ(probe.acquire(node, LockFile::Existing), LockResult::Taken);
}

// A socket device served for the test, and links to it as separate programs would have them.
class SocketDeviceLock : public ::testing::Test {
 protected:
  SocketDeviceLock() : server(temp.path(), device) {}
  void SetUp() override {
    ASSERT_TRUE(server.error().empty()) << server.error();
    serving = std::thread([this] { server.run(); });
  }
  void TearDown() override {
    server.stop();
    if (serving.joinable()) serving.join();
  }
  static bool connects(DeviceLink& link) {
    DeviceReport reply{};
    return link.send(buildConnect()) && link.receive(reply) && isConnectReply(reply);
  }

  test::TempSocketPath temp;
  SimulatedDevice device{SimulatedDeviceConfig{}, [] { return int64_t{0}; }};
  SocketDeviceServer server;
  std::thread serving;
};

// Outside a hold, a second program's link finds the device held while the first link is open,
// and finds it again once that link has closed.
TEST_F(SocketDeviceLock, ALinkOutsideAHoldLetsGoWhenItCloses) {
  SocketBackend firstBackend(temp.path()), secondBackend(temp.path());
  DeviceLink first(firstBackend, kDefaultProductId), second(secondBackend, kDefaultProductId);
  ASSERT_TRUE(connects(first));
  EXPECT_FALSE(second.send(buildConnect()));
  EXPECT_TRUE(second.deviceHeld());
  EXPECT_EQ(second.heldLock(), socketLockFile(temp.path()));
  EXPECT_EQ(deviceLockHolder(*second.heldLock()), static_cast<long>(::getpid()));
  first.close();
  EXPECT_TRUE(connects(second));
  EXPECT_FALSE(second.deviceHeld());
  second.close();
}

// Within a hold the device stays the first program's across every close of its link (a
// time-out, a failed write); holds nest, and the last one to end lets it go.
TEST_F(SocketDeviceLock, AHoldLastsAcrossReopeningsUntilItsEnd) {
  SocketBackend firstBackend(temp.path()), secondBackend(temp.path());
  DeviceLink first(firstBackend, kDefaultProductId), second(secondBackend, kDefaultProductId);
  {
    const DeviceHoldScope dialog(first);
    ASSERT_TRUE(connects(first));
    {
      const DeviceHoldScope nested(first);  // the restart's download above the status dialog
      first.close();                        // that download's close
    }
    first.close();  // a time-out closes the link too
    EXPECT_FALSE(first.linkOpen());
    EXPECT_FALSE(second.send(buildConnect()));
    EXPECT_TRUE(second.deviceHeld());
    ASSERT_TRUE(connects(first));  // reopened: still this program's device
  }
  EXPECT_FALSE(first.linkOpen());
  EXPECT_TRUE(connects(second));
  second.close();
}

// The lock of a socket device stands beside the socket, named after its full path.
TEST(DeviceLock, SocketLocksStandBesideTheSocket) {
  test::TempSocketPath temp;
  EXPECT_EQ(fs::path(socketLockFile(temp.path())).filename(), "device.sock.lock");
  const fs::path here = fs::current_path();
  fs::current_path(fs::path(temp.path()).parent_path());
  EXPECT_EQ(socketLockFile("device.sock"), socketLockFile(temp.path()));
  EXPECT_EQ(socketLockFile("./device.sock"), socketLockFile(temp.path()));
  fs::current_path(here);
}

}  // namespace
}  // namespace vamo
