// The vamo-cli data tools, run as functions on streams.
#include "cli/data_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/file_bytes.h"
#include "cli/commands.h"
#include "format/language_texts.h"
#include "format/language_writer.h"
#include "format/library_writer.h"
#include "format/protocol_writer.h"
#include "support/bytes_builder.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Tests read these two folders and change nothing in them; what a test writes or spoils lies under
// its own dir_.
const fs::path kSampleData = VAMO_SAMPLE_DATA_DIR;       // the built data folder
const fs::path kSampleSources = VAMO_SAMPLE_SOURCE_DIR;  // data/ of the source tree

// Binary mode keeps "\r\n" as it stands, so texts can be compared byte for byte. A file that can't
// be opened reads as an empty string, not as an error.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> readBytes(const fs::path& file) {
  return readFileBytes(file, 1 << 24).value();
}

// The ASSERT ends this helper, not the test that called it: after a failed write the test is
// marked failed but runs on.
void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(writeFileAtomically(file, bytes));
}

void writeText(const fs::path& file, std::string_view text) {
  writeBytes(file, {text.begin(), text.end()});
}

// json() parses out anew at each call and throws if the text isn't valid JSON, so a test that
// needs several fields keeps the result in a local.
struct Output {
  int code = 0;
  std::string out, err;
  nlohmann::json json() const { return nlohmann::json::parse(out); }
};

