// vamo-cli download in process, against the simulated device in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace vamo {
namespace {

const std::string kData = VAMO_SAMPLE_DATA_DIR;

std::string lastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return text.substr(from, end + 1 - from);
}

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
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
  return {exitCode, captured.str(), errors.str()};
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
       "not confirmed"},
      {{"--device", "sim", "--quiet", "--fault", "lost-start-ack", "--start", "T1"},
       1,
       "not confirmed"},
      {{"--device", "sim", "--quiet", "W"}, 0, "loaded"},
      {{"--device", "sim", "--quiet", "--start", "--start-at", "2", "T1", "W"}, 0, "started"},
      {{"--device", "sim", "P1", "Q"}, 2, ""},
      {{"--device", "sim", "--start-at", "3", "P1", "W"}, 2, ""},
      {{"--device", "sim", "--start-at", "0", "P1", "W"}, 2, ""},
      {{"--device", "sim", "--start-item", "1", "P1", "W"}, 2, ""},  // gone: it counted from 0
      {{"--device", "unix:/nowhere", "--speed", "5", "P1"}, 2, ""},  // no effect on a socket
      {{"--device", "hid", "--power", "100", "P1"}, 2, ""},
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

// A list the window would not download is a usage error, said before any device is asked.
TEST(DownloadCommand, AnEmptyListIsAUsageError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--device", "sim"},
        std::vector<std::string>{"--device", "sim", "--start"}}) {
    const Outcome r = runCli(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "vamo-cli download: give 1 to 20 items (or --selftest)\n");
  }
  EXPECT_EQ(runCli({"--device", "sim", "--quiet", "--selftest"}).out, "loaded\n");
}

// Without --quiet every list line comes in the data folder's language, and the progress as
// lines on a pipe; with --quiet only the outcome line is left. "Press Start to begin." only
// where Start is asked for: never with --start, nor without a terminal to ask on.
TEST(DownloadCommand, ListLinesAndProgress) {
  const Outcome loud = runCli({"--device", "sim", "T30"});
  ASSERT_EQ(loud.exitCode, 0) << loud.out;
  EXPECT_NE(loud.out.find("progress 0/1\nprogress 1/1\n"), std::string::npos) << loud.out;
  EXPECT_EQ(loud.out.find("(list text"), std::string::npos) << loud.out;
  EXPECT_GT(std::count(loud.out.begin(), loud.out.end(), '\n'), 6) << loud.out;
  EXPECT_NE(loud.out.find("The device holds the control list.\n"), std::string::npos);
  EXPECT_EQ(loud.out.find("Press Start to begin."), std::string::npos) << loud.out;
  const Outcome started = runCli({"--device", "sim", "--start", "T30"});
  ASSERT_EQ(started.exitCode, 0) << started.out;
  EXPECT_EQ(started.out.find("Press Start to begin."), std::string::npos) << started.out;
  const Outcome quiet = runCli({"--device", "sim", "--quiet", "T30"});
  EXPECT_EQ(quiet.out, "loaded\n");
}

}  // namespace
}  // namespace vamo
