// Every finding of vamo-cli check, each fired by one damage of the sample data, and the program's
// reader given the same file: what check says is what the program then reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "base/file_bytes.h"
#include "base/u16.h"
#include "cli/data_commands.h"
#include "format/bitmap_writer.h"
#include "format/language_list.h"
#include "format/language_texts.h"
#include "format/language_writer.h"
#include "format/library_writer.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "format/protocol_writer.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

// The fixture copies the data files out of this folder and edits only the copies, so cases don't
// see each other's damage.
const fs::path kSampleData = VAMO_SAMPLE_DATA_DIR;       // the built data folder
const fs::path kSampleSources = VAMO_SAMPLE_SOURCE_DIR;  // data/ of the source tree

// A file that can't be read comes back as an empty vector and fails no test here. Callers that go
// on to index the bytes rely on the file being there and long enough.
std::vector<uint8_t> readBytes(const fs::path& file) {
  return readFileBytes(file, 1 << 24).value_or(std::vector<uint8_t>{});
}

// An ASSERT leaves only the function it stands in, so after a failed write the test is marked
// failed but the caller runs on with the old file. It also needs a void return type, which is why
// nothing is handed back.
void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(writeFileAtomically(file, bytes)) << file;
}

// The characters go out byte for byte with no line-end translation, so a case decides itself
// between "\r\n" and "\n".
void writeText(const fs::path& file, std::string_view text) {
  writeBytes(file, {text.begin(), text.end()});
}

// Overwrites four bytes, lowest first, and never grows the vector: bytes must already reach at +
// 4. For example 20 * 100000 = 2000000 = 0x1E8480 is stored as 80 84 1E 00.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The units of Eng.txt, byte-order mark included, changed in place.
void editUnits(const fs::path& dir, const std::function<void(std::u16string&)>& change) {
  // This starts from the built file in the folder, whereas editSource starts from the source text.
  // It is the way to make damage that lies in the units themselves, such as a missing mark or a
  // lone CR.
  const auto bytes = readBytes(dir / "Eng.txt");
  std::u16string units(bytes.size() / 2, u'\0');
  // Units are stored low byte first, so FF FE becomes U+FEFF, the mark, at index 0. A change that
  // should keep the mark has to insert at index 1 or later. The division by two above drops an odd
  // last byte.
  for (size_t k = 0; k < units.size(); ++k)
    units[k] = static_cast<char16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
  change(units);
  std::vector<uint8_t> out;
  for (char16_t u : units) {
    // The cast keeps the low eight bits and the next line adds the high ones, the reverse of the
    // loop that read them. Units the change leaves alone therefore come out as the same bytes.
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  writeBytes(dir / "Eng.txt", out);
}

// The English source as lines, changed and built into Eng.txt.
void editSource(const fs::path& dir, const std::function<void(std::vector<std::string>&)>& change) {
  // The lines come from the source tree, not from the folder's Eng.txt, so a second call on the
  // same folder discards what the first one changed there.
  const auto bytes = readBytes(kSampleSources / "lang/Eng.txt");
  std::vector<std::string> lines;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  change(lines);
  std::string source;
  // A newline is put after the last line too, so a line added with push_back is a complete line
  // like the others.
  for (const auto& line : lines) source += line + "\n";
  std::vector<uint8_t> built;
  // The encoder returns an empty optional when it succeeds. A change that it refuses stops here,
  // before Eng.txt is overwritten, and the folder then still holds its earlier file.
  ASSERT_EQ(encodeLanguageSource(source, built), std::nullopt);
  writeBytes(dir / "Eng.txt", built);
}

// The place in lines of line k (from 0) of a section.
size_t lineOf(const std::vector<std::string>& lines, const std::string& header, size_t k) {
  // The header must match a whole line. With a header at index 3, k = 0 gives 4, the first line of
  // the section; subtracting 1 from that gives the header itself, which the cases use as the end
  // of the section before.
  const auto at = std::find(lines.begin(), lines.end(), header);
  // EXPECT lets the function go on, and a missing header then gives a place past the end of lines.
  // A case that indexes with it depends on the header being in the source.
  EXPECT_NE(at, lines.end()) << header;
  return static_cast<size_t>(at - lines.begin()) + 1 + k;
}

// What the program reads of the English file with the library of the folder.
int programCountIn(const fs::path& dir) {
  // The count is taken from the folder's own library because the language parser is given it and
  // reads no more names than that. Damage to vamo.mcb can therefore also change what is read of
  // section T.
  return parseProgramLibrary(readBytes(dir / "vamo.mcb")).programCount;
}

// Gives what the parser took from the file, before any built-in text fills a gap. Cases that count
// lines or ask which sections were read use this one; cases about what is shown in the end use
// englishTexts.
LanguageFile englishAsRead(const fs::path& dir) {
  const auto bytes = readLanguageFile(dir, "Eng");
  EXPECT_TRUE(bytes.has_value());
  return parseLanguageFile(bytes.value_or(std::vector<uint8_t>{}), programCountIn(dir));
}

// Lays the parsed file over a fresh LanguageTexts, so a text the file doesn't have keeps its
// built-in English value where there is one. The places for names are reserved from the library's
// count before the file is applied.
LanguageTexts englishTexts(const fs::path& dir) {
  LanguageTexts texts;
  texts.reserveProgramNames(programCountIn(dir));
  applyLanguageFile(texts, englishAsRead(dir));
  return texts;
}

// Takes the table and drops the rest of the parse result. Cases about a missing file or a wrong
// header look at loadProtocolFile's status instead.
ProtocolTable protocolsAsRead(const fs::path& dir) {
  return parseProtocolFile(readBytes(dir / "ktprot2.spb")).table;
}

// Decodes the untouched sample, not the copy, into a value of the caller's own. A case can change
// it and encode it into its folder.
LibrarySource sampleLibrary() {
  LibrarySource source;
  EXPECT_EQ(decodeLibrarySource(readBytes(kSampleData / "vamo.mcb"), source), std::nullopt);
  return source;
}

// Gives each test a temporary folder of its own and removes it afterwards. The process number and
// the test's name are both in the folder's name, so test processes running side by side don't work
// in the same place.
class DataCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vamo-check-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reaches TearDown, and its process number can come round again,
    // so leftovers are cleared first. Removing a folder that doesn't exist is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A fresh copy of the sample data folder to spoil one thing in.
  fs::path sampleCopy(const fs::path& folder = "sample") {
    // The folder is emptied on every call, so calling again with the same name undoes the last
    // damage. A test that needs two copies at once passes different names.
    fs::path copy = dir_ / folder;
    fs::remove_all(copy);
    fs::create_directories(copy);
    // These are the files an undamaged folder consists of here. If check comes to look for another
    // one, it has to be added to this list, or the test of the clean sample will report it
    // missing.
    for (const char* name :
         {"vamo.mcb", "ktprot2.spb", "language.def", "Eng.txt", "Deu.txt", "Rus.txt",
          "Eng_flag.bmp", "Deu_flag.bmp", "Rus_flag.bmp", "up.wav", "down.wav", "bom.wav"})
      fs::copy_file(kSampleData / name, copy / name);
    return copy;
  }

  fs::path dir_;
};

