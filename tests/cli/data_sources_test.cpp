// Every refusal of vamo-cli build, one table per kind of source, and what the sources that pass
// at the edges of their ranges become.
#include "cli/data_sources.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/file_bytes.h"
#include "cli/commands.h"
#include "cli/data_commands.h"
#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

// One row of a refusal table. The source text becomes the whole input file, and the problem is
// compared in full, so any change of wording in a message breaks its row.
struct Refusal {
  std::string source;
  std::string problem;  // the one line on standard error, after "<file>: "
};

// Each test works on real files in a folder of its own. The helpers write a source there, call
// buildFile directly and hand back what a user would see: the exit code with either the output's
// bytes or the error text.
class BuildSources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time in separate
    // processes out of each other's folders.
    dir_ = fs::temp_directory_path() /
           ("vamo-build-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by a run that ended before TearDown could carry the same name if the process
    // id comes round again, so it is emptied first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds the source text; the exit code, and the output's bytes or the error line.
  int build(SourceKind kind, std::string_view text, std::string& result,
            const std::string& name = "source", const std::string& output = "out",
            bool sort = false) {
    const fs::path source = dir_ / name;
    EXPECT_TRUE(writeFileAtomically(source, {text.begin(), text.end()}));
    const fs::path out = dir_ / output;
    // The rows of a table all build to the same output path. Without this, an output from an
    // earlier successful build would make the check below blame a refusal that wrote nothing.
    fs::remove(out);
    std::ostringstream err;
    const int code = buildFile(kind, source, out, err, sort);
    if (code == 0) {
      const auto bytes = readFileBytes(out, 1 << 24).value();
      result.assign(bytes.begin(), bytes.end());
    } else {
      result = err.str();
      // Checked here rather than in the tests, so that every refusal built through this helper
      // also proves that no output file is left behind.
      EXPECT_FALSE(fs::exists(out)) << result;
    }
    return code;
  }

  // Each row must end with exit code 1 and exactly one line on the error stream, which starts with
  // the full path of the source. Only the first 200 characters of a source are printed on failure,
  // because some rows are hundreds of kilobytes long.
  void expectRefusals(SourceKind kind, const std::vector<Refusal>& refusals) {
    for (const Refusal& r : refusals) {
      std::string err;
      EXPECT_EQ(build(kind, r.source, err), 1) << r.source.substr(0, 200);
      EXPECT_EQ(err, (dir_ / "source").string() + ": " + r.problem + "\n")
          << r.source.substr(0, 200);
    }
  }

  // Set by SetUp and deleted with its contents by TearDown. The sources and outputs of these tests
  // have their paths under it.
  fs::path dir_;
};

// A library source with one step and the given programs.
std::string library(const std::string& programs, const std::string& step = "") {
  // A given step replaces the whole default set of fields and comes without braces. A row can
  // therefore leave a field out or break just one value.
  const std::string fields =
      step.empty()
          ? R"("seconds": 60, "params": "000000000000000000", "pad": 0, "frequency": 100, "span": 0)"
          : step;
  // The steps array holds exactly one step here, so 0 is the only index a program can use.
  return R"({"steps": [{)" + fields + R"(}], "programs": [)" + programs + "]}";
}

// A comma-separated list for a steps array, each entry naming step 0: manyZeros(3) gives 0,0,0 and
// manyZeros(0) gives an empty text.
std::string manyZeros(size_t n) {
  std::string list;
  for (size_t k = 0; k < n; ++k) list += k == 0 ? "0" : ",0";
  return list;
}

