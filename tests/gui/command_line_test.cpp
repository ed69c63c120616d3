// The command lines of vamo and vamo-demo: the window system's options set apart, and the
// programs run as child processes without any display to find.
#include "gui/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/child_process.h"

namespace vamo {
namespace {

using test::Child;

constexpr int kLong = 20000;
// No window system to be found: the answers must come before one is needed.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// An empty part is found in any text, at position 0, so such a check passes whatever the program
// wrote.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CommandLine, TheWindowSystemsOptionsAreSetApart) {
  // An option's value may be the next word or sit in the same one: from "-style=fusion",
  // "-reverse", "--sped", "60" the first two words go, one each, and the misspelt --sped stays for
  // the program's own parser to refuse. Names match whole, so -platforms stays, and nothing after
  // "--" is touched.
  const struct {
    std::vector<const char*> argv;
    std::vector<std::string> kept;
  } cases[] = {
      {{"vamo"}, {"vamo"}},
      {{"vamo", "-platform", "offscreen"}, {"vamo"}},
      {{"vamo", "--platform", "offscreen", "--speed", "5"}, {"vamo", "--speed", "5"}},
      {{"vamo", "-style=fusion", "-reverse", "--sped", "60"}, {"vamo", "--sped", "60"}},
      {{"vamo", "-display", ":1", "-geometry", "800x600", "-x"}, {"vamo", "-x"}},
      {{"vamo", "-reverse=1"}, {"vamo", "-reverse=1"}},  // takes no value
      {{"vamo", "-platforms", "x"}, {"vamo", "-platforms", "x"}},
      {{"vamo", "--", "-platform", "x"}, {"vamo", "--", "-platform", "x"}},
      {{"vamo", "-style"}, {"vamo"}},  // its value missing: Qt's to tell
  };
  for (const auto& c : cases) {
    // The first row holds the program name alone, so argv[1] may be read only after the size
    // check.
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "alone");
    // Unlike main's argv, these vectors end without a null pointer, so the count is the only
    // bound: for "vamo", "-style" it is 2 and there is no argv[2] to read as the value.
    EXPECT_EQ(withoutWindowSystemOptions(static_cast<int>(c.argv.size()), c.argv.data()), c.kept);
  }
}

struct ProgramCase {
  const char* program;
  std::vector<std::string> args;
  // 0 also makes the test demand an empty standard error.
  int exitCode;
  std::string out;  // a part of standard output
  std::string err;  // a part of standard error
};

TEST(CommandLine, HelpVersionAndUnknownOptionsWithoutADisplay) {
  const std::string version = VAMO_VERSION;
  const std::vector<ProgramCase> cases = {
      {VAMO_PATH, {"--help"}, 0, "Usage: vamo [OPTIONS] [FILE]", ""},
      {VAMO_PATH, {"-h"}, 0, "--version", ""},
      {VAMO_PATH, {"--version"}, 0, "vamo " + version + "\n", ""},
      {VAMO_PATH, {"--bogus"}, 2, "", "vamo: The following argument was not expected: --bogus"},
      // One list file is taken; a second argument is not.
      {VAMO_PATH, {"-platform", "offscreen", "a.vamolist", "b"}, 2, "", "Usage: vamo [OPTIONS]"},
      {VAMO_PATH, {"a.vamolist", "b"}, 2, "", "vamo: The following argument was not expected: b\n"},
      {VAMO_PATH, {"--bogus", "-h"}, 0, "Usage: vamo [OPTIONS]", ""},  // help comes first
      {VAMO_PATH,
       {"--help"},
       0,
       "vamo: the companion program of the therapy device, over USB HID\n"
       "Usage: vamo [OPTIONS] [FILE]\n\n"
       "Positionals:\n"
       "  FILE TEXT                   a saved control list to open\n\n"
       "Options:\n"
       "  -h,--help                   Print this help message and exit\n"
       "  --version                   print the program's version\n\n"
       "The window system's own options (-platform NAME, -style NAME, -reverse, ...) go on to "
       "it.\n",
       ""},
      {VAMO_DEMO_PATH, {"--help"}, 0, "Usage: vamo-demo [OPTIONS]", ""},
      {VAMO_DEMO_PATH, {"--version"}, 0, "vamo-demo " + version + "\n", ""},
      {VAMO_DEMO_PATH, {"--sped", "60"}, 2, "", "Usage: vamo-demo [OPTIONS]"},
      {VAMO_DEMO_PATH, {"--speed", "0"}, 2, "", "--speed"},
      {VAMO_DEMO_PATH, {"--speed", "3601"}, 2, "", "not in range 1 to 3600"},
      {VAMO_DEMO_PATH, {"--fault", "nonsense"}, 2, "", "vamo-demo: no such fault: nonsense"},
      {VAMO_DEMO_PATH,
       {"--socket", "/tmp/" + std::string(200, 's')},
       2,
       "",
       "vamo-demo: --socket: the socket path is 205 bytes long; a unix socket takes at most"},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
    Child child(c.program, c.args, kNoDisplay);
    EXPECT_EQ(child.finish(kLong), c.exitCode) << child.err;
    EXPECT_TRUE(has(child.out, c.out)) << child.out;
    EXPECT_TRUE(has(child.err, c.err)) << child.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(child.err, "");
    }
  }
}