// With default options no program count is given, and a language dump then takes it from a
// vamo.mcb in the same folder, if there is one.
Output dump(const fs::path& file, const DumpOptions& options = {}) {
  std::ostringstream out, err;
  Output result;
  result.code = dumpFile(file, options, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// The checker's findings arrive in out, so that is the text the tests search.
Output check(const fs::path& dir) {
  std::ostringstream out, err;
  Output result;
  result.code = checkDataDir(dir, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

class DataTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes that run side by side out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("vamo-data-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed leaves its folder behind, and process ids come round again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file(const std::string& name) const { return dir_ / name; }

  // A copy of the sample data folder to spoil one thing in.
  fs::path sampleCopy() {
    // The name is the same at each call and copy_file throws on a file that exists, so a test must
    // remove one copy before it asks for the next.
    fs::path copy = dir_ / "sample";
    fs::create_directories(copy);
    // The list must hold the text and the flag of each language in language.def, as the checker
    // reports a listed language whose files it can't open. Settings aren't copied; the cases about
    // vamo.cff write their own.
    for (const char* name : {"vamo.mcb", "ktprot2.spb", "language.def", "Eng.txt", "Deu.txt",
                             "Rus.txt", "Eng_flag.bmp", "Deu_flag.bmp", "Rus_flag.bmp"})
      fs::copy_file(kSampleData / name, copy / name);
    return copy;
  }

  fs::path dir_;
};

// Steps X, Y, X, Z, Y in two programs; Y holds -32768 seconds, which the writer refuses.
std::vector<uint8_t> smallLibraryBytes() {
  Bytes b;
  // A 16-byte header with the program count at byte 6, then one record per program: a byte offset
  // into the step table and a duration. Offset 60 divided by the 20 bytes of a step is step 3.
  b.zeros(6).u16(2).zeros(8).i32(0).i32(300).i32(60).i32(600);
  // A step takes 20 bytes: 2 for seconds, 9 for the params (the given one, seven zeros, 0xAB), 1
  // for the pad, 4 each for frequency and span. The pad differs at each call, so the tests can
  // tell whether it counts when steps are compared.
  const auto step = [&](int16_t seconds, uint8_t param, int32_t frequency, uint8_t pad) {
    b.u16(static_cast<uint16_t>(seconds))
        .u8(param)
        .zeros(7)
        .u8(0xAB)
        .u8(pad)
        .i32(frequency)
        .i32(frequency / 2);
  };
  step(10, 0x28, 100, 1);
  step(-32768, 0x01, 200, 2);
  step(10, 0x28, 100, 3);
  step(30, 0x0F, 300, 4);
  step(-32768, 0x01, 200, 5);
  return b.data;
}

// Equal steps are folded in order of first appearance, so X, Y, X, Z, Y gives three unique steps.
// A step count isn't stored but worked out from where the next program starts, or the table ends:
// 3 - 0 = 3 and 5 - 3 = 2.
TEST_F(DataTools, DumpsALibraryAsTheProgramReadsIt) {
  writeBytes(file("vamo.mcb"), smallLibraryBytes());
  const Output result = dump(file("vamo.mcb"));
  ASSERT_EQ(result.code, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["programCount"], 2);
  EXPECT_EQ(json["totalSteps"], 5);
  EXPECT_EQ(json["programs"], nlohmann::json::parse(R"([{"firstStep":0,"stepCount":3,"seconds":300},
                                                         {"firstStep":3,"stepCount":2,"seconds":600}])"));
  ASSERT_EQ(json["uniqueSteps"].size(), 3u);
  EXPECT_EQ(
      json["uniqueSteps"][1],
      nlohmann::json::parse(
          R"({"seconds":-32768,"params":"0100000000000000AB","pad":2,"frequency":200,"span":100})"));
  EXPECT_EQ(json["uniqueSteps"][0]["pad"], 1);  // the pad byte of the first of the equal steps
  EXPECT_EQ(json["stepToUnique"], nlohmann::json::parse("[0, 1, 0, 2, 1]"));
}

// A file cut short is shown as the program reads it (missing record bytes as 0, a piece of a
// step as no step), with one line on standard error saying where it ends.
TEST_F(DataTools, DumpsAFileCutShortAsTheProgramReadsIt) {
  const std::vector<uint8_t> library = smallLibraryBytes();
  // The bytes are taken by value, so the source stays whole for the next case. The size must lie
  // below the full length (132 bytes for the library), or resize would add zeros instead of
  // cutting.
  auto cutAt = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  // Two protocols of one variant each. A record takes 1120 bytes: 10 variants of 24 four-byte
  // programs (960) and 10 groups of four numbers (160). The cut 12 bytes into the second record
  // leaves program 3 and two zeros, so its electrodes read as 0.
  const std::vector<uint8_t> protocols =
      encodeProtocolFile({{{{{1, 2}, {4, 5, 6}}}, {{{3}, {7, 8, 9}}}}});
  // A cut at byte 7 keeps the low byte of the program count, and the high byte reads as 0, so the
  // count is still 2. A cut 12 bytes into the records keeps the second offset, 60, but not its
  // duration: the program starts at step 3 of a table of 0 steps, hence 0 - 3 = -3 steps and 0
  // seconds.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    // In the step case 45 bytes of the table remain, two steps of 20 bytes and 5 bytes of a third;
    // that piece is dropped, so the map covers steps 0 and 1.
    std::string err;
    const char* pointer;  // a JSON pointer into the dump and what it must hold
    const char* value;
  } cases[] = {
      {"header.mcb", cutAt(library, 7),
       "header: the file ends at byte 7, inside the 16-byte header", "/programCount", "2"},
      {"records.mcb", cutAt(library, 16 + 12),
       "programs: the file ends at byte 28, inside the records of 2 programs", "/programs",
       R"([{"firstStep":0,"stepCount":3,"seconds":300},{"firstStep":3,"stepCount":-3,"seconds":0}])"},
      {"step.mcb", cutAt(library, 16 + 16 + 45), "step table: the file ends inside step 2",
       "/stepToUnique", "[0, 1]"},
      {"header.spb", cutAt(protocols, 8),
       "header: the file ends at byte 8, inside the 64-byte header", "/variantCounts", "[0, 0]"},
      {"record.spb", cutAt(protocols, 64 + 1120 + 4 * 3),
       "protocols[1]: the file ends inside this record, of 2 announced", "/protocols/1",
       R"({"variants":[{"programs":[3],"electrodes":[0,0,0]}]})"},
  };
  for (const auto& c : cases) {
    writeBytes(file(c.name), c.bytes);
    const Output result = dump(file(c.name));
    // For a dump a short file is worth a notice but is no failure, so the exit code stays 0.
    EXPECT_EQ(result.code, 0) << c.name;
    // The whole of standard error is compared, so a second line would fail the test too.
    EXPECT_EQ(result.err, file(c.name).string() +
                              ": cut short, shown as the program reads it: " + c.err + "\n");
    EXPECT_EQ(result.json().at(nlohmann::json::json_pointer(c.pointer)),
              nlohmann::json::parse(c.value))
        << c.name << "\n"
        << result.out;
  }
}

TEST_F(DataTools, DumpsProtocolsWithTheirNodeMap) {
  Bytes b;
  // The header takes 64 bytes. The two chunks of 64 bytes after it must be stepped over before the
  // first record is read.
  b.text("QVA").u8(2).u16(2).u16(2).zeros(56).zeros(128);  // two skipped chunks
  const auto record = [&](std::vector<std::vector<int32_t>> variants) {
    Bytes r;
    for (size_t v = 0; v < 10; ++v) {
      // Slots that the test doesn't give are filled with 0, since a record has a fixed size
      // however few variants are in use.
      for (size_t k = 0; k < 24; ++k)
        r.i32(v < variants.size() && k < variants[v].size() ? variants[v][k] : 0);
    }
    // Four numbers for each of the 10 variants. The leading 99 must not turn up in the dump; the
    // other three are the electrodes, so variant 1 shows 2, 3, 4.
    for (int32_t v = 0; v < 10; ++v) r.i32(99).i32(v + 1).i32(v + 2).i32(v + 3);
    b.data.insert(b.data.end(), r.data.begin(), r.data.end());
  };
  // A program list ends at its first 0: 7, 0, 8 reads as just 7.
  record({{7, 0, 8}});
  record({{1, 2}, {3}, {}, {4}});  // the slot after the empty one isn't in use
  writeBytes(file("ktprot2.spb"), b.data);
  const Output result = dump(file("ktprot2.spb"));
  ASSERT_EQ(result.code, 0) << result.err;
  // In nodeMap a protocol with one variant is a single node, [0, 0]. One with two variants gets a
  // node of its own with variant -1, followed by a node for each variant.
  EXPECT_EQ(result.json(), nlohmann::json::parse(R"({
    "protocolCount": 2, "variantCounts": [1, 2], "nodeMap": [[0, 0], [1, -1], [1, 0], [1, 1]],
    "protocols": [{"variants": [{"programs": [7], "electrodes": [1, 2, 3]}]},
                  {"variants": [{"programs": [1, 2], "electrodes": [1, 2, 3]}, {"programs": [3], "electrodes": [2, 3, 4]}]}]})"));
}

TEST_F(DataTools, DumpsLanguageTextsWithUnpairedUnitsEscaped) {
  std::u16string text = u"#C\r\nExit\r\n";
  for (int line = 2; line <= 37; ++line) text += u"\r\n";
  text +=
      u"Dialog 0\r\n#M\r\nError \"\xD800\" \\ \U0001F642\r\n#L\r\n#S\r\n#P\r\n#E\r\n#T\r\n2 "
      u"Two\r\n1 One\r\n2 Again\r\n";
  writeBytes(file("Eng.txt"), encodeUtf16File(text));
  const Output result = dump(file("Eng.txt"), {.programCount = 2});
  ASSERT_EQ(result.code, 0) << result.err;
  // A surrogate pair goes out as UTF-8. A lone unit has no UTF-8 form, so it is kept as an escape
  // that still shows its value.
  EXPECT_NE(result.out.find(R"("Error \"\uD800\" \\ )"
                            "\xF0\x9F\x99\x82\""),
            std::string::npos)
      << result.out;
  // The rest is plain JSON once the unpaired unit is gone.
  std::string out = result.out;
  // The JSON parser refuses the escape of a lone surrogate, so its six characters give way to a
  // plain one before parsing.
  out.replace(out.find("\\uD800"), 6, "?");
  const auto json = nlohmann::json::parse(out);
  EXPECT_EQ(json["applied"], true);
  ASSERT_EQ(json["mainWindow"].size(), 37u);
  EXPECT_EQ(json["mainWindow"][0], "Exit");
  EXPECT_EQ(json["mainWindow"][36], "");
  ASSERT_EQ(json["dialogTexts"].size(), static_cast<size_t>(vamo::kDialogTextCount));
  EXPECT_EQ(json["dialogTexts"][0], "Dialog 0");
  // The lists come out at their full length, however few lines the file has for them.
  EXPECT_EQ(json["messages"].size(), 100u);
  EXPECT_EQ(json["listTexts"].size(), 100u);
  EXPECT_EQ(json["variantNames"].size(), 50u);
  EXPECT_EQ(json["protocolNames"].size(), 200u);
  EXPECT_EQ(json["electrodeNames"].size(), 30u);
  // At most programCount entries are read.
  EXPECT_EQ(json["programNames"],
            nlohmann::json::parse(R"([{"number":2,"name":" Two"},{"number":1,"name":" One"}])"));
  ASSERT_EQ(json["nameIndexByNumber"].size(), 550u);
  // The map is indexed by program number less one and holds a position in programNames. Program 1
  // is the second name read, so entry 0 is 1; program 2 is the first, so entry 1 is 0; -1 means no
  // name.
  EXPECT_EQ(json["nameIndexByNumber"][0], 1);
  EXPECT_EQ(json["nameIndexByNumber"][1], 0);
  EXPECT_EQ(json["nameIndexByNumber"][2], -1);
}

TEST_F(DataTools, LanguageDumpTakesTheProgramCountFromTheLibraryBeside) {
  writeBytes(file("vamo.mcb"), smallLibraryBytes());
  std::u16string text = u"#C\r\n";
  for (int line = 1; line <= 37; ++line) text += u"\r\n";
  writeBytes(file("Deu.txt"),
             encodeUtf16File(text + u"#M\r\n#L\r\n#S\r\n#P\r\n#E\r\n#T\r\n1 a\r\n2 b\r\n3 c\r\n"));
  // The library beside holds 2 programs, so the third name isn't read. Once the library is gone
  // nothing sets that limit, and the same file gives 3 names.
  EXPECT_EQ(dump(file("Deu.txt")).json()["programNames"].size(), 2u);
  fs::remove(file("vamo.mcb"));
  EXPECT_EQ(dump(file("Deu.txt")).json()["programNames"].size(), 3u);
}

TEST_F(DataTools, DumpsALanguageFileWithoutByteOrderMarkAsNotApplied) {
  // utf16Bytes puts no mark in front. The text is then ignored as a whole, yet the dump keeps its
  // usual shape, with blank texts and an empty array rather than null.
  writeBytes(file("Rus.txt"), test::utf16Bytes(u"#C\r\nExit\r\n"));
  const auto json = dump(file("Rus.txt")).json();
  EXPECT_EQ(json["applied"], false);
  EXPECT_EQ(json["mainWindow"][0], "");
  EXPECT_EQ(json["programNames"], nlohmann::json::array());
}

TEST_F(DataTools, DumpsTheLanguageListWithItsPreselectedEntry) {
  // Four hex digits in brackets stand for one UTF-16 unit, so [0420] becomes U+0420. Lines may end
  // in "\r\n" or "\n", and the third line gives no entry.
  writeText(file("language.def"), "Eng English 78\r\nRus [0420]ycc 84\nx! Bad 1\n");
  const auto json = dump(file("language.def"), {.programCount = {}, .currentCode = "Rus"}).json();
  EXPECT_EQ(json["entries"],
            nlohmann::json::parse(R"([{"code":"Eng","displayName":"English","charWidth":78},
                                                       {"code":"Rus","displayName":"\u0420ycc","charWidth":84}])"));
  // The value is an index into entries, not a code; a code that isn't in the list gives null.
  EXPECT_EQ(json["preselected"], 1);
  EXPECT_TRUE(dump(file("language.def"), {.programCount = {}, .currentCode = "Deu"})
                  .json()["preselected"]
                  .is_null());
}

TEST_F(DataTools, DumpsTheSettings) {
  // Lines are told apart by position, with the height before the width. The height 100 comes out
  // as 590, and the product id is 65536 less the number on the last line: 65536 - 948 = 64588.
  writeText(file("vamo.cff"), "Alpha\r\nDeu\r\n80\r\n100\r\n1000\r\n948\r\n");
  EXPECT_EQ(dump(file("vamo.cff")).json(),
            nlohmann::json::parse(R"({"listOrder":"Alphabetical","languageCode":"Deu",
      "charWidth":80,"windowHeight":590,"windowWidth":1000,"productId":64588})"));
}

TEST_F(DataTools, SampleDataIsClean) {
  const Output result = check(kSampleData);
  EXPECT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_EQ(result.out, kSampleData.string() + ": clean\n");
}

TEST_F(DataTools, SampleDataMatchesAParsedReading) {
  const auto library = dump(kSampleData / "vamo.mcb").json();
  EXPECT_EQ(library["programCount"], 300);
  EXPECT_LT(library["uniqueSteps"].size(),
            library["totalSteps"].get<size_t>() / 3);  // many steps repeat
  // The lower bound also catches a record whose offset lies past the next one's, which would give
  // a negative count.
  for (const auto& program : library["programs"]) {
    EXPECT_GE(program["stepCount"], 1);
    EXPECT_LE(program["stepCount"], 40);
  }
  const auto protocols = dump(kSampleData / "ktprot2.spb").json();
  EXPECT_EQ(protocols["protocolCount"], 40);
  for (const char* code : {"Eng", "Deu", "Rus"}) {
    const auto texts = dump(kSampleData / (std::string(code) + ".txt")).json();
    EXPECT_EQ(texts["programNames"].size(), 300u) << code;
    EXPECT_NE(texts["messages"][9], "") << code;
  }
}

TEST_F(DataTools, BuildThenExportThenBuildGivesTheSameBytes) {
  // Every field at the ends of its range, and steps equal but for their pad byte.
  writeText(file("edges.json"), R"({"steps": [
      {"seconds": 32767, "params": "FFFFFFFFFFFFFFFFFF", "pad": 255, "frequency": -2147483648, "span": 2147483647},
      {"seconds": 0, "params": "00000000000000000a", "pad": 0, "frequency": 0, "span": -1},
      {"seconds": 0, "params": "00000000000000000A", "pad": 1, "frequency": 0, "span": -1}],
    "programs": [{"steps": [0, 1]}, {"seconds": 2147483647, "steps": []}, {"number": 3, "steps": [2, 2, 0]}]})");
  std::ostringstream err;
  ASSERT_EQ(buildFile(SourceKind::Library, file("edges.json"), file("edges.mcb"), err), 0)
      << err.str();
  const fs::path files[] = {file("edges.mcb"), kSampleData / "vamo.mcb",
                            kSampleData / "ktprot2.spb", kSampleData / "Eng.txt",
                            kSampleData / "Rus.txt"};
  for (const auto& original : files) {
    const auto kind = original.extension() == ".mcb"   ? SourceKind::Library
                      : original.extension() == ".spb" ? SourceKind::Protocols
                                                       : SourceKind::Language;
    // The += appends to the name without a separator, giving "rebuilt.mcb" and the like. The
    // source and the rebuilt file are written over in each round.
    fs::path rebuilt = file("rebuilt");
    rebuilt += original.extension();
    ASSERT_EQ(exportFile(original, file("source"), err), 0) << err.str();
    ASSERT_EQ(buildFile(kind, file("source"), rebuilt, err), 0) << err.str();
    // Comparing bytes also catches what a dump folds away, such as the pad bytes of steps that are
    // otherwise equal.
    EXPECT_EQ(readBytes(rebuilt), readBytes(original)) << original;
  }
  // Program 0 gives no seconds in its source, so the builder adds up its steps: 32767 + 0.
  EXPECT_EQ(dump(file("edges.mcb")).json()["programs"][0]["seconds"],
            32767);  // the sum of its steps
}

TEST_F(DataTools, ExportWritesTheCommittedSources) {
  std::ostringstream err;
  const std::pair<const char*, const char*> pairs[] = {
      {"vamo.mcb", "library.json"}, {"ktprot2.spb", "protocols.json"}, {"Deu.txt", "lang/Deu.txt"}};
  for (const auto& [data, source] : pairs) {
    ASSERT_EQ(exportFile(kSampleData / data, file("exported"), err), 0) << err.str();
    // The match is exact, so the committed sources must keep the exporter's own layout; a change
    // to that layout means exporting them again.
    EXPECT_EQ(readText(file("exported")), readText(kSampleSources / source)) << source;
  }
}

TEST_F(DataTools, StressDataIsClean) {
  std::ostringstream err;
  // The folder doesn't exist yet; the generator makes it.
  ASSERT_EQ(generateStress(dir_ / "stress", err), 0) << err.str();
  const Output result = check(dir_ / "stress");
  EXPECT_EQ(result.code, 0) << result.out;
}

// The English source with one line replaced (by its text) or added after it.
void spoilEnglish(const fs::path& dir, const std::string& line, const std::string& replacement) {
  std::string source = readText(kSampleSources / "lang/Eng.txt");
  // The newlines on both sides make this match a whole line and not a part of a longer one. The
  // first line of the source can't be found this way.
  const size_t at = source.find("\n" + line + "\n");
  ASSERT_NE(at, std::string::npos) << line;
  // The newline before the line stays, but the line's own goes with it. A replacement must
  // therefore bring its own: "" removes the line and moves later ones up, while "\n" leaves an
  // empty line and keeps their positions.
  source.replace(at + 1, line.size() + 1, replacement);
  std::vector<uint8_t> bytes;
  // The encoder returns nothing on success and an error otherwise. The spoiled text must still
  // encode, so that it is the checker that meets the problem.
  ASSERT_EQ(encodeLanguageSource(source, bytes), std::nullopt);
  writeBytes(dir / "Eng.txt", bytes);
}

// The change is made on the decoded source and encoded again, so the file stays well formed and
// just the changed value is wrong. The plain function pointer takes lambdas without captures.
void spoilProtocols(const fs::path& dir, void (*change)(ProtocolSource&)) {
  ProtocolSource source = protocolSourceOf(parseProtocolFile(readBytes(dir / "ktprot2.spb")).table);
  change(source);
  writeBytes(dir / "ktprot2.spb", encodeProtocolFile(source));
}

TEST_F(DataTools, CheckReportsWhatAnAuthorMustFix) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* finding;
  } cases[] = {
      {"program without a name", [](const fs::path& d) { spoilEnglish(d, "5 Morning calm V", ""); },
       "Eng.txt: program 5 has no name"},
      {"name without a program",
       [](const fs::path& d) {
         // The library has 300 programs, so a name numbered 301 is one too many.
         spoilEnglish(d, "300 Day's end V", "300 Day's end V\n301 Extra\n");
       },
       "Eng.txt: section T: 301 names"},
      {"number named twice",
       [](const fs::path& d) { spoilEnglish(d, "7 Deep focus II", "7 Deep focus II\n7 Again\n"); },
       "program 7 is named twice"},
      {"unknown program",
       [](const fs::path& d) {
         // Protocols and variants count from 0, here and in the finding, but programs are named
         // from 1, so 301 is the first number past the library.
         spoilProtocols(d, [](ProtocolSource& s) { s.protocols[3][1].programs[0] = 301; });
       },
       "ktprot2.spb: protocol 3 variant 1 names program 301, which is not in the library"},
      {"electrode outside 1 to 30",
       [](const fs::path& d) {
         // Index 2 is reported as outputC, and 31 is the first value past the range.
         spoilProtocols(d, [](ProtocolSource& s) { s.protocols[0][0].electrodes[2] = 31; });
       },
       "ktprot2.spb: protocol 0 variant 0 outputC: electrode 31 is outside 1 to 30"},
      {"message past its limit",
       [](const fs::path& d) {
         // 120 units is one more than the program reads.
         spoilEnglish(d, "The device had nothing to report.", std::string(120, 'm') + "\n");
       },
       "units, the program reads 119"},
      {"used text left empty", [](const fs::path& d) { spoilEnglish(d, "Idle", "\n"); },
       "Eng.txt: list text 13 is empty"},
      {"caption left empty", [](const fs::path& d) { spoilEnglish(d, "Add Wait", "\n"); },
       "Eng.txt: main-window line 15 (a caption) is empty"},
      {"language without files",
       [](const fs::path& d) {
         // This replaces the whole list, so a language is now named for which the folder has no
         // files.
         writeText(d / "language.def", "Eng English 78\nFra Fran[00E7]ais 80\n");
       },
       "Fra.txt: can't be opened"},
      {"language name past its limit",
       [](const fs::path& d) {
         // The limit counts decoded units: 70 + 1 for the bracketed one + 9 = 80, one past the 79
         // shown, though the line itself spells the name with more characters.
         writeText(d / "language.def",
                   "Eng " + std::string(70, 'E') + "[0420]" + std::string(9, 'n') + " 78\n");
       },
       "language.def: line 1: the name has 80 units, the program shows 79"},
      {"language without flag", [](const fs::path& d) { fs::remove(d / "Deu_flag.bmp"); },
       "Deu_flag.bmp: can't be opened"},
      {"library cut short",
       [](const fs::path& d) { fs::resize_file(d / "vamo.mcb", 16 + 8 * 300 + 30); },
       "vamo.mcb: step table: the file ends inside step 1"},
  };
  for (const auto& c : cases) {
    const fs::path copy = sampleCopy();
    c.spoil(copy);
    const Output result = check(copy);
    EXPECT_EQ(result.code, 1) << c.name;
    // The finding is searched for within the output, as one spoiled thing may lead to further
    // findings.
    EXPECT_NE(result.out.find(c.finding), std::string::npos) << c.name << ":\n"
                                                             << result.out.substr(0, 2000);
    fs::remove_all(copy);
  }
}