TEST_F(BuildSources, LibraryRefusals) {
  // Frequency and span are left off on purpose: rows append them with the value under test, or
  // append only one to see the other reported as missing.
  const std::string step = R"("seconds": 60, "params": "000000000000000000", "pad": 0)";
  std::string programs65536;
  // One program more than the 65535 that fit. Their step lists are empty, so the limit on steps in
  // all cannot be what refuses them.
  for (int p = 0; p < 65536; ++p) programs65536 += p == 0 ? R"({"steps":[]})" : R"(,{"steps":[]})";
  // Indices in the messages count from 0, while a program's number counts from 1, so programs[1]
  // must have number 2. The row with 65539 steps is the smallest that overflows: 65538 * 32767 is
  // 2147483646, one below the 32-bit maximum. It also has more than 28000 steps, which fixes that
  // the sum of seconds is reported ahead of the step total. The row with 28001 steps adds up to
  // only 1680060 seconds, so there the step total alone is at fault.
  expectRefusals(
      SourceKind::Library,
      {
          {"[]", "must be an object"},
          {"{", "not JSON"},
          {R"({"steps": [], "programs": [], "extra": 1})", "extra: not a field here"},
          {R"({"programs": []})", "steps: missing"},
          {R"({"steps": {}, "programs": []})", "steps: must be an array"},
          {R"({"steps": [7], "programs": []})", "steps[0]: must be an object"},
          {library("", step + R"(, "frequency": 1)"), "steps[0].span: missing"},
          {library(
               "",
               R"("seconds": 32768, "params": "000000000000000000", "pad": 0, "frequency": 1, "span": 0)"),
           "steps[0].seconds: must be a whole number from 0 to 32767"},
          {library(
               "",
               R"("seconds": -1, "params": "000000000000000000", "pad": 0, "frequency": 1, "span": 0)"),
           "steps[0].seconds: must be a whole number from 0 to 32767"},
          {library(
               "",
               R"("seconds": 1.5, "params": "000000000000000000", "pad": 0, "frequency": 1, "span": 0)"),
           "steps[0].seconds: must be a whole number from 0 to 32767"},
          {library("", R"("seconds": 1, "params": "0000", "pad": 0, "frequency": 1, "span": 0)"),
           "steps[0].params: must be 18 hex digits (9 bytes)"},
          {library(
               "",
               R"("seconds": 1, "params": "00000000000000000G", "pad": 0, "frequency": 1, "span": 0)"),
           "steps[0].params: must be 18 hex digits (9 bytes)"},
          {library("", R"("seconds": 1, "params": 5, "pad": 0, "frequency": 1, "span": 0)"),
           "steps[0].params: must be 18 hex digits (9 bytes)"},
          {library(
               "",
               R"("seconds": 1, "params": "000000000000000000", "pad": 256, "frequency": 1, "span": 0)"),
           "steps[0].pad: must be a whole number from 0 to 255"},
          {library("", step + R"(, "frequency": 2147483648, "span": 0)"),
           "steps[0].frequency: must be a whole number from -2147483648 to 2147483647"},
          {library("", step + R"(, "frequency": 1, "span": -2147483649)"),
           "steps[0].span: must be a whole number from -2147483648 to 2147483647"},
          {R"({"steps": []})", "programs: missing"},
          {library(R"({"steps": [0]}, {"number": 3, "steps": [0]})"),
           "programs[1].number: must be 2, the program's place from 1"},
          {library(R"({"number": 0, "steps": [0]})"),
           "programs[0].number: must be a whole number from 1 to 65535"},
          {library(R"({"seconds": 5})"), "programs[0].steps: missing"},
          {library(R"({"steps": [0, 1]})"),
           "programs[0].steps[1]: 1 is not a place in steps (0 to 0)"},
          {R"({"steps": [], "programs": [{"steps": [0]}]})",
           "programs[0].steps[0]: steps is empty, so there is no step to use"},
          {library(R"({"steps": [-1]})"),
           "programs[0].steps[0]: must be a whole number from 0 to 2147483647"},
          {library(R"({"seconds": -1, "steps": [0]})"),
           "programs[0].seconds: must be a whole number from 0 to 2147483647"},
          // 65539 steps of 32767 seconds pass the 32-bit range of a program's seconds.
          {library(
               R"({"steps": [)" + manyZeros(65539) + "]}",
               R"("seconds": 32767, "params": "000000000000000000", "pad": 0, "frequency": 1, "span": 0)"),
           "programs[0].steps: the steps' seconds add up to more than a program record holds"},
          {library(R"({"steps": [)" + manyZeros(28001) + "]}"),
           "programs: 28001 steps in all, the file holds at most 28000"},
          {R"({"steps": [], "programs": [)" + programs65536 + "]}",
           "programs: at most 65535 programs fit the header"},
      });
}