// vamo reads its command line itself, vamo-demo with CLI11: an argument neither knows gets the
// same answer from both, in the same words.
TEST(CommandLine, VamoReadsArgumentsAsVamoDemoDoes) {
  const std::vector<std::vector<std::string>> cases = {
      // Each takes one argument as the list file; none here starts the program.
      {"a", "b"},
      {"a", "b", "c"},
      {"-x"},
      {"--bogus=3"},
      {"--", "x", "y"},
      {"x", "--", "y"},
      {"--", "--help", "x"},
      {"", ""},
      {"-", "-"},
      {"---x", "y"},
      {"--bogus", "-hx"},
      {"-xh"},
      {"-help", "--bad"},
      {"-h-", "--version=x"},
      {"-style", "fusion", "--sped", "60"},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args.front());
    Child vamo(VAMO_PATH, args, kNoDisplay);
    Child demo(VAMO_DEMO_PATH, args, kNoDisplay);
    EXPECT_EQ(vamo.finish(kLong), demo.finish(kLong));
    EXPECT_EQ(vamo.out.empty(), demo.out.empty());
    const std::string firstLine = demo.err.substr(0, demo.err.find('\n') + 1);
    EXPECT_EQ(vamo.err.substr(0, vamo.err.find('\n') + 1),
              firstLine.starts_with("vamo-demo:") ? "vamo:" + firstLine.substr(10) : firstLine);
  }
}

// The simulated device runs as fast in the window as behind vamo-cli.
TEST(CommandLine, OneSpeedRangeForTheSimulatedDeviceEverywhere) {
  std::vector<std::string> ranges;
  for (const auto& [program, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {VAMO_DEMO_PATH, {"--help"}},
           {VAMO_CLI_TOOL_PATH, {"simulate", "--help"}},
           {VAMO_CLI_TOOL_PATH, {"status", "--help"}}}) {
    Child child(program, args, kNoDisplay);
    // An ASSERT, as the indexing after the loop needs all three entries.
    ASSERT_EQ(child.finish(kLong), 0) << child.err;
    const size_t at = child.out.find("--speed INT:INT in [");
    ASSERT_NE(at, std::string::npos) << child.out;
    // The cut stops before the bracket; with no bracket it would run to the end of the text and
    // fail the comparison below.
    ranges.push_back(child.out.substr(at, child.out.find(']', at) - at));
  }
  EXPECT_EQ(ranges[0], "--speed INT:INT in [1 - 3600");
  EXPECT_EQ(ranges[1], ranges[0]);
  EXPECT_EQ(ranges[2], ranges[0]);
}

}  // namespace
}  // namespace vamo
