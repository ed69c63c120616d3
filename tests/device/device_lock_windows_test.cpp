#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "base/utf8_path.h"
#include "device/device_lock.h"
#include "support/data_files.h"

namespace vamo {
namespace {

// The locks live in %ProgramData%; the tests point it at a folder of their own.
class WindowsDeviceLock : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t old[MAX_PATH + 1];
    const DWORD n = GetEnvironmentVariableW(L"ProgramData", old, MAX_PATH + 1);
    hadOld_ = n > 0 && n <= MAX_PATH;
    if (hadOld_) {
      old_.assign(old, n);
    }
    SetEnvironmentVariableW(L"ProgramData", dir_.path().wstring().c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"ProgramData", hadOld_ ? old_.c_str() : nullptr);
  }
  test::TempDir dir_;
  std::wstring old_;
  bool hadOld_ = false;
};

TEST_F(WindowsDeviceLock, OneHolderAtATimeWithItsProcessId) {
  const std::string path = R"(\\?\hid#vid_04d8&pid_f1a0#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf})";
  EXPECT_EQ(deviceLockFile(path).rfind(utf8FromPath(dir_.path()) + "\\vamo\\locks\\", 0), 0u)
      << deviceLockFile(path);
  const auto take = [](DeviceLock& lock, const std::string& device) {
    return lock.acquire(device, LockFile::Existing);  // a device's lock file is made all the same
  };
  DeviceLock first, second;
  EXPECT_FALSE(deviceLockHolder(path).has_value());
  ASSERT_EQ(take(first, path), LockResult::Taken);
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(first.stillNamedBy(path));
  EXPECT_EQ(take(first, path), LockResult::Taken);  // taken again by its holder
  EXPECT_EQ(take(second, path), LockResult::Held);
  EXPECT_FALSE(second.held());
  EXPECT_EQ(deviceLockHolder(path), static_cast<long>(GetCurrentProcessId()));
  first.release();
  EXPECT_FALSE(deviceLockHolder(path).has_value());
  EXPECT_EQ(take(second, path), LockResult::Taken);
  EXPECT_EQ(take(first, path + "x"), LockResult::Taken);  // another device
  EXPECT_FALSE(first.stillNamedBy(path));
  EXPECT_NE(deviceLockFile(path), deviceLockFile(path + "x"));
}

// A lock that can't be made (its folder is a file here) counts as held, never as no lock at all.
TEST_F(WindowsDeviceLock, ALockThatCantBeTakenMeansHeld) {
  test::writeText(dir_.path() / "vamo", "not a folder");
  DeviceLock lock;
  EXPECT_EQ(lock.acquire("sim", LockFile::MadeWhenMissing), LockResult::Held);
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace vamo
