// vamo-cli find in process, on the sample data.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/in_process_cli.h"
#include "support/data_files.h"

namespace vamo {
namespace {

// Runs the find command inside the test process on the sample data and checks its exit status and
// captured text. Both tests pass a command line to runCli, which registers find alone and leaves
// parsing and stream capture to the shared in-process runner; linesOf splits the output where
// single lines matter.
const std::string kData = VAMO_SAMPLE_DATA_DIR;

using Outcome = test::CliOutcome;

Outcome runCli(std::vector<std::string> args) {
  return test::runInProcess(
      [](CLI::App& app, int& exitCode) { cli::registerFindCommand(app, exitCode); },
      std::move(args));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  // getline drops the newline and adds no empty line after a final one, so line counts are exact.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FindCommand, ProgramsAndVariantsInTheChosenLanguage) {
  const Outcome german = runCli({"find", "--data", kData, "--language", "Deu", "ahrenfeld", "I"});
  ASSERT_EQ(german.exitCode, 0) << german.err;
  const std::vector<std::string> lines = linesOf(german.out);
  ASSERT_GE(lines.size(), 2u) << german.out;
  EXPECT_EQ(lines[0], "programs:");
  // The bytes C3 84 are Ä in UTF-8: the query matched without its umlaut or capital.
  EXPECT_EQ(lines[1].rfind("181. \xC3\x84hrenfeld I [", 0), 0u) << lines[1];
  // A number, with zeros in front, finds that program in the language of vamo.cff.
  const Outcome number = runCli({"find", "--data", kData, "012"});
  ASSERT_EQ(number.exitCode, 0) << number.err;
  // The heading and one hit: 012 is taken as 12.
  ASSERT_EQ(linesOf(number.out).size(), 2u) << number.out;
  EXPECT_EQ(linesOf(number.out)[1].rfind(" 12. ", 0), 0u);
  // A protocol's words list its variants with their programs.
  const Outcome variants =
      runCli({"find", "--data", kData, "--language", "Eng", "FRESH", "morning"});
  ASSERT_EQ(variants.exitCode, 0) << variants.err;
  EXPECT_NE(variants.out.find("protocol variants"), std::string::npos);
  EXPECT_NE(variants.out.find("Fresh morning / Variant 3 ["), std::string::npos) << variants.out;
}

TEST(FindCommand, NothingFoundAndBadInput) {
  const Outcome none = runCli({"find", "--data", kData, "no such words here"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(none.out.empty());
  // Exit 1 means a search without hits; a path-like or unknown language, or no search words, gives
  // 2.
  EXPECT_EQ(runCli({"find", "--data", kData, "--language", "../x", "a"}).exitCode, 2);
  EXPECT_EQ(runCli({"find", "--data", kData, "--language", "Xyz", "a"}).exitCode, 2);
  EXPECT_EQ(runCli({"find", "--data", kData}).exitCode, 2);
}

}  // namespace
}  // namespace vamo