// One row of the table below. The finding is a part of the expected report, not the whole of it,
// since one damage can lead to several findings.
struct Damage {
  const char* name;
  // Gets the path of a fresh copy and changes files only inside it.
  std::function<void(const fs::path&)> spoil;
  const char* finding;
  // What the program reads of the spoiled file; nullptr where no reader of ours reads it.
  std::function<void(const fs::path&)> reads;
};

TEST_F(DataCheck, EveryFindingFiresAndAgreesWithWhatTheProgramReads) {
  using Lines = std::vector<std::string>;
  // Each row starts from a new copy, so the rows may stand in any order. The finding texts hold
  // numbers worked out from the sample, such as 300 programs and 40 protocols, and have to follow
  // if the sample changes.
  const Damage damages[] = {
      // The program library.
      {"library missing", [](const fs::path& d) { fs::remove(d / "vamo.mcb"); },
       "vamo.mcb: can't be opened; the program doesn't start without it",
       [](const fs::path& d) { EXPECT_FALSE(loadProgramLibrary(d / "vamo.mcb").has_value()); }},
      {"library header cut", [](const fs::path& d) { fs::resize_file(d / "vamo.mcb", 5); },
       "vamo.mcb: header: the file ends at byte 5, inside the 16-byte header",
       [](const fs::path& d) { EXPECT_EQ(programCountIn(d), 0); }},
      {"library without programs",
       [](const fs::path& d) { writeBytes(d / "vamo.mcb", encodeProgramLibrary({})); },
       "vamo.mcb: holds no programs", [](const fs::path& d) { EXPECT_EQ(programCountIn(d), 0); }},
      {"library records cut",
       [](const fs::path& d) { fs::resize_file(d / "vamo.mcb", 16 + 8 * 100); },
       "vamo.mcb: programs: the file ends at byte 816, inside the records of 300 programs",
       [](const fs::path& d) {
         // 16 bytes of header and 100 records of 8 bytes make 816. Programs 1 to 100 are whole and
         // 101 is the first one missing, yet the count still comes from the header and stays 300.
         const ProgramLibrary library = parseProgramLibrary(readBytes(d / "vamo.mcb"));
         EXPECT_EQ(library.programCount, 300);
         EXPECT_EQ(library.program(101)->seconds, 0);  // the missing records read as 0
         EXPECT_EQ(library.totalSteps, 0);
       }},
      {"library step cut",
       [](const fs::path& d) { fs::resize_file(d / "vamo.mcb", 16 + 8 * 300 + 30); },
       "vamo.mcb: step table: the file ends inside step 1",
       [](const fs::path& d) {
         // After the header and all 300 records, 30 bytes of the step table remain: one step of 20
         // bytes and half of the next. Steps are counted from 0 in the finding, so step 1 is the
         // cut one and only one step counts.
         EXPECT_EQ(parseProgramLibrary(readBytes(d / "vamo.mcb")).totalSteps, 1);
       }},
      {"more programs than names can reach",
       [](const fs::path& d) {
         // One program more than names can reach. All 551 share a single step of 60 seconds, so
         // the file is well formed and the only point is the number 551.
         LibrarySource source;
         source.steps.resize(1);
         source.steps[0].seconds = 60;
         source.programs.assign(551, {60, {0}});
         writeBytes(d / "vamo.mcb", encodeProgramLibrary(source));
       },
       "vamo.mcb: programs 551 to 551 can't be named: names reach program 550",
       [](const fs::path& d) {
         EXPECT_EQ(programCountIn(d), 551);
         EXPECT_EQ(englishTexts(d).indexedName(551), nullptr);
       }},
      {"program steps outside the table",
       [](const fs::path& d) {
         auto bytes = readBytes(d / "vamo.mcb");
         // Byte 16 is where program 1's record begins, and its first field is a byte offset into
         // the step table. With steps of 20 bytes, 20 * 100000 reads back as first step 100000.
         put32(bytes, 16, 20 * 100000);
         writeBytes(d / "vamo.mcb", bytes);
       },
       "vamo.mcb: program 1: its steps (100000, ",
       [](const fs::path& d) {
         // A program's steps run up to the first step of the next program. With program 1 moved to
         // step 100000 and program 2 left where it was, the difference comes out below zero, so
         // code that loops over the steps must not take the count as unsigned.
         const ProgramLibrary library = parseProgramLibrary(readBytes(d / "vamo.mcb"));
         EXPECT_EQ(library.program(1)->firstStep, 100000);
         EXPECT_LT(library.program(1)->stepCount, 0);
       }},
      {"program without steps",
       [](const fs::path& d) {
         LibrarySource source = sampleLibrary();
         // The source's vector counts from 0 and programs from 1, so index 4 is program 5.
         source.programs[4].steps.clear();
         writeBytes(d / "vamo.mcb", encodeProgramLibrary(source));
       },
       "vamo.mcb: program 5 has no steps",
       [](const fs::path& d) {
         EXPECT_EQ(parseProgramLibrary(readBytes(d / "vamo.mcb")).program(5)->stepCount, 0);
       }},

      // The protocol file.
      {"protocols missing", [](const fs::path& d) { fs::remove(d / "ktprot2.spb"); },
       "ktprot2.spb: can't be opened; the program doesn't start without it",
       [](const fs::path& d) {
         EXPECT_EQ(loadProtocolFile(d / "ktprot2.spb").status, ProtocolLoadStatus::CannotOpen);
       }},
      {"protocol header cut", [](const fs::path& d) { fs::resize_file(d / "ktprot2.spb", 40); },
       "ktprot2.spb: header: the file ends at byte 40, inside the 64-byte header",
       [](const fs::path& d) {
         // The missing bytes read as zeros: 40 protocols without variants.
         const ProtocolLoad load = loadProtocolFile(d / "ktprot2.spb");
         // The first 40 bytes still hold what marks the file as a protocol file and the number of
         // protocols, so loading succeeds although the header is cut.
         EXPECT_EQ(load.status, ProtocolLoadStatus::Loaded);
         EXPECT_EQ(load.table.protocolCount, 40);
         EXPECT_EQ(load.table.variantCounts[0], 0);
       }},
      {"protocol file of another version",
       [](const fs::path& d) {
         auto bytes = readBytes(d / "ktprot2.spb");
         // Byte 3 belongs to the part of the header by which the file is recognised, so one
         // changed byte is enough for the whole file to be turned down.
         bytes[3] = 3;
         writeBytes(d / "ktprot2.spb", bytes);
       },
       "ktprot2.spb: header: not a protocol file",
       [](const fs::path& d) {
         EXPECT_EQ(loadProtocolFile(d / "ktprot2.spb").status, ProtocolLoadStatus::WrongHeader);
       }},
      {"skipped chunks cut",
       [](const fs::path& d) {
         auto bytes = readBytes(d / "ktprot2.spb");
         // Bytes 4 and 5 are the number of chunks to skip before the records; 0xFF in both makes
         // 65535. The file itself keeps its length of 64 + 40 * 1120 = 44864 bytes, the number in
         // the finding.
         bytes[4] = bytes[5] = 0xFF;
         writeBytes(d / "ktprot2.spb", bytes);
       },
       "ktprot2.spb: header: the file ends at byte 44864, inside the 65535 chunks it skips",
       [](const fs::path& d) {
         const ProtocolTable table = protocolsAsRead(d);
         EXPECT_EQ(table.protocolCount, 40);
         EXPECT_EQ(table.variantCounts[0], 0);  // the records read as zeros
       }},
      {"protocol record cut",
       [](const fs::path& d) { fs::resize_file(d / "ktprot2.spb", 64 + 1120 * 10 + 5); },
       "ktprot2.spb: protocols[10]: the file ends inside this record, of 40 announced",
       [](const fs::path& d) {
         // 64 + 1120 * 10 + 5 bytes hold the header, the records 0 to 9 and five bytes of record
         // 10. That is why protocol 9 still has its electrode and protocol 10 has none.
         const ProtocolTable table = protocolsAsRead(d);
         EXPECT_EQ(table.protocolCount, 40);
         EXPECT_NE(table.protocols[9].electrodes[0].inputA, 0);
         EXPECT_EQ(table.protocols[10].electrodes[0].inputA, 0);  // read as zeros
       }},
      {"more than 200 protocols announced",
       [](const fs::path& d) {
         // The file is first built with 200 protocols. Then the count in byte 6 is raised to 201
         // and one record of 1120 zero bytes is added, so the file is long enough for what it
         // announces and the number alone is at fault.
         ProtocolSource source;
         source.protocols.assign(200, {{{1}, {15, 10, 30}}});
         auto bytes = encodeProtocolFile(source);
         bytes[6] = 201;
         bytes.resize(bytes.size() + 1120);
         writeBytes(d / "ktprot2.spb", bytes);
       },
       "ktprot2.spb: header: announces 201 protocols, the program reads 200",
       [](const fs::path& d) { EXPECT_EQ(protocolsAsRead(d).protocolCount, 200); }},
      {"variant after an empty slot",
       [](const fs::path& d) {
         auto bytes = readBytes(d / "ktprot2.spb");
         // Records begin at byte 64 and each variant slot takes 96 bytes, so slot 2 of protocol 0
         // begins at 64 + 192 = 256. Any value other than zero makes the slot count as used.
         put32(bytes, 64 + 96 * 2, 7);  // protocol 0 has one variant; slot 2 after the empty 1
         writeBytes(d / "ktprot2.spb", bytes);
       },
       "ktprot2.spb: protocol 0: variant slot 2 follows an empty slot, so it isn't shown",
       [](const fs::path& d) { EXPECT_EQ(protocolsAsRead(d).variantCounts[0], 1); }},
      {"unknown program",
       [](const fs::path& d) {
         // The table read from the copy is turned back into a source, changed and encoded again,
         // which leaves the other protocols as they were. 301 is one past the last of the 300
         // programs.
         ProtocolSource source = protocolSourceOf(protocolsAsRead(d));
         source.protocols[3][1].programs[0] = 301;
         writeBytes(d / "ktprot2.spb", encodeProtocolFile(source));
       },
       "ktprot2.spb: protocol 3 variant 1 names program 301, which is not in the library",
       [](const fs::path& d) {
         // The protocol reader passes the number on unchecked; the gap only shows when the library
         // is asked for it and returns a null pointer. Callers of program() have to allow for
         // that.
         EXPECT_EQ(protocolsAsRead(d).protocols[3].variants[1].programs[0], 301);
         EXPECT_EQ(parseProgramLibrary(readBytes(d / "vamo.mcb")).program(301), nullptr);
       }},
      {"electrode outside 1 to 30",
       [](const fs::path& d) {
         ProtocolSource source = protocolSourceOf(protocolsAsRead(d));
         // Index 2 is the electrode that the table calls outputC. 31 is the first number beyond
         // the 30 names.
         source.protocols[0][0].electrodes[2] = 31;
         writeBytes(d / "ktprot2.spb", encodeProtocolFile(source));
       },
       "ktprot2.spb: protocol 0 variant 0 outputC: electrode 31 is outside 1 to 30",
       [](const fs::path& d) {
         EXPECT_EQ(protocolsAsRead(d).protocols[0].electrodes[0].outputC, 31);
         EXPECT_EQ(englishTexts(d).electrodeNames.size(), 30u);  // no name for it
       }},

      // A language text file: its units.
      {"language file missing", [](const fs::path& d) { fs::remove(d / "Eng.txt"); },
       "Eng.txt: can't be opened",
       [](const fs::path& d) { EXPECT_FALSE(readLanguageFile(d, "Eng").has_value()); }},
      {"odd number of bytes",
       [](const fs::path& d) {
         auto bytes = readBytes(d / "Eng.txt");
         bytes.push_back('A');
         writeBytes(d / "Eng.txt", bytes);
       },
       "Eng.txt: has an odd number of bytes; the last one is no UTF-16 unit",
       [](const fs::path& d) {
         // The extra byte comes after the last whole unit, so the 300 names are read as before.
         const LanguageFile file = englishAsRead(d);
         EXPECT_EQ(file.programNames.size(), 300u);  // the lone byte names nothing
       }},
      {"no byte-order mark",
       [](const fs::path& d) { editUnits(d, [](std::u16string& u) { u.erase(0, 1); }); },
       "Eng.txt: doesn't begin with the byte-order mark, so nothing of it is applied",
       [](const fs::path& d) {
         // The parser notices the missing mark, and applying the file then changes nothing.
         // Message 0 is empty because it has no built-in text to fall back on.
         EXPECT_FALSE(englishAsRead(d).hasByteOrderMark);
         EXPECT_EQ(englishTexts(d).messages[0], u"");
       }},
      {"more units than the buffer holds",
       [](const fs::path& d) { editUnits(d, [](std::u16string& u) { u.insert(1, 70000, u' '); }); },
       "units, the program reads 65535",
       [](const fs::path& d) {
         // The 70000 spaces go in after the mark, so the file still begins correctly but the first
         // section header lies past the 65535 units that are read.
         EXPECT_FALSE(englishAsRead(d).mainWindowRead);  // "#C" lies beyond the buffer
       }},
      {"U+FFFF inside",
       [](const fs::path& d) {
         // The unit goes directly in front of the "#E" header. Sections are read in order, so the
         // protocol names before it survive while the electrode and program names after it are
         // lost.
         editUnits(d, [](std::u16string& u) { u.insert(u.find(u"#E"), 1, u'\uFFFF'); });
       },
       "is U+FFFF, where the program's reading ends",
       [](const fs::path& d) {
         const LanguageFile file = englishAsRead(d);
         EXPECT_FALSE(file.protocolNames.empty());
         EXPECT_TRUE(file.electrodeNames.empty());
         EXPECT_FALSE(file.programNamesRead);
       }},
      {"lone LF",
       [](const fs::path& d) {
         // Only a CR ends a line for the reader, so without it two lines run together into the
         // first main-window text, with the LF inside.
         editUnits(d, [](std::u16string& u) { u.replace(u.find(u"Exit\r\n"), 6, u"Exit\n"); });
       },
       "Eng.txt: line 5: an LF without its CR",
       [](const fs::path& d) {
         EXPECT_EQ(englishAsRead(d).mainWindow[0], u"Exit\nExits from the program.");
       }},
      {"lone CR",
       [](const fs::path& d) {
         editUnits(d, [](std::u16string& u) { u.replace(u.find(u"Exit\r\n"), 6, u"Exit\r"); });
       },
       "Eng.txt: line 5: a CR without its LF, so the unit after it is lost",
       [](const fs::path& d) {
         // The reader takes the unit after a CR to be the LF and skips it without looking. Here
         // that unit is the E of "Exits", which is why the second text begins with x.
         const LanguageFile file = englishAsRead(d);
         EXPECT_EQ(file.mainWindow[0], u"Exit");
         EXPECT_EQ(file.mainWindow[1], u"xits from the program.");
       }},
      {"last line without CR LF",
       [](const fs::path& d) { editUnits(d, [](std::u16string& u) { u.resize(u.size() - 2); }); },
       "Eng.txt: the last line doesn't end with CR LF",
       [](const fs::path& d) {
         // The last name is still read whole at the end of the file. Names keep the space that
         // follows the number, so the expected text begins with one.
         EXPECT_EQ(englishAsRead(d).programNames.back().name, u" Winter light V");
       }},

      // A language text file: its sections and lines.
      {"sections out of order",
       [](const fs::path& d) {
         // The rotation moves the block from p to e in front of the block from s to p. Subtracting
         // 1 takes each header along with its lines.
         editSource(d, [](Lines& l) {
           const size_t s = lineOf(l, "#S", 0) - 1;
           const size_t p = lineOf(l, "#P", 0) - 1;
           const size_t e = lineOf(l, "#E", 0) - 1;
           std::rotate(l.begin() + static_cast<long>(s), l.begin() + static_cast<long>(p),
                       l.begin() + static_cast<long>(e));  // P before S
         });
       },
       "Eng.txt: the sections are \"CMLPSET\"; the program reads C, M, L, S, P, E, T in this "
       "order, "
       "each once",
       [](const fs::path& d) {
         // After L the reader looks for S and finds P. It doesn't search further on, so everything
         // from that point is missing, including the sections that are themselves undamaged.
         const LanguageFile file = englishAsRead(d);
         EXPECT_FALSE(file.listTexts.empty());
         EXPECT_TRUE(file.variantNames.empty());
         EXPECT_TRUE(file.protocolNames.empty());
         EXPECT_FALSE(file.programNamesRead);
       }},
      {"more lines than places",
       [](const fs::path& d) {
         // The sample has 10 variant names; 41 more make 51, one past the limit of 50.
         editSource(d, [](Lines& l) {
           l.insert(l.begin() + static_cast<long>(lineOf(l, "#S", 0)), 41, "Variant");
         });
       },
       "Eng.txt: section S: 51 lines, the program reads 50 variant names",
       [](const fs::path& d) { EXPECT_EQ(englishAsRead(d).variantNames.size(), 50u); }},
      {"section C shorter than the main window",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) {
           const auto from = l.begin() + static_cast<long>(lineOf(l, "#C", 20));
           l.erase(from, l.begin() + static_cast<long>(lineOf(l, "#M", 0)) - 1);
         });
       },
       "Eng.txt: section C: 20 lines, the main window needs 37",
       [](const fs::path& d) {
         const LanguageFile file = englishAsRead(d);
         EXPECT_EQ(file.mainWindow[20], u"#M");  // the header becomes a caption
         EXPECT_TRUE(file.messages.empty());
       }},
      {"line past its limit",
       [](const fs::path& d) {
         // One unit past the limit, so the test fails if the limit moves by one in either
         // direction.
         editSource(d, [](Lines& l) { l[lineOf(l, "#C", 0)] = std::string(257, 'x'); });
       },
       "Eng.txt: line 5: 257 units, the program reads 256",
       [](const fs::path& d) { EXPECT_EQ(englishAsRead(d).mainWindow[0].size(), 256u); }},
      {"message past its limit",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) { l[lineOf(l, "#M", 6)] = std::string(120, 'm'); });
       },
       "units, the program reads 119",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).messages[6].size(), 119u); }},

      // A language text file: section T.
      {"more names than programs",
       [](const fs::path& d) { editSource(d, [](Lines& l) { l.push_back("301 Extra"); }); },
       "Eng.txt: section T: 301 names, the program reads as many as the library has programs",
       [](const fs::path& d) { EXPECT_EQ(englishAsRead(d).programNames.size(), 300u); }},
      {"line without a number",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) {
           *std::find(l.begin(), l.end(), "5 Morning calm V") = "Morning calm V";
         });
       },
       "must be a program number, a space and the name",
       [](const fs::path& d) {
         // The other 299 lines are still read: a line without a number is left out and doesn't end
         // the section.
         EXPECT_EQ(englishAsRead(d).programNames.size(), 299u);  // the line names nothing
         EXPECT_EQ(englishTexts(d).indexedName(5), nullptr);
       }},
      {"program without a name",
       [](const fs::path& d) {
         editSource(d,
                    [](Lines& l) { l.erase(std::find(l.begin(), l.end(), "5 Morning calm V")); });
       },
       "Eng.txt: program 5 has no name",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).indexedName(5), nullptr); }},
      {"name past its limit",
       [](const fs::path& d) {
         // The name as read includes the space before it. Of the 199 letters 198 are kept, and
         // together with the space that gives the size of 199 expected below.
         editSource(d, [](Lines& l) {
           *std::find(l.begin(), l.end(), "5 Morning calm V") = "5 " + std::string(199, 'n');
         });
       },
       "the name has 199 units, the program reads 198",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).indexedName(5)->name.size(), 199u); }},
      {"empty name",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) { *std::find(l.begin(), l.end(), "5 Morning calm V") = "5 "; });
       },
       "the name is empty",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).indexedName(5)->name, u" "); }},
      {"name of a program not in the library",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) {
           *std::find(l.begin(), l.end(), "5 Morning calm V") = "0 Morning calm V";
         });
       },
       "names program 0, which is not in the library",
       [](const fs::path& d) {
         const LanguageTexts texts = englishTexts(d);
         EXPECT_NE(texts.firstNameOf(0), nullptr);  // read, and shown under "Alphabetical"
         EXPECT_EQ(texts.indexedName(5), nullptr);
       }},
      {"number named twice",
       [](const fs::path& d) {
         // The same edit leaves program 5 without a name. The test looks only for the finding
         // about program 7.
         editSource(d, [](Lines& l) {
           *std::find(l.begin(), l.end(), "5 Morning calm V") = "7 Morning calm V";
         });
       },
       "program 7 is named twice",
       [](const fs::path& d) {
         EXPECT_EQ(englishTexts(d).indexedName(7)->name, u" Morning calm V");  // the later one
       }},
      {"names out of alphabetical order",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) {
           std::iter_swap(std::find(l.begin(), l.end(), "5 Morning calm V"),
                          std::find(l.begin(), l.end(), "4 Morning calm IV"));
         });
       },
       "Eng.txt: section T is not in English alphabetical order (\"5 Morning calm V\" before "
       "\"4 Morning calm IV\"); the Alphabetical list will show the file's order",
       [](const fs::path& d) {
         const LanguageTexts texts = englishTexts(d);
         // The index by number counts from 0, so place 4 is program 5 and place 3 is program 4.
         // After the swap program 5's line comes first, and program 4's name has the next index.
         const auto five = texts.nameIndexByNumber[4];
         EXPECT_EQ(texts.nameIndexByNumber[3], five + 1);  // in the file's order
       }},

      // A language text file: the texts the program shows.
      {"caption left empty",
       [](const fs::path& d) { editSource(d, [](Lines& l) { l[lineOf(l, "#C", 14)] = ""; }); },
       "Eng.txt: main-window line 15 (a caption) is empty",
       [](const fs::path& d) { EXPECT_EQ(englishAsRead(d).mainWindow[14], u""); }},
      {"dialog caption left empty",
       [](const fs::path& d) { editSource(d, [](Lines& l) { l[lineOf(l, "#C", 37 + 2)] = ""; }); },
       "Eng.txt: dialog text 2 (a caption) is empty",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).dialogTexts[2], u""); }},
      {"message left empty",
       [](const fs::path& d) { editSource(d, [](Lines& l) { l[lineOf(l, "#M", 4)] = ""; }); },
       "Eng.txt: message 4 is empty",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).messages[4], u""); }},
      {"held-device message missing, as in files made before it",
       [](const fs::path& d) {
         // Those files end section M with message 9.
         editSource(d, [](Lines& l) {
           // The erased range runs from message 10 to the line before "#L", which leaves messages
           // 0 to 9, ten in all.
           l.erase(l.begin() + static_cast<std::ptrdiff_t>(lineOf(l, "#M", 10)),
                   l.begin() + static_cast<std::ptrdiff_t>(lineOf(l, "#L", 0)) - 1);
         });
       },
       "Eng.txt: message 10 is empty (the built-in English text is shown)",
       [](const fs::path& d) {
         EXPECT_EQ(englishAsRead(d).messages.size(), 10u);
         EXPECT_EQ(englishTexts(d).messages[10], kBuiltInDeviceHeldText);
       }},
      {"saved-list menu missing, as in files made before it",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) {
           const auto first = static_cast<std::ptrdiff_t>(lineOf(l, "#C", 37 + 53));
           const auto end = static_cast<std::ptrdiff_t>(lineOf(l, "#M", 0)) - 1;
           l.erase(l.begin() + first, l.begin() + end);
         });
       },
       "Eng.txt: dialog text 54 (a caption) is empty (the built-in English text is shown)",
       [](const fs::path& d) {
         EXPECT_EQ(englishAsRead(d).dialogTexts.size(), 53u);
         EXPECT_EQ(englishTexts(d).dialogTexts[54], u"Save list as\u2026");
       }},
      {"undo's texts and the self test's name missing, as in files of 80 dialog texts",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) {
           const auto first = static_cast<std::ptrdiff_t>(lineOf(l, "#C", 37 + 80));
           const auto end = static_cast<std::ptrdiff_t>(lineOf(l, "#M", 0)) - 1;
           l.erase(l.begin() + first, l.begin() + end);
         });
       },
       "Eng.txt: dialog text 83 (a caption) is empty (the built-in English text is shown)",
       [](const fs::path& d) {
         EXPECT_EQ(englishAsRead(d).dialogTexts.size(), 80u);
         EXPECT_EQ(englishTexts(d).dialogTexts[83], u"Self test");
         EXPECT_EQ(englishTexts(d).dialogTexts[80], u"Undo");
       }},
      {"find and favourites texts missing, as in files that end at the end line's text",
       [](const fs::path& d) {
         editSource(d, [](Lines& l) {
           const auto first = static_cast<std::ptrdiff_t>(lineOf(l, "#C", 37 + 100));
           const auto end = static_cast<std::ptrdiff_t>(lineOf(l, "#M", 0)) - 1;
           l.erase(l.begin() + first, l.begin() + end);
         });
       },
       "Eng.txt: dialog text 102 (a hint) is empty (the built-in English text is shown)",
       [](const fs::path& d) {
         // The two built-in texts checked, 100 and 110, show that the fallback covers the missing
         // texts from the first one on, not only the one named in the finding.
         EXPECT_EQ(englishAsRead(d).dialogTexts.size(), 100u);
         EXPECT_EQ(englishTexts(d).dialogTexts[100], u"Find in the library");
         EXPECT_EQ(englishTexts(d).dialogTexts[110], u"changed");
       }},
      {"list text left empty",
       [](const fs::path& d) { editSource(d, [](Lines& l) { l[lineOf(l, "#L", 13)] = ""; }); },
       "Eng.txt: list text 13 is empty",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).listTexts[13], u""); }},
      {"protocol without a name",
       [](const fs::path& d) { editSource(d, [](Lines& l) { l[lineOf(l, "#P", 3)] = ""; }); },
       "Eng.txt: protocol 3 has no name",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).protocolNames[3], u""); }},
      {"variant without a name",
       [](const fs::path& d) { editSource(d, [](Lines& l) { l[lineOf(l, "#S", 1)] = ""; }); },
       "Eng.txt: variant 1 has no name",
       [](const fs::path& d) { EXPECT_EQ(englishTexts(d).variantNames[1], u""); }},
      {"electrode without a name",
       [](const fs::path& d) { editSource(d, [](Lines& l) { l[lineOf(l, "#E", 14)] = ""; }); },
       "Eng.txt: electrode 15 has no name",
       [](const fs::path& d) {
         // Electrode numbers count from 1 and the names from 0, so electrode 15 has its name at
         // index 14. Protocol 0 uses this electrode, so its name is one that is needed.
         EXPECT_EQ(protocolsAsRead(d).protocols[0].electrodes[0].inputA, 15);
         EXPECT_EQ(englishTexts(d).electrodeNames[14], u"");
       }},

      // The flag pictures.
      // The sounds.
      {"sound that can't be read",
       [](const fs::path& d) {
         // A folder under the file's name exists but can't be read as a file. This gives a failed
         // read without depending on permissions, which don't hold back a privileged user.
         fs::remove(d / "down.wav");
         fs::create_directory(d / "down.wav");
       },
       "down.wav: can't be read; the default sound is played in its place", nullptr},
      {"sound no wave", [](const fs::path& d) { writeText(d / "bom.wav", "RIFF....AVI "); },
       "bom.wav: is not a wave file; the default sound is played in its place", nullptr},

      {"flag missing", [](const fs::path& d) { fs::remove(d / "Deu_flag.bmp"); },
       "Deu_flag.bmp: can't be opened", nullptr},
      {"flag no BMP", [](const fs::path& d) { writeText(d / "Deu_flag.bmp", "GIF89a"); },
       "Deu_flag.bmp: is not a BMP picture", nullptr},
      {"flag of another size",
       [](const fs::path& d) {
         writeBytes(d / "Deu_flag.bmp",
                    encodeBitmap24(40, 25, std::vector<uint32_t>(size_t{40} * 25)));
       },
       "Deu_flag.bmp: is 40 x 25 pixels, the flag's place is 38 x 25", nullptr},

      {"flag colour table past the end",
       [](const fs::path& d) {
         auto bytes = readBytes(d / "Deu_flag.bmp");
         // Byte 28 of a BMP is the low byte of its bits per pixel. A table of 256 colours at 4
         // bytes each needs 1024 bytes after the 54 bytes of headers, so it would end at 1078,
         // well past the 600 bytes left.
         bytes[28] = 8;  // 8 bits per pixel: 256 colours follow the headers
         bytes.resize(600);
         writeBytes(d / "Deu_flag.bmp", bytes);
       },
       "Deu_flag.bmp: its colour table of 256 colours runs past the file's end", nullptr},
      {"flag without width",
       [](const fs::path& d) {
         auto bytes = readBytes(d / "Deu_flag.bmp");
         // The picture's width is the 32-bit value at byte 18 of a BMP; the height after it stays
         // 25.
         put32(bytes, 18, 0);
         writeBytes(d / "Deu_flag.bmp", bytes);
       },
       "Deu_flag.bmp: is 0 x 25 pixels", nullptr},

      // The language list.
      {"language list missing", [](const fs::path& d) { fs::remove(d / "language.def"); },
       "language.def: can't be opened; the language dialog would list nothing",
       [](const fs::path& d) {
         EXPECT_TRUE(loadLanguageList(d / "language.def", "Eng").entries.empty());
       }},
      {"language list empty", [](const fs::path& d) { writeText(d / "language.def", "\r\n"); },
       "language.def: lists no language",
       [](const fs::path& d) {
         EXPECT_TRUE(loadLanguageList(d / "language.def", "Eng").entries.empty());
       }},
      {"language line too long",
       [](const fs::path& d) {
         // "Eng English" is 11 characters, and with 250 spaces and "78" the line has 263. The
         // reader stops at 254, among the spaces, and never gets to the width.
         writeText(d / "language.def", "Eng English" + std::string(250, ' ') + "78\r\n");
       },
       "language.def: line 1: 263 characters, the program reads 254",
       [](const fs::path& d) {
         const auto list = loadLanguageList(d / "language.def", "Eng");
         ASSERT_EQ(list.entries.size(), 1u);
         EXPECT_NE(list.entries[0].charWidth, 78);  // the width lies beyond what is read
       }},
      {"language code that names no file",
       [](const fs::path& d) { writeText(d / "language.def", "Eng English 78\r\nx/y Bad 1\r\n"); },
       "language.def: line 2: \"x/y\" can't name a language's files, so the line is skipped",
       [](const fs::path& d) {
         // The slash would lead out of the data folder's plain file names, so only this line is
         // dropped and the English one before it stays.
         EXPECT_EQ(loadLanguageList(d / "language.def", "Eng").entries.size(), 1u);
       }},
      {"language name past its limit",
       [](const fs::path& d) {
         writeText(d / "language.def",
                   "Eng " + std::string(70, 'E') + "[0420]" + std::string(9, 'n') + " 78\n");
       },
       "language.def: line 1: the name has 80 units, the program shows 79",
       [](const fs::path& d) {
         // [0420] stands for a single UTF-16 unit, so the name has 70 + 1 + 9 = 80 units, one more
         // than the 79 that are kept.
         const auto list = loadLanguageList(d / "language.def", "Eng");
         ASSERT_EQ(list.entries.size(), 1u);
         EXPECT_EQ(list.entries[0].displayName.size(), 79u);
       }},
      {"language without files",
       [](const fs::path& d) {
         writeText(d / "language.def", "Eng English 78\nFra Fran[00E7]ais 80\n");
       },
       "Fra.txt: can't be opened",
       [](const fs::path& d) { EXPECT_FALSE(readLanguageFile(d, "Fra").has_value()); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    const fs::path copy = sampleCopy();
    // The damage has to come before the check, and both the check and the reader below must get
    // this same folder: the comparison between them is the purpose of the test.
    damage.spoil(copy);
    std::ostringstream out, err;
    EXPECT_EQ(checkDataDir(copy, out, err), 1);
    // Only a part of the report is compared, so further findings don't fail the case. The printed
    // report is cut to 3000 characters because some damages can make it very long.
    EXPECT_NE(out.str().find(damage.finding), std::string::npos) << out.str().substr(0, 3000);
    // A nullptr in the table makes an empty std::function, and calling one throws. An ASSERT that
    // fails inside reads leaves only that lambda, so the remaining rows still run.
    if (damage.reads) damage.reads(copy);
  }
}