TEST_F(BuildSources, LibraryAtTheEdgesOfItsRanges) {
  // 28000 steps in all, the most the file holds; a program's seconds may be set outright.
  std::string bytes;
  // The two programs use 27999 + 1 steps. On failure the helper puts the error line in bytes, so
  // streaming it shows why the build was refused.
  ASSERT_EQ(
      build(
          SourceKind::Library,
          library(
              R"({"steps": [)" + manyZeros(27999) +
                  R"(]}, {"number": 2, "seconds": 2147483647, "steps": [0]})",
              R"("seconds": 32767, "params": "00000000000000000f", "pad": 255, "frequency": -2147483648, "span": 2147483647)"),
          bytes),
      0)
      << bytes;
  // The output is read back with the library's own parser, so the test checks the values a reader
  // gets and not just byte positions.
  const ProgramLibrary lib = parseProgramLibrary(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_EQ(lib.programCount, 2);
  EXPECT_EQ(lib.totalSteps, 28000);
  // Program 1 gives no seconds, so its record holds the sum of its steps, 917443233. Program 2
  // sets its own value, which wins over the 32767 seconds of its single step. Programs are looked
  // up from 1, steps from 0.
  EXPECT_EQ(lib.program(1)->seconds, 27999 * 32767);
  EXPECT_EQ(lib.program(2)->seconds, 2147483647);
  EXPECT_EQ(lib.step(0).frequency, INT32_MIN);
  // The 18 hex digits make 9 bytes, so the final "0f" lands at index 8. It also shows that
  // lower-case digits are accepted.
  EXPECT_EQ(lib.step(0).params[8], 0x0F);
}

TEST_F(BuildSources, ProtocolRefusals) {
  // Wraps the text of a variants list in a complete source and repeats the same protocol the given
  // number of times, so a row can break one variant or exceed the limit on protocols.
  const auto protocols = [](const std::string& variants, int copies = 1) {
    std::string list;
    for (int k = 0; k < copies; ++k)
      list += (k == 0 ? "" : ",") + std::string(R"({"variants": [)") + variants + "]}";
    return R"({"protocols": [)" + list + "]}";
  };
  const std::string variant = R"({"programs": [1], "electrodes": [1, 2, 3]})";
  // One variant plus ten more makes 11, the first count over the limit of 10. Each is valid alone,
  // so only the count can be refused.
  std::string eleven = variant;
  for (int k = 0; k < 10; ++k) eleven += "," + variant;
  expectRefusals(
      SourceKind::Protocols,
      {
          {"{}", "protocols: missing"},
          {R"({"protocols": 1})", "protocols: must be an array"},
          {R"({"protocols": [{"variants": [], "name": "x"}]})",
           "protocols[0].name: not a field here"},
          {R"({"protocols": [{}]})", "protocols[0].variants: missing"},
          {protocols(R"({"electrodes": [1, 2, 3]})"), "protocols[0].variants[0].programs: missing"},
          {protocols(R"({"programs": [0], "electrodes": [1, 2, 3]})"),
           "protocols[0].variants[0].programs[0]: must be a whole number from 1 to 2147483647"},
          {protocols(R"({"programs": [1], "electrodes": [1, 2]})"),
           "protocols[0].variants[0].electrodes: must be [inputA, inputB, outputC]"},
          {protocols(R"({"programs": [1], "electrodes": [1, 2, 3.5]})"),
           "protocols[0].variants[0].electrodes[2]: must be a whole number from -2147483648 to "
           "2147483647"},
          {protocols(R"({"programs": [], "electrodes": [1, 2, 3]})"),
           "protocols[0].variants[0].programs: at least one program"},
          {protocols(eleven), "protocols[0].variants: at most 10 variants"},
          {protocols(variant, 201), "protocols: at most 200 protocols are read"},
      });
  // Starts with one program and adds 24, giving 25, one more than a variant may have. The number
  // repeats because duplicates are not what this row tests.
  std::string programs = "1";
  for (int k = 1; k < 25; ++k) programs += ",1";
  expectRefusals(SourceKind::Protocols,
                 {{protocols(R"({"programs": [)" + programs + R"(], "electrodes": [1, 2, 3]})"),
                   "protocols[0].variants[0].programs: at most 24 programs"}});
}

TEST_F(BuildSources, LanguageRefusals) {
  expectRefusals(
      SourceKind::Language,
      {
          {"#C\n\xFF\n", "line 2: not UTF-8"},
          {"#C\nA\rB\n", "line 2: a CR inside the line would end it there"},
          {"#C\n\xEF\xBF\xBF\n", "line 2: U+FFFF would end the file's data for the reader"},
          {std::string(65534, 'x'), "the file would hold 65537 UTF-16 units, at most 65535 fit"},
      });
  // Sorting needs every line of section T to name a program, and a language whose order is known.
  std::string err;
  EXPECT_EQ(build(SourceKind::Language, "#T\n2 B\nA\n", err, "Eng.txt", "Eng.out", true), 1);
  EXPECT_NE(
      err.find("Eng.txt: line 3: must be a program number, a space and the name to be sorted"),
      std::string::npos)
      << err;
  // Here every line could be sorted and only the file's name stands in the way, which counts as
  // wrong usage and gives exit code 2 instead of 1.
  EXPECT_EQ(build(SourceKind::Language, "#T\n2 B\n1 A\n", err, "Fra.txt", "Fra.out", true), 2);
  EXPECT_NE(err.find("--sort sorts a language file named for a language whose order is known"),
            std::string::npos)
      << err;
}

TEST_F(BuildSources, LanguageKeepsItsOrderUnlessSorted) {
  // The literal is split after \x9C because a hex escape takes in all hex digits that follow, and
  // the b and e of the name are hex digits too.
  const std::string source =
      "head\n#C\nZ\n#T\n3 \xC3\x9C"
      "ber\n2 Zelt\n1 Abend\n4 Ufer\n";
  // Gives the expected file bytes: the mark FF FE, then each UTF-16 unit with its low byte first,
  // so A becomes 41 00. The two bytes are appended as a list, which keeps the zero bytes.
  const auto units = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return bytes;
  };
  std::string bytes;
  ASSERT_EQ(build(SourceKind::Language, source, bytes, "Deu.src", "kept.txt"), 0) << bytes;
  // Unsorted, the lines keep their order and only the encoding and the line ends change.
  EXPECT_EQ(bytes,
            units(u"head\r\n#C\r\nZ\r\n#T\r\n3 \u00DCber\r\n2 Zelt\r\n1 Abend\r\n4 Ufer\r\n"));
  // The output's name gives the language; else the source's.
  for (const char* output : {"Deu.txt", "out"}) {
    ASSERT_EQ(build(SourceKind::Language, source, bytes, "Deu.src", output, true), 0) << bytes;
    // Only the lines of section T move, by name and not by number. Ü sorts as U, so Über comes
    // before Ufer; by code point it would come after Zelt.
    EXPECT_EQ(bytes,
              units(u"head\r\n#C\r\nZ\r\n#T\r\n1 Abend\r\n3 \u00DCber\r\n4 Ufer\r\n2 Zelt\r\n"))
        << output;
  }
}

