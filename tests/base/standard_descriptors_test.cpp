// The standard descriptors of a process started without them.
#include "base/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

namespace vamo {
namespace {

// In a child whose descriptors in closed are shut: after the call, those are open on a character
// device (the null device), and the next file opened gets a number above 2. The exit code tells.
int childAfterClosing(std::initializer_list<int> closed) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int fd : closed) ::close(fd);
    ensureStandardDescriptors();
    for (int fd : closed) {
      struct stat st {};
      if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) ::_exit(10 + fd);
    }
    int pipes[2];
    if (::pipe(pipes) != 0 || pipes[0] < 3 || pipes[1] < 3) ::_exit(20);
    ::_exit(0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(StandardDescriptors, ClosedOnesAreOpenedBeforeAnythingElse) {
  EXPECT_EQ(childAfterClosing({1}), 0);
  EXPECT_EQ(childAfterClosing({2}), 0);
  EXPECT_EQ(childAfterClosing({0, 1, 2}), 0);
  EXPECT_EQ(childAfterClosing({1, 2}), 0);
}

// Open ones are left as they are: a pipe stays the pipe.
TEST(StandardDescriptors, OpenOnesStay) {
  int pipes[2];
  ASSERT_EQ(::pipe(pipes), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipes[1], 1);
    ensureStandardDescriptors();
    struct stat st {};
    ::_exit(::fstat(1, &st) == 0 && S_ISFIFO(st.st_mode) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(pipes[0]);
  ::close(pipes[1]);
}

}  // namespace
}  // namespace vamo