// A flag is checked as a BMP loader reads it, and the settings for a window no screen holds and
// a product id no device bears.
TEST_F(DataTools, CheckReadsFlagsAsALoaderDoesAndWindowSizesAsAScreenHolds) {
  // Writes the value low byte first, as BMP fields are stored: 100000 at byte 10 becomes A0 86 01
  // 00. The size is 4 or, for a 16-bit field, 2; the file's length doesn't change.
  const auto patch = [](const fs::path& file, size_t at, uint32_t value, int size = 4) {
    std::vector<uint8_t> bytes = readBytes(file);
    for (int k = 0; k < size; ++k) bytes[at + static_cast<size_t>(k)] = uint8_t(value >> 8 * k);
    writeBytes(file, bytes);
  };
  const auto flag = [](const fs::path& d) { return d / "Deu_flag.bmp"; };
  const struct {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* finding;  // nullptr: clean
  } cases[] = {
      {"30-byte flag", [&](const fs::path& d) { fs::resize_file(flag(d), 30); },
       "Deu_flag.bmp: ends inside its info header"},
      {"pixel data one byte short",
       [&](const fs::path& d) { fs::resize_file(flag(d), fs::file_size(flag(d)) - 1); },
       "Deu_flag.bmp: its pixel data of 25 rows of 116 bytes from offset 54 runs past"},
      {"pixel data offset past the end", [&](const fs::path& d) { patch(flag(d), 10, 100000); },
       "Deu_flag.bmp: its pixel data offset 100000 lies in its headers or past the file's end"},
      {"pixel data offset inside the headers", [&](const fs::path& d) { patch(flag(d), 10, 20); },
       "Deu_flag.bmp: its pixel data offset 20 lies in its headers"},
      {"unknown bit depth", [&](const fs::path& d) { patch(flag(d), 28, 7, 2); },
       "Deu_flag.bmp: 7 bits per pixel, compression 0, 1 planes: not a picture"},
      {"unknown info header", [&](const fs::path& d) { patch(flag(d), 14, 8); },
       "Deu_flag.bmp: has an info header of 8 bytes"},
      {"wrong size, well formed", [&](const fs::path& d) { patch(flag(d), 22, 5); },
       "Deu_flag.bmp: is 38 x 5 pixels"},
      {"window too wide",
       [](const fs::path& d) {
         writeText(d / "vamo.cff", "Num\r\nEng\r\n78\r\n700\r\n99999\r\n948\r\n");
       },
       "vamo.cff: window size 99999 x 700 is larger than any screen"},
      {"window too high",
       [](const fs::path& d) {
         writeText(d / "vamo.cff", "Num\r\nEng\r\n78\r\n16385\r\n900\r\n948\r\n");
       },
       "vamo.cff: window size 900 x 16385"},
      {"product id out of range",
       [](const fs::path& d) {
         // 65536 - (-1000) = 66536, which doesn't fit in 16 bits.
         writeText(d / "vamo.cff", "Num\r\nEng\r\n78\r\n700\r\n900\r\n-1000\r\n");
       },
       "vamo.cff: line 6: -1000 gives the product id 66536, outside 1 to 65535; the program uses "
       "948 (product id FC4C) instead and writes that back"},
      {"product id 0",
       [](const fs::path& d) {
         // 65536 - 65536 = 0, the value just below the range.
         writeText(d / "vamo.cff", "Num\r\nEng\r\n78\r\n700\r\n900\r\n65536\r\n");
       },
       "vamo.cff: line 6: 65536 gives the product id 0,"},
      {"highest product id",
       [](const fs::path& d) {
         // 65536 - 1 = 65535, the last id accepted.
         writeText(d / "vamo.cff", "Num\r\nEng\r\n78\r\n700\r\n900\r\n1\r\n");
       },
       nullptr},
      {"largest window",
       [](const fs::path& d) {
         // 16384 is the largest size accepted in either direction; the case above with 16385 is
         // the other side of that limit.
         writeText(d / "vamo.cff", "Num\r\nEng\r\n78\r\n16384\r\n16384\r\n948\r\n");
       },
       nullptr},
  };
  for (const auto& c : cases) {
    const fs::path copy = sampleCopy();
    c.spoil(copy);
    const Output result = check(copy);
    // The cases at the edge of a range must pass without a finding, which pins the limit from both
    // sides.
    if (c.finding == nullptr) {
      EXPECT_EQ(result.code, 0) << c.name << ":\n" << result.out;
    } else {
      EXPECT_EQ(result.code, 1) << c.name;
      EXPECT_NE(result.out.find(c.finding), std::string::npos) << c.name << ":\n" << result.out;
    }
    fs::remove_all(copy);
  }
}