TEST_F(BuildSources, SortIsAnOptionOfTheLanguageBuildOnly) {
  // Goes through the real argument parser. The code starts at -1 so that a command that never sets
  // it is not taken for success, and -2 stands for arguments the parser rejects.
  const auto run = [](std::vector<std::string> args) {
    CLI::App app;
    int exitCode = -1;
    registerDataCommands(app, exitCode);
    args.insert(args.begin(), "vamo-cli");
    // These pointers refer to the strings in args, so the program name is inserted before they are
    // collected; a later change to args could leave them dangling.
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
      app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError&) {
      return -2;
    }
    return exitCode;
  };
  const fs::path source = dir_ / "Rus.src";
  const std::string text = "#T\n2 \xD1\x8F\n1 \xD1\x91\n";  // я, then ё, sorted as е
  ASSERT_TRUE(writeFileAtomically(source, {text.begin(), text.end()}));
  const fs::path out = dir_ / "Rus.txt";
  ASSERT_EQ(run({"build", "lang", source.string(), "-o", out.string(), "--sort"}), 0);
  const auto bytes = readFileBytes(out, 1 << 16).value();
  // The first 10 bytes are skipped: 2 for the byte order mark and 8 for #T and its CR LF. The
  // length 20 is given because the text contains zero bytes, at which the constructor would
  // otherwise stop. By code point ё (U+0451) would follow я (U+044F), so this order needs the
  // language's own rule.
  EXPECT_EQ(std::string(bytes.begin() + 10, bytes.end()), std::string("1\0 \0\x51\x04\r\0\n\0"
                                                                      "2\0 \0\x4F\x04\r\0\n\0",
                                                                      20));
  // The option is unknown to the library build, so parsing itself fails and the unsuitable source
  // is never the reason.
  EXPECT_EQ(run({"build", "library", source.string(), "-o", out.string(), "--sort"}), -2);
}

