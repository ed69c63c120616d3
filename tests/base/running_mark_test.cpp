#include "base/running_mark.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vamo {
namespace {

#ifdef _WIN32
// Whether the setup program would see a running vamo by the mutex of that name.
bool markSeen(const wchar_t* name) {
  HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (h != nullptr) {
    CloseHandle(h);
    return true;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;
}
#endif

// The marks are there exactly while a program holds them, and a second copy of the program
// holds them as well: they stay until the last copy has ended.
TEST(RunningMark, SeenWhileAnyCopyHoldsIt) {
#ifdef _WIN32
  for (const wchar_t* name : {L"Global\\vamo-running", L"Local\\vamo-running"}) {
    SCOPED_TRACE(testing::Message() << (name[0] == L'G' ? "Global" : "Local"));
    EXPECT_FALSE(markSeen(name));
    {
      const RunningMark first;
      EXPECT_TRUE(first.held());
      EXPECT_TRUE(markSeen(name));
      {
        const RunningMark second;
        EXPECT_TRUE(second.held());
      }
      EXPECT_TRUE(markSeen(name)) << "the second copy's end took the first's mark away";
    }
    EXPECT_FALSE(markSeen(name));
  }
#else
  const RunningMark mark;
  EXPECT_TRUE(mark.held());  // nothing to hold here
#endif
}

}  // namespace
}  // namespace vamo
