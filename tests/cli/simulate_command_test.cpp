// vamo-cli simulate in a child process, driven through the socket backend like vamo-demo would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/frames.h"
#include "device/socket_backend.h"
#include "device/temp_socket.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// Reads a child's output with a time limit on every wait.
class ChildOutput {
 public:
  // Takes over fd, the reading end of the pipe, and closes it in the destructor.
  explicit ChildOutput(int fd) : fd_(fd) {}
  ~ChildOutput() { ::close(fd_); }
  // Up to and including the next newline; false at the end or after timeoutMs without one.
  bool line(std::string& out, int timeoutMs) {
    // One read may bring several lines or part of one, so what follows the newline stays in the
    // buffer: of "Connect  A0\nQue" the caller gets the first line, and "Que" waits for the next
    // call. The time limit holds for each wait, not for the whole call.
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        out = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      if (!more(timeoutMs)) return false;
    }
  }
  // Reads until the output ends or stays silent for timeoutMs. Lines not yet fetched with line()
  // are part of the result.
  std::string rest(int timeoutMs) {
    while (more(timeoutMs)) {
    }
    return buffer_;
  }

 private:
  // False on a timeout, an error or the end of the output alike; callers can't tell them apart.
  bool more(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char b[512];
    const ssize_t n = ::read(fd_, b, sizeof b);
    if (n <= 0) return false;
    buffer_.append(b, static_cast<size_t>(n));
    return true;
  }
  int fd_;
  std::string buffer_;
};

TEST(SimulateCommand, ServesAnotherProcessUntilStopped) {
  test::TempSocketPath temp;
  int pipeFds[2];
  // With O_CLOEXEC the child inherits neither end of the pipe. The copy that dup2 makes as its
  // standard output lacks the flag and stays open, so the output ends when the child does.
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  std::vector<std::string> args{VAMO_CLI_PATH, "simulate", "--socket", temp.path(),
                                "--version",   "2.5.0.3",  "--power",  "130"};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  // posix_spawn finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  // Whatever fails below, the child does not outlive the test.
  struct Reaper {
    // A reference, so that setting pid to -1 after the wait disarms the reaper; it must not signal
    // a number that may by then belong to another process.
    pid_t& pid;
    ~Reaper() {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reaper{pid};
  // The parent's own writing end is closed next. While it was open the pipe would never end, and
  // rest() would wait out its full time limit.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  ChildOutput output(pipeFds[0]);

  std::string first;
  // This line has to arrive before connecting, since it tells that the socket is being served.
  ASSERT_TRUE(output.line(first, 5000));
  EXPECT_EQ(first, "vamo-cli simulate: serving on " + temp.path());

  SocketBackend backend(temp.path());
  DeviceLink link(backend, kDefaultProductId);
  DeviceReport reply{};
  EXPECT_TRUE(link.send(buildConnect()));
  EXPECT_TRUE(link.receive(reply));
  EXPECT_TRUE(isConnectReply(reply));
  // Two requests and one reply: the query asks for the base state, the poll fetches it.
  EXPECT_TRUE(link.send(buildQueryBaseState()));
  EXPECT_TRUE(link.send(buildPoll()));
  EXPECT_TRUE(link.receive(reply));
  ASSERT_EQ(checkBaseStateReply(reply), ReplyCheck::Valid);
  const BaseStateReply base = readBaseStateReply(reply);
  EXPECT_EQ(base.version, (DeviceVersion{2, 5, 0, 3}));
  EXPECT_EQ(base.power, 130);
  link.close();

  std::string line;
  // The log has one line for each request, in the order sent: its name and its bytes.
  ASSERT_TRUE(output.line(line, 5000));
  EXPECT_EQ(line, "Connect  A0");
  ASSERT_TRUE(output.line(line, 5000));
  EXPECT_EQ(line, "QueryBaseState  C0 02 A4 00");
  ASSERT_TRUE(output.line(line, 5000));
  EXPECT_EQ(line, "Poll  C1");

  ::kill(pid, SIGTERM);
  // The three request lines are already taken, so an exact match also shows that nothing else was
  // logged.
  EXPECT_EQ(output.rest(5000), "vamo-cli simulate: stopped\n");
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);  // its output has ended: it is exiting
  pid = -1;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(temp.path()));
}

}  // namespace
}  // namespace vamo