TEST_F(BuildSources, FlagRefusalsAndRowOrder) {
  expectRefusals(SourceKind::Flag,
                 {
                     {"A = 12345\nA\n", "line 1: a colour is six hex digits, RRGGBB"},
                     {"A = 12345G\nA\n", "line 1: a colour is six hex digits, RRGGBB"},
                     {"A = 000000\nAAB\n", "line 2: 'B' is not in the palette"},
                     {"A = 000000\nAA\n\nA\n", "line 4: every row must be 2 pixels wide"},
                     {"A = 000000\n# only a palette\n", "no rows of pixels"},
                 });
  // The top row of the text is the top row of the picture, which a BMP stores last.
  std::string bytes;
  // All twelve colour bytes differ, so a swapped channel, pixel or row would show in the checks
  // below.
  ASSERT_EQ(
      build(SourceKind::Flag, "A = 112233\nB = 445566\nC = 778899\nD = aabbcc\nAB\nCD\n", bytes), 0)
      << bytes;
  ASSERT_EQ(bytes.size(), 54u + 2 * 8);                        // rows of 6 bytes padded to 8
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header. The second
  // row begins 8 bytes later, at 62.
  EXPECT_EQ(bytes.substr(54, 6), "\x99\x88\x77\xCC\xBB\xAA");  // C D, blue green red
  EXPECT_EQ(bytes.substr(62, 6), "\x33\x22\x11\x66\x55\x44");  // A B
}