// A library cut inside its step table leaves every program after the cut without its steps:
// one finding for each run of programs with the same fault, not one per program. The new texts
// a language file leaves empty are named.
TEST_F(DataCheck, ACutLibraryIsOneFindingForEachRunAndEmptyNewTextsAreNamed) {
  const fs::path copy = sampleCopy();
  LibrarySource source = sampleLibrary();
  // The indices 2, 3 and 8 onwards are used below, and there must be several programs after the
  // cut for them to form a run.
  ASSERT_GE(source.programs.size(), 12u);
  source.programs[2].steps.clear();
  source.programs[3].steps.clear();
  // The offsets are spoiled in the encoded bytes because the source form holds lists of steps and
  // not offsets. Program 9 has index 8, so its record is at 16 + 64 = 80. Program 8's own record
  // isn't touched, but its end moves with program 9's beginning.
  auto bytes = encodeProgramLibrary(source);
  // Programs 9 on begin past the table's end; program 8, whose steps run to program 9's first,
  // ends there.
  for (size_t n = 8; n < source.programs.size(); ++n) put32(bytes, 16 + 8 * n, 20 * 100000);
  writeBytes(copy / "vamo.mcb", bytes);
  editSource(copy, [](std::vector<std::string>& lines) {
    // The text is looked up by its wording and not by its place. If it is missing, the ASSERT
    // leaves only this lambda, Eng.txt is built unchanged, and the last expectation fails as well.
    const auto at = std::find(lines.begin(), lines.end(), "Aborted by the operator");
    ASSERT_NE(at, lines.end());
    at->clear();
  });
  std::ostringstream out, err;
  EXPECT_EQ(checkDataDir(copy, out, err), 1);
  const std::string report = out.str();
  const auto count = [&report](const std::string& part) {
    size_t n = 0;
    // Each search begins one character after the last match, which also guarantees that the loop
    // ends.
    for (size_t at = report.find(part); at != std::string::npos; at = report.find(part, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("vamo.mcb: programs 3 to 4 have no steps\n"), 1u) << report;
  EXPECT_EQ(count("vamo.mcb: programs 8 to " + std::to_string(source.programs.size()) +
                  ": their steps lie outside the step table of "),
            1u)
      << report;
  // This prefix fits both "program 5" and "programs 3 to 4". Two matches in all are the two runs
  // above, so no program is also reported on its own.
  EXPECT_EQ(count("vamo.mcb: program"), 2u) << report;
  EXPECT_EQ(count("Eng.txt: dialog text 90 (a caption) is empty (the built-in English text is "
                  "shown)"),
            1u)
      << report;
}

// The sample data is clean; so it is in a folder whose name is no UTF-8 where the platform's
// names are bytes, and a file there that can't be read is found all the same.
TEST_F(DataCheck, TheSampleIsCleanAndAFolderOfAnyNameIsReadWhole) {
  std::ostringstream out, err;
  EXPECT_EQ(checkDataDir(sampleCopy(), out, err), 0) << out.str();
#ifndef _WIN32
  // The bytes E9 and FF are not valid UTF-8 where they stand. The m ends the first hex escape,
  // since it is no hex digit.
  const fs::path odd = sampleCopy("d\xE9mo \xFF");
  std::ostringstream oddOut, oddErr;
  EXPECT_EQ(checkDataDir(odd, oddOut, oddErr), 0) << oddOut.str();
  // The folder's name must come back in the report byte for byte, with nothing replaced or
  // escaped.
  EXPECT_EQ(oddOut.str(), odd.native() + ": clean\n");
  fs::remove(odd / "Rus_flag.bmp");
  // The folder takes the picture's name, so the entry exists but can't be read as a file. The
  // check has to notice this under the odd path too, and not pass over the picture because of the
  // path.
  fs::create_directory(odd / "Rus_flag.bmp");
  std::ostringstream spoiled, spoiledErr;
  EXPECT_EQ(checkDataDir(odd, spoiled, spoiledErr), 1);
  EXPECT_NE(spoiled.str().find("Rus_flag.bmp: can't be opened"), std::string::npos)
      << spoiled.str();
#endif
}

}  // namespace
}  // namespace vamo::cli
