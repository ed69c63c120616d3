#include "device/device_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "device/device_link.h"
#include "device/frames.h"
#include "device/simulated_device.h"
#include "device/socket_backend.h"
#include "device/socket_device_server.h"
#include "device/temp_socket.h"

namespace vamo {
namespace {

TEST(DeviceLock, OneHolderAtATimeWithItsProcessId) {
  test::TempSocketPath temp;  // a unique path; the lock is named after it
  const std::string path = temp.path();
  DeviceLock first, second;
  EXPECT_FALSE(deviceLockHolder(path).has_value());
  ASSERT_TRUE(first.acquire(path));
  EXPECT_TRUE(first.acquire(path));  // already held by it
  EXPECT_FALSE(second.acquire(path));
  EXPECT_EQ(deviceLockHolder(path), static_cast<long>(::getpid()));
  first.release();
  EXPECT_FALSE(deviceLockHolder(path).has_value());
  EXPECT_FALSE(std::filesystem::exists(deviceLockFile(path)));  // no lock files left behind
  EXPECT_TRUE(second.acquire(path));
  EXPECT_TRUE(first.acquire(path + "x"));  // another device
}

TEST(DeviceLock, FileNamesKeepPathsApart) {
  EXPECT_NE(deviceLockFile("/dev/hidraw1"), deviceLockFile("/dev/hidraw_1"));
  EXPECT_EQ(deviceLockFile("/dev/hidraw1"), deviceLockFile("/dev/hidraw1"));
  EXPECT_EQ(deviceLockFile("/a/b").find('/', deviceLockFile("/a/b").rfind("vamo-device")),
            std::string::npos);
}

// A second program's link finds a device that another link holds absent, and finds it again
// once the first link has closed.
TEST(DeviceLock, SecondLinkFindsTheSocketDeviceHeld) {
  test::TempSocketPath temp;
  SimulatedDevice device(SimulatedDeviceConfig{}, [] { return int64_t{0}; });
  SocketDeviceServer server(temp.path(), device);
  ASSERT_TRUE(server.error().empty()) << server.error();
  std::thread serving([&] { server.run(); });

  SocketBackend firstBackend(temp.path()), secondBackend(temp.path());
  DeviceLink first(firstBackend, kDefaultProductId), second(secondBackend, kDefaultProductId);
  DeviceReport reply{};
  ASSERT_TRUE(first.send(buildConnect()));
  ASSERT_TRUE(first.receive(reply));
  EXPECT_TRUE(isConnectReply(reply));
  EXPECT_FALSE(second.send(buildConnect()));  // absent: the first program holds it
  EXPECT_EQ(deviceLockHolder(temp.path()), static_cast<long>(::getpid()));
  first.close();
  EXPECT_TRUE(second.send(buildConnect()));
  EXPECT_TRUE(second.receive(reply));
  EXPECT_TRUE(isConnectReply(reply));
  second.close();
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace vamo
