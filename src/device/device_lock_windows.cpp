// The device lock on Windows: an exclusive byte-range lock (LockFileEx) on a file named after the
// device's path in %ProgramData%\vamo\locks, the one folder that every user of the machine
// shares. The lock belongs to the open file handle, not to a thread, and the system lets go of it
// when the holding process ends, however it ends. The locked byte lies far beyond the file's
// end, so the holder's process id at its start stays readable to the others.
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/utf8_path.h"
#include "device/device_lock.h"

namespace vamo {

namespace {

constexpr DWORD kLockedByteHigh = 0x40000000;  // 2^62, past any real file's end
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring wide(const std::string& utf8) {
  return pathFromUtf8(utf8).wstring();
}

std::string environmentFolder(const wchar_t* name) {
  wchar_t value[MAX_PATH + 1];
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) {
    return {};
  }
  return utf8FromPath(std::filesystem::path(std::wstring(value, n)));
}

// FNV-1a over the path's bytes: the same name in every build of every version.
uint64_t pathHash(const std::string& path) {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : path) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  return hash;
}

HANDLE handleOf(intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

OVERLAPPED lockedByte() {
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = kLockedByteHigh;
  return at;
}

}  // namespace

std::string deviceLockFile(const std::string& path) {
  std::string name;
  for (char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
  }
  if (name.size() > 80) {
    name = name.substr(name.size() - 80);
  }
  const uint64_t hash = pathHash(path);
  char hex[17];
  for (int i = 15; i >= 0; --i) {
    hex[i] = "0123456789abcdef"[(hash >> (4 * (15 - i))) & 15];
  }
  hex[16] = '\0';
  std::string dir = environmentFolder(L"ProgramData");
  if (dir.empty()) {
    dir = environmentFolder(L"ALLUSERSPROFILE");
  }
  if (dir.empty()) {
    dir = "C:\\ProgramData";
  }
  return dir + "\\vamo\\locks\\vamo-device-" + name + "-" + std::string(hex, 16) + ".lock";
}

// The name a device goes by on Windows (its interface path, or a socket's) is no file to lock:
// its lock is a file of its own in the shared folder, made on first use whatever the mode.
LockResult DeviceLock::acquire(const std::string& device, LockFile) {
  release();
  const std::filesystem::path file = pathFromUtf8(deviceLockFile(device));
  CreateDirectoryW(file.parent_path().parent_path().c_str(), nullptr);
  CreateDirectoryW(file.parent_path().c_str(), nullptr);
  // The first user to lock a device makes its file; another user may only read it (the
  // folder's usual rights), which is enough to lock it, though not to write a process id.
  bool writable = true;
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    writable = false;
    handle = CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    return LockResult::Held;  // a lock that can't be had: the device counts as held
  }
  OVERLAPPED at = lockedByte();
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    CloseHandle(handle);
    return LockResult::Held;
  }
  if (writable) {
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    WriteFile(handle, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    SetEndOfFile(handle);
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  writesHolder_ = writable;
  file_ = device;
  return LockResult::Taken;
}

void DeviceLock::release() {
  if (!file_.empty()) {
    HANDLE handle = handleOf(handle_);
    if (writesHolder_) {
      // No process id stays behind for a later holder that can't write its own.
      SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
      SetEndOfFile(handle);
    }
    OVERLAPPED at = lockedByte();
    UnlockFileEx(handle, 0, 1, 0, &at);
    CloseHandle(handle);
  }
  handle_ = -1;
  writesHolder_ = false;
  file_.clear();
}

bool DeviceLock::stillNamedBy(const std::string& device) const {
  return held() && device == file_;
}

std::optional<long> deviceLockHolder(const std::string& path) {
  HANDLE handle = CreateFileW(wide(deviceLockFile(path)).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  OVERLAPPED at = lockedByte();
  if (LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    UnlockFileEx(handle, 0, 1, 0, &at);
    CloseHandle(handle);
    return std::nullopt;
  }
  char text[24] = {};
  DWORD n = 0;
  if (!ReadFile(handle, text, sizeof text - 1, &n, nullptr)) {
    n = 0;
  }
  CloseHandle(handle);
  long pid = 0;
  for (DWORD i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + (text[i] - '0');
    if (pid > 99999999) {
      return 0;
    }
  }
  return pid;
}

}  // namespace vamo
