#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "cli/commands.h"
#include "device/device_link.h"
#include "device/frames.h"
#include "device/socket_backend.h"
#include "device/temp_socket.h"

namespace vamo {
namespace {

using test::Child;

const std::string kData = VAMO_SAMPLE_DATA_DIR;

std::string lastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return text.substr(from, end + 1 - from);
}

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

struct Outcome {
  int exitCode = -1;
  std::string out;
};

Outcome runCli(std::vector<std::string> args) {
  CLI::App app;
  int exitCode = 0;
  cli::registerDownloadCommand(app, exitCode);
  args.insert(args.begin(), {"vamo-cli", "download", "--data", kData});
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream captured, errors;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(errors.rdbuf());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError&) {
    exitCode = 2;
  }
  std::cout.rdbuf(old);
  std::cerr.rdbuf(oldErr);
  return {exitCode, captured.str()};
}

// How each ending is told, against the simulated device in process, in real time (the
// failures end within a few ticks).
TEST(DownloadCommand, ExitCodesAndOutcomes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* outcome;  // the last line
  };
  const std::vector<Case> cases = {
      {{"--device", "sim", "P9999"}, 1, "refused"},
      {{"--device", "sim", "--version", "0.9.9.9", "P1"}, 1, "version too low"},
      {{"--device", "sim", "--fault", "busy", "P1"}, 1, "left running"},
      {{"--device", "sim", "--fault", "empty-polls", "P1"}, 1, "failed"},
      {{"--device", "sim", "--quiet", "--fault", "unacknowledged-start", "--start", "T1"},
       1,
       "not started"},
      {{"--device", "sim", "--quiet", "W"}, 0, "loaded"},
      {{"--device", "sim", "--quiet", "--start", "--start-item", "1", "T1", "W"}, 0, "started"},
      {{"--device", "sim", "P1", "Q"}, 2, ""},
      {{"--device", "sim", "--start-item", "2", "P1", "W"}, 2, ""},
      {{"--device", "nowhere", "P1"}, 2, ""},
      {{"--device", "sim", "--selftest", "P1"}, 2, ""},
      {{"--device", "sim", "P1", "P1", "P1", "P1", "P1", "P1", "P1", "P1", "P1", "P1",
        "P1",       "P1",  "P1", "P1", "P1", "P1", "P1", "P1", "P1", "P1", "P1"},
       2,
       ""},
  };
  for (const Case& c : cases) {
    const Outcome r = runCli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << "\n" << r.out;
    if (c.exitCode != 2) {
      EXPECT_EQ(lastLine(r.out), c.outcome) << r.out;
    }
  }
}

// Without --quiet every list line comes in the data folder's language, and the progress as
// lines on a pipe; with --quiet only the outcome line is left.
TEST(DownloadCommand, ListLinesAndProgress) {
  const Outcome loud = runCli({"--device", "sim", "T30"});
  ASSERT_EQ(loud.exitCode, 0) << loud.out;
  EXPECT_NE(loud.out.find("progress 0/1\nprogress 1/1\n"), std::string::npos) << loud.out;
  EXPECT_EQ(loud.out.find("(list text"), std::string::npos) << loud.out;
  EXPECT_GT(std::count(loud.out.begin(), loud.out.end(), '\n'), 6) << loud.out;
  const Outcome quiet = runCli({"--device", "sim", "--quiet", "T30"});
  EXPECT_EQ(quiet.out, "loaded\n");
}

}  // namespace
}  // namespace vamo
