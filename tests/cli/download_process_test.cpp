// vamo-cli download in a process of its own, against vamo-cli simulate in another.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/frames.h"
#include "device/socket_backend.h"
#include "device/temp_socket.h"

namespace vamo {
namespace {

const std::string kData = VAMO_SAMPLE_DATA_DIR;

// A vamo-cli child whose standard output and error are read with a time limit on every wait,
// and that does not outlive the test.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    args.insert(args.begin(), VAMO_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void signal(int s) { ::kill(pid_, s); }

  // Waits for a line of standard output containing text; false after timeoutMs without it.
  bool waitFor(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || !readSome(static_cast<int>(left))) return false;
    }
    return true;
  }
  // Reads both outputs to their end and reaps the child: its exit code, -1 on a time-out.
  int finish(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_ >= 0 || err_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || !readSome(static_cast<int>(left))) break;
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string out, err;

 private:
  bool readSome(int timeoutMs) {
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_ : err_;
      if (fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char b[512];
      const ssize_t n = ::read(fd, b, sizeof b);
      if (n <= 0) {
        ::close(fd);
        fd = -1;
      } else {
        (i == 0 ? out : err).append(b, static_cast<size_t>(n));
      }
    }
    return true;
  }
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

// The download against a device in another process, over its socket: loaded, started, and
// the device saw every request the dialog sends.
TEST(DownloadCommand, StartsTheDeviceServedBySimulate) {
  test::TempSocketPath temp;
  Child device({"simulate", "--socket", temp.path()});
  ASSERT_TRUE(device.running());
  ASSERT_TRUE(device.waitFor("serving on", 5000)) << device.err;

  Child download({"download", "--data", kData, "--device", "unix:" + temp.path(), "--start", "P1"});
  ASSERT_EQ(download.finish(10000), 0) << download.out << download.err;
  EXPECT_NE(download.out.find("progress 3/3\n"), std::string::npos) << download.out;
  EXPECT_EQ(download.out.rfind("started\n"), download.out.size() - 8) << download.out;
  EXPECT_TRUE(download.err.empty()) << download.err;

  ASSERT_TRUE(device.waitFor("StartRun  C0 02 C2 00", 5000)) << device.out;
  for (const char* request : {"Connect", "LoadInfoHead", "LoadControl", "LoadIndexs",
                              "LoadTherapies", "QueryChecksums"}) {
    EXPECT_NE(device.out.find(std::string(request) + "  "), std::string::npos) << request;
  }
  device.signal(SIGTERM);
  EXPECT_EQ(device.finish(5000), 0);
}

// While this program's link holds the device, a second program finds it absent and says who
// holds it.
TEST(DownloadCommand, SecondProgramFindsTheDeviceHeld) {
  test::TempSocketPath temp;
  Child device({"simulate", "--socket", temp.path()});
  ASSERT_TRUE(device.waitFor("serving on", 5000)) << device.err;
  SocketBackend backend(temp.path());
  DeviceLink link(backend, kDefaultProductId);
  ASSERT_TRUE(link.send(buildConnect()));

  Child download({"download", "--data", kData, "--device", "unix:" + temp.path(), "P1"});
  EXPECT_EQ(download.finish(10000), 1);
  EXPECT_NE(download.err.find("another program (process " + std::to_string(::getpid()) +
                              ") holds the device"),
            std::string::npos)
      << download.err;
  EXPECT_EQ(download.out.rfind("failed\n"), download.out.size() - 7) << download.out;
  link.close();
}

// Ctrl-C is the close box: the conversation ends where it is, exit 130.
TEST(DownloadCommand, InterruptClosesWith130) {
  Child download({"download", "--data", kData, "--device", "sim", "--fault", "busy", "--running",
                  "abort", "--start", "P1"});
  ASSERT_TRUE(download.waitFor("\n", 5000));  // the first line: it is calling the device
  download.signal(SIGINT);
  EXPECT_EQ(download.finish(5000), 130) << download.out << download.err;
  EXPECT_EQ(download.out.rfind("interrupted\n"), download.out.size() - 12) << download.out;
}

}  // namespace
}  // namespace vamo
