#include "base/running_mark.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h, which it needs
#include <sddl.h>
#endif

namespace vamo {

#ifdef _WIN32

namespace {

// Every user may open the machine-wide mark (and so hold it as well while their copy runs):
// with the default security only its first holder's user could, and a second user's copy would
// run unseen once the first had ended. Opening it gives nothing beyond holding it.
HANDLE createMark(const wchar_t* name, bool everyone) {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (everyone && ConvertStringSecurityDescriptorToSecurityDescriptorW(
                      L"D:(A;;0x001F0001;;;WD)", SDDL_REVISION_1, &descriptor, nullptr)) {
    attributes.lpSecurityDescriptor = descriptor;
  }
  // Not owned: the mark is there while any copy holds a handle to it, whichever copy made it.
  HANDLE mark = CreateMutexW(descriptor ? &attributes : nullptr, FALSE, name);
  if (!mark && GetLastError() == ERROR_ACCESS_DENIED) {
    mark = OpenMutexW(SYNCHRONIZE, FALSE, name);
  }
  if (descriptor) {
    LocalFree(descriptor);
  }
  return mark;
}

}  // namespace

RunningMark::RunningMark()
    : global_(createMark(L"Global\\vamo-running", true)),
      local_(createMark(L"Local\\vamo-running", false)) {}

RunningMark::~RunningMark() {
  if (global_) {
    CloseHandle(global_);
  }
  if (local_) {
    CloseHandle(local_);
  }
}

bool RunningMark::held() const {
  return global_ && local_;
}

#else

RunningMark::RunningMark() = default;
RunningMark::~RunningMark() = default;
bool RunningMark::held() const {
  return true;
}

#endif

}  // namespace vamo