TEST_F(BuildSources, ToneRefusals) {
  // Returns a valid tone with one field replaced, so each row that uses it has a single fault; an
  // empty change leaves the tone valid. The field must be one of the five, since replacing at a
  // position that was not found throws.
  const auto tone = [](const std::string& change) {
    std::string fields =
        R"("sampleRate": 8000, "milliseconds": 100, "startHz": 440, "endHz": 440, "volume": 0.5)";
    if (!change.empty()) {
      const std::string key = change.substr(0, change.find(':') + 1);
      const size_t at = fields.find(key);
      // The old value ends at the next comma. Volume is the last field and has none, so find
      // returns npos and the end of the text is used instead.
      const size_t end = std::min(fields.find(',', at), fields.size());
      fields.replace(at, end - at, change);
    }
    return "{" + fields + "}";
  };
  expectRefusals(
      SourceKind::Sound,
      {
          {"[", "not JSON"},
          {R"({"sampleRate": 8000})", "milliseconds: missing"},
          {tone("") + "x", "not JSON"},
          {R"({"sampleRate": 8000, "milliseconds": 100, "startHz": 440, "endHz": 440, "volume": 0.5, "loud": true})",
           "loud: not a field here"},
          {tone(R"("sampleRate": 7999)"), "sampleRate: must be a whole number from 8000 to 96000"},
          {tone(R"("milliseconds": 0)"), "milliseconds: must be a whole number from 1 to 5000"},
          {tone(R"("milliseconds": 5001)"), "milliseconds: must be a whole number from 1 to 5000"},
          {tone(R"("startHz": 19.5)"), "startHz: must be a number from 20 to 20000"},
          {tone(R"("endHz": 20001)"), "endHz: must be a number from 20 to 20000"},
          {tone(R"("volume": 1.01)"), "volume: must be a number from 0 to 1"},
          {tone(R"("volume": -0.1)"), "volume: must be a number from 0 to 1"},
          {tone(R"("volume": "loud")"), "volume: must be a number from 0 to 1"},
      });
  // Full volume stays within 16 bits.
  std::string bytes;
  ASSERT_EQ(build(SourceKind::Sound, tone(R"("volume": 1)"), bytes), 0) << bytes;
  int peak = 0;
  // Samples follow the 44-byte WAV header, two bytes each with the low byte first. The bound at +
  // 1 keeps the loop from reading past a lone last byte.
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
    // The bytes are made unsigned first, because a negative char would spread its sign over the
    // high byte. The cast to int16_t then restores the sample's sign. The absolute value is taken
    // as int, so a sample of -32768 counts as 32768 and fails the limit below.
    peak = std::max(peak, std::abs(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                                        static_cast<uint8_t>(bytes[at + 1]) << 8)));
  }
  // Without a lower bound, silence would pass the test as well.
  EXPECT_GT(peak, 32000);
  EXPECT_LE(peak, 32767);
}

TEST_F(BuildSources, FilesThatCantBeReadOrWritten) {
  // These cases call buildFile directly, because the helper always writes a source first and
  // always uses an output folder that exists.
  std::ostringstream err;
  EXPECT_EQ(buildFile(SourceKind::Sound, dir_ / "missing.json", dir_ / "out", err), 1);
  EXPECT_EQ(err.str(), (dir_ / "missing.json").string() + ": can't be opened\n");

  // A file far larger than any source is refused before it is read.
  const fs::path huge = dir_ / "huge.json";
  ASSERT_TRUE(writeFileAtomically(huge, {'{'}));
  // One byte over 64 MiB. Growing the file by its size saves the test from having to build that
  // much content in memory.
  fs::resize_file(huge, (64u << 20) + 1);
  // The stream keeps what earlier calls wrote, so it is emptied before each new comparison.
  err.str("");
  EXPECT_EQ(buildFile(SourceKind::Library, huge, dir_ / "out", err), 1);
  EXPECT_EQ(err.str(), huge.string() + ": larger than any source (64 MiB)\n");

  const fs::path flag = dir_ / "flag.txt";
  // The flag is valid, so only the output can fail. The message then names the output's path
  // instead of the source's, and the missing folders are not created.
  ASSERT_TRUE(writeFileAtomically(
      flag, {'A', ' ', '=', ' ', '0', '0', '0', '0', '0', '0', '\n', 'A', '\n'}));
  err.str("");
  EXPECT_EQ(buildFile(SourceKind::Flag, flag, dir_ / "no" / "such" / "folder.bmp", err), 1);
  EXPECT_EQ(err.str(), (dir_ / "no" / "such" / "folder.bmp").string() + ": can't be written\n");
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

}  // namespace
}  // namespace vamo::cli
