/*
 * Runs the image command in process against a small program library and checks the requests it
 * prints, byte by byte, as well as its refusals. The fixture writes the library into a temporary
 * folder, and runCli parses a command line while standard output is redirected into a string.
 * Successful output is parsed as JSON, and refusals are compared as plain text. Exit code 1 means
 * that the library or the list was refused, and 2 that an item could not be understood.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/commands.h"
#include "support/bytes_builder.h"
#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

struct Outcome {
  int exitCode = -1;
  std::string out;
};

Outcome runCli(std::vector<std::string> args) {
  CLI::App app;
  int exitCode = 0;
  cli::registerDeviceCommands(app, exitCode);
  args.insert(args.begin(), "vamo-cli");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream captured;
  // Standard output belongs to the whole process, so the old buffer is put back before captured
  // goes out of scope; otherwise later output would go to a destroyed buffer.
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  app.parse(static_cast<int>(argv.size()), argv.data());
  std::cout.rdbuf(old);
  return {exitCode, captured.str()};
}

// A data folder with a library of two programs: 1 has steps A and B, 2 has step B twice.
class DataDir : public ::testing::Test {
 protected:
  test::TempDir temp;
  // Initialised from temp, so it has to be declared after it.
  fs::path dir = temp.path();
  void SetUp() override {
    Bytes b;
    b.zeros(6).u16(2).zeros(8);
    // A start offset and the total seconds for each program. A step record takes 2 + 9 + 1 + 4 + 4
    // = 20 bytes, so program 2 starts at 2 * 20, after the two steps of program 1. The seconds are
    // 60 + 30 and 30 + 30.
    b.i32(0).i32(90).i32(2 * 20).i32(60);
    auto step = [&b](int16_t seconds, int32_t frequency, int32_t span) {
      b.u16(static_cast<uint16_t>(seconds)).zeros(9).u8(0).i32(frequency).i32(span);
    };
    step(60, 1000, 1000);
    step(30, 500, 0);
    step(30, 500, 0);
    step(30, 500, 0);
    std::ofstream(dir / "vamo.mcb", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data.data()),
               static_cast<std::streamsize>(b.data.size()));
  }
};

TEST_F(DataDir, ImagePrintsEveryRequestOfTheDownload) {
  const Outcome r = runCli({"image", "--data", dir.string(), "P1", "T120", "W", "P2"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto j = nlohmann::json::parse(r.out);
  std::vector<std::string> requests = j["requests"];
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0], "C0 0E D0 04 04 00 02 00 50 72 6F 74 6F 63 6F 6C");
  EXPECT_EQ(requests[1],
            "C0 18 D1 00 50 01 00 00 00 02 00 5A 00 54 78 00 57 50 02 00 02 00 02 00 3C 00 00");
  // The four steps of the two programs refer to just two different records, 0 then 1 three times,
  // which is why indexChecksum below is 3. The request is 64 bytes long; each prints as two digits
  // and a space, except that the last has no space.
  EXPECT_EQ(requests[2].substr(0, 23), "C0 3E D2 00 00 01 01 01");
  EXPECT_EQ(requests[2].size(), 64u * 3 - 1);
  EXPECT_EQ(requests[3],
            "C0 1A D3 00 3C 00 00 00 00 01 FE 48 00 00 00 00 1E 00 00 00 00 07 66 00 00 00 00 00");
  EXPECT_EQ(requests[4], "C0 01 D4");
  // The sum of the item bytes in the second request, for example 80 + 1 + 0 + 2 + 90 for P1: its
  // letter, number, first index, step count and seconds.
  EXPECT_EQ(j["controlChecksum"], 80 + 1 + 0 + 2 + 90 + 84 + 120 + 87 + 80 + 2 + 2 + 2 + 60);
  EXPECT_EQ(j["indexChecksum"], 3);
  EXPECT_EQ(j["therapyChecksum"], (60 + 0x01 + 0xFE + 0x48) * 2);
  EXPECT_EQ(j["frameCounts"], nlohmann::json::array({1, 1, 1}));
}

TEST_F(DataDir, ImageOfTheSelfTest) {
  const Outcome r = runCli({"image", "--data", dir.string(), "--correction", "10", "--selftest"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["requests"][0], "C0 0E D0 01 01 00 01 00 58 72 6F 74 6F 63 6F 6C");
  EXPECT_EQ(j["requests"][1], "C0 0B D1 00 50 03 00 00 00 01 00 F0 00 00");
  EXPECT_EQ(j["requests"][3], "C0 0E D3 00 F0 00 28 F7 F7 F8 A6 00 35 F5 D8 00");
  const Outcome p = runCli({"image", "--data", dir.string(), "--mode", "P", "--selftest"});
  // Byte 8 starts at character 8 * 3 = 24. It is 58, the letter X, in the self-test above, and
  // --mode P turns it into 50.
  EXPECT_EQ(nlohmann::json::parse(p.out)["requests"][0].get<std::string>().substr(24, 2), "50");
}

TEST_F(DataDir, ImageRefusalsAndBadItems) {
  const Outcome unknown = runCli({"image", "--data", dir.string(), "P1", "P3"});
  EXPECT_EQ(unknown.exitCode, 1);
  // The folder has no language file yet, so this is the built-in text.
  EXPECT_EQ(unknown.out, "The control list names a program that is not in the library.\n");
  for (const char* bad : {"X1", "T0", "T6060", "P", "Wx", "P-1"})
    EXPECT_EQ(runCli({"image", "--data", dir.string(), bad}).exitCode, 2) << bad;
  EXPECT_EQ(runCli({"image", "--data", (dir / "none").string(), "P1"}).exitCode, 1);
}

// A refusal's number is that of the message that says it in the configured language.
TEST_F(DataDir, ImageRefusalInTheLanguageOfTheSettings) {
  test::LanguageSpec eng;
  // Messages count from 0, so the two that matter are numbers 8 and 9. The others are all
  // different, so a wrong number would show.
  eng.messages = {u"m0", u"m1", u"m2", u"m3", u"m4", u"m5", u"m6", u"m7", u"Too large", u"Unknown"};
  test::writeFile(dir / "Eng.txt", test::languageBytes(eng));
  EXPECT_EQ(runCli({"image", "--data", dir.string(), "P5"}).out, "Unknown\n");
  Bytes longer;  // one program of 129 steps, one more than an item may have
  longer.zeros(6).u16(1).zeros(8).i32(0).i32(129 * 10);
  // Each step gets its own frequency, so no two of the 129 are alike.
  for (int k = 0; k < 129; ++k) longer.u16(10).zeros(10).i32(100 + k).i32(0);
  test::writeFile(dir / "vamo.mcb", longer.data);
  const Outcome tooLarge = runCli({"image", "--data", dir.string(), "P1"});
  EXPECT_EQ(tooLarge.exitCode, 1);
  EXPECT_EQ(tooLarge.out, "Too large\n");
}

}  // namespace
}  // namespace vamo