TEST_F(DataTools, BadInputGetsOneLineNamingTheFileAndField) {
  writeText(file("notjson.json"), "{\"steps\": [");
  writeText(
      file("pad.json"),
      R"({"steps":[{"seconds":1,"params":"000000000000000000","pad":256,"frequency":1,"span":0}],"programs":[]})");
  writeText(file("typo.json"), R"({"steps":[],"programs":[{"step":[]}]})");
  writeText(file("electrodes.json"),
            R"({"protocols":[{"variants":[{"programs":[1],"electrodes":[1,2]}]}]})");
  writeText(file("bad.txt"), "#C\n\xFF\n");
  // The palette defines A alone, so the B in the first row of pixels has no colour.
  writeText(file("flag.txt"), "A = 000000\nAAB\n");
  auto cut = smallLibraryBytes();
  // The same cut that a dump accepts with a notice: export must refuse it, since a source made
  // from it would lack steps.
  cut.resize(16 + 16 + 45);
  writeBytes(file("cut.mcb"), cut);
  auto protocols = encodeProtocolFile({{{{{1}, {1, 1, 1}}}, {{{2}, {1, 1, 1}}}}});
  protocols.resize(64 + 1500);
  writeBytes(file("cut.spb"), protocols);
  writeBytes(file("header.spb"), std::vector<uint8_t>(64, 0));
  // These three letters start a protocol file but aren't enough by themselves, while the dump of
  // one cut at 8 bytes succeeds.
  writeText(file("short.spb"), "QVA");
  writeText(file("data.bin"), "x");

  const auto build = [&](SourceKind kind, const char* source) {
    // The kind and the name are captured by value because the returned function runs after build
    // has returned. The names are string literals, so keeping the pointer is enough.
    return [=, this](std::ostream& err) { return buildFile(kind, file(source), file("out"), err); };
  };
  const auto dumps = [&](const char* name) {
    return [=, this](std::ostream& err) {
      std::ostringstream out;
      return dumpFile(file(name), {}, out, err);
    };
  };
  const struct {
    std::function<int(std::ostream&)> run;
    std::string line;
    int exitCode = 1;  // the file refused; 2 for what the command line got wrong
  } cases[] = {
      {dumps("missing.mcb"), "missing.mcb: can't be opened"},
      {dumps("data.bin"), "data.bin: the name doesn't say which data file it is", 2},
      {dumps("header.spb"), "header.spb: header: not a protocol file"},
      {dumps("short.spb"), "short.spb: header: not a protocol file"},
      {[&](std::ostream& err) { return exportFile(file("cut.mcb"), file("out"), err); },
       "cut.mcb: step table"},
      {build(SourceKind::Library, "notjson.json"), "notjson.json: not JSON"},
      {build(SourceKind::Library, "pad.json"),
       "pad.json: steps[0].pad: must be a whole number from 0 to 255"},
      {build(SourceKind::Library, "typo.json"), "typo.json: programs[0].step: not a field here"},
      {build(SourceKind::Protocols, "electrodes.json"),
       "electrodes.json: protocols[0].variants[0].electrodes:"},
      {build(SourceKind::Language, "bad.txt"), "bad.txt: line 2: not UTF-8"},
      {build(SourceKind::Flag, "flag.txt"), "flag.txt: line 2: 'B' is not in the palette"},
      {build(SourceKind::Sound, "missing.json"), "missing.json: can't be opened"},
      {[&](std::ostream& err) {
         std::ostringstream out;
         return checkDataDir(file("nowhere"), out, err);
       },
       "nowhere: not a folder", 2},
  };
  for (const auto& c : cases) {
    std::ostringstream err;
    EXPECT_EQ(c.run(err), c.exitCode) << c.line;
    const std::string text = err.str();
    // Exactly one newline means one line of message, with no follow-up errors from the same input.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
  }
  // The builds and the export above share this output name, so its absence shows that none of them
  // left a file behind when it refused its input.
  EXPECT_FALSE(fs::exists(file("out")));

  // An output its owner may not write is refused and left as it was, as cp leaves it.
  writeText(file("locked.mcb"), "kept");
  // Renaming a new file into place asks leave of the folder, not of the file it replaces, so a
  // read-only output has to be looked for before writing.
  fs::permissions(file("locked.mcb"), fs::perms::owner_read);
  const std::function<int(std::ostream&)> intoLocked[] = {
      [&](std::ostream& err) {
        // The input is sound in both runs, which leaves the output as the one reason to refuse.
        return buildFile(SourceKind::Library, kSampleSources / "library.json", file("locked.mcb"),
                         err);
      },
      [&](std::ostream& err) {
        return dumpFileTo(kSampleData / "vamo.mcb", {}, file("locked.mcb"), err);
      },
  };
  for (const auto& run : intoLocked) {
    std::ostringstream err;
    EXPECT_EQ(run(err), 1);  // a file refused, not the command line
    EXPECT_NE(err.str().find("locked.mcb: is read-only"), std::string::npos) << err.str();
  }
  EXPECT_EQ(readText(file("locked.mcb")), "kept");
  fs::permissions(file("locked.mcb"), fs::perms::owner_all);
}

TEST_F(DataTools, CommandLineReachesTheTools) {
  CLI::App app;
  // The start value differs from success, so the 0 below shows that the command ran and stored its
  // result.
  int exitCode = -1;
  registerDataCommands(app, exitCode);
  const std::string mcb = file("sample.mcb").string();
  std::vector<std::string> args = {
      "vamo-cli", "build", "library", (kSampleSources / "library.json").string(), "-o", mcb};
  std::vector<const char*> argv;
  argv.reserve(args.size());
  // The pointers refer to the strings in args, which must not change until parsing is done.
  for (const auto& a : args) argv.push_back(a.c_str());
  // Parsing also runs the chosen command. Arguments that don't fit throw, which fails the test.
  app.parse(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(readBytes(mcb), readBytes(kSampleData / "vamo.mcb"));
}

}  // namespace
}  // namespace vamo::cli
