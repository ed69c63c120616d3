// vamo-cli list in process: a saved list printed as the window shows it, and written from items.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/data_files.h"

namespace vamo {
namespace {

const std::string kData = VAMO_SAMPLE_DATA_DIR;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs vamo-cli in process with the given arguments, the program name put in front. Each call has
// its own CLI::App and its own captured streams; a command line that CLI11 rejects gives 2.
Outcome runCli(std::vector<std::string> args) {
  CLI::App app;
  int exitCode = 0;
  cli::registerListCommand(app, exitCode);
  cli::registerDownloadCommand(app, exitCode);
  args.insert(args.begin(), "vamo-cli");
  std::vector<char*> argv;
  argv.reserve(args.size());
  // These pointers stay valid only while args is left alone.
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream captured, errors;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(errors.rdbuf());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError&) {
    exitCode = 2;
  }
  // The global streams get their buffers back before the local ones are destroyed; the test's own
  // output needs them too.
  std::cout.rdbuf(old);
  std::cerr.rdbuf(oldErr);
  return {exitCode, captured.str(), errors.str()};
}

TEST(ListCommand, ASavedListPrintsAsTheWindowShowsIt) {
  test::TempDir dir;
  const std::string file = (dir.path() / "daily.json").string();
  // The lower-case "w" is on purpose: the item letters are taken in either case.
  const Outcome saved = runCli({"list", "--data", kData, "--save", file, "P1", "T90", "w", "P3"});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  const Outcome shown = runCli({"list", "--data", kData, file});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  // Four item lines, the end line and the total, in the language of the sample's vamo.cff.
  std::istringstream in(shown.out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The 90 seconds of T90 show as 1:30. Program 3 stands right-aligned in three columns, hence "
  // 3 ". The total has three columns for its minutes, which puts the colon at index 3.
  ASSERT_EQ(lines.size(), 6u) << shown.out;
  EXPECT_EQ(lines[0].substr(0, 4), "  1 ");
  EXPECT_EQ(lines[1].substr(lines[1].size() - 4), "1:30");
  EXPECT_EQ(lines[3].substr(0, 4), "  3 ");
  EXPECT_EQ(lines[5].find(':'), 3u) << lines[5];  // "%3d:%02d"
}

TEST(ListCommand, RefusalsAndBadInput) {
  test::TempDir dir;
  const std::string file = (dir.path() / "list.json").string();
  test::writeText(file,
                  "{\"format\": \"vamo control list\", \"version\": 1, \"items\": [{\"kind\": "
                  "\"pause\", \"seconds\": 7000}]}");
  const std::string empty = (dir.path() / "empty.json").string();
  ASSERT_EQ(runCli({"list", "--data", kData, "--save", empty}).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;  // a part of standard error
  };
  const std::vector<Case> cases = {
      {{"list", "--data", kData, file}, 1, "item 1: a pause of 7000 seconds"},
      {{"list", "--data", kData, (dir.path() / "none.json").string()}, 1, "can't be opened"},
      {{"list", "--data", kData, file, "P1"}, 2, "with --save only"},
      // One status per kind of fault: a program the library lacks is the data's refusal, as it is
      // for download; a bad list file is 1 for download --list as for list.
      {{"list", "--data", kData, "--save", file, "W", "P9999"},
       1,
       "vamo-cli list: item 2: program 9999 is not in the library"},
      {{"list", "--data", kData, "--save", file, "Q"}, 2, "vamo-cli list: not an item: Q"},
      {{"list", "--data", kData, "--save", file, "T0"},
       2,
       "vamo-cli list: T0: a pause is 1 to 6059 seconds, 0:01 to 100:59"},
      {{"list", "--data", kData, "--save", (dir.path() / "no" / "x.json").string(), "W"},
       1,
       "could not be saved"},
      {{"download", "--data", kData, "--device", "sim", "--list", file}, 1, "7000 seconds"},
      {{"download", "--data", kData, "--device", "sim", "--selftest", "--list", file},
       2,
       "no items"},
      {{"download", "--data", kData, "--device", "sim", "--list", empty}, 2, "give 1 to 20 items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = runCli(c.args);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  }
  // The refused save left the earlier file as it was.
  EXPECT_NE(runCli({"list", "--data", kData, file}).err.find("7000"), std::string::npos);
}

#ifndef _WIN32
// A FIFO in the place of a list is refused at once, read or written (nothing ever comes to its
// other end), and a list whose mode doesn't let it be written is refused and left as it was.
TEST(ListCommand, FifosAndReadOnlyListsAreRefusedAtOnce) {
  test::TempDir dir;
  const std::string fifo = (dir.path() / "fifo.json").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string locked = (dir.path() / "locked.json").string();
  ASSERT_EQ(runCli({"list", "--data", kData, "--save", locked, "W"}).exitCode, 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0400), 0);
  const std::string shown = runCli({"list", "--data", kData, locked}).out;
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* err;
  } cases[] = {
      {{"list", "--data", kData, fifo}, 1, "The file can't be read. (is not a regular file)"},
      {{"download", "--data", kData, "--device", "sim", "--list", fifo},
       1,
       "is not a regular file"},
      {{"list", "--data", kData, "--save", fifo, "W"}, 1, "(is a FIFO that nothing reads)"},
      {{"list", "--data", kData, "--save", locked, "P1"}, 1, "could not be saved. (is read-only)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const Outcome o = runCli(c.args);
    EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  }
  // The refused save left the list as it was.
  EXPECT_EQ(runCli({"list", "--data", kData, locked}).out, shown);
}
#endif

TEST(ListCommand, TheSavedListAndTheItemsAfterItMakeAtMostTwenty) {
  test::TempDir dir;
  const std::string file = (dir.path() / "long.json").string();
  std::vector<std::string> save{"list", "--data", kData, "--save", file};
  // Nineteen saved items leave room for one more: with two the download has 21 and is refused,
  // with one it has exactly 20 and runs.
  for (int i = 0; i < 19; ++i) save.push_back("W");
  ASSERT_EQ(runCli(save).exitCode, 0);
  const Outcome o =
      runCli({"download", "--data", kData, "--device", "sim", "--list", file, "W", "W"});
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_NE(o.err.find("give 1 to 20 items (or --selftest), the saved list's included"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(runCli({"download", "--data", kData, "--device", "sim", "--quiet", "--list", file, "W"})
                .exitCode,
            0);
}

}  // namespace
}  // namespace vamo
