// The writers of the data files, checked against the readers the program uses.
#include <gtest/gtest.h>

#include <set>

#include "format/bitmap_reader.h"
#include "format/bitmap_writer.h"
#include "format/language_texts.h"
#include "format/language_writer.h"
#include "format/library_writer.h"
#include "format/protocol_writer.h"
#include "format/stress_data.h"
#include "format/wave_writer.h"
#include "support/bytes_builder.h"

namespace vamo {
namespace {

// The params are the same in each step, so two steps made here differ only in seconds, frequency,
// span and pad. The span follows the frequency by integer division: 300 gives 30, which the reader
// test checks. A nonzero pad makes a step whose bytes differ while its other fields stay equal.
LibraryStep makeStep(int16_t seconds, int32_t frequency, uint8_t pad = 0) {
  LibraryStep s;
  s.seconds = seconds;
  s.params = {0x28, 0xF7, 0xF7, 0xF0, 0, 0, 0x35, 0xF5, 0xD8};
  s.pad = pad;
  s.frequency = frequency;
  s.span = frequency / 10;
  return s;
}

// Steps X, Y, Z; program 1 runs X Y X, program 2 runs Z Y.
LibrarySource smallLibrary() {
  LibrarySource source;
  source.steps = {makeStep(10, 100), makeStep(20, 200), makeStep(30, 300)};
  // Each program is its length in seconds and then indices into steps, which may repeat. The
  // lengths are the sums of the steps: 10 + 20 + 10 = 40 and 30 + 20 = 50.
  source.programs = {{40, {0, 1, 0}}, {50, {2, 1}}};
  return source;
}

TEST(LibraryWriter, WritesWhatTheReaderReadsBack) {
  const auto bytes = encodeProgramLibrary(smallLibrary());
  // Header, two records, five steps and the end marker.
  ASSERT_EQ(bytes.size(), 16u + 2 * 8 + 6 * 20);
  // The end marker takes the room of a whole 20-byte step, and its first two bytes read as -1 in a
  // little-endian int16_t. A real step with negative seconds would look the same, which is why the
  // validator refuses one.
  EXPECT_EQ(bytes[bytes.size() - 20], 0xFF);
  EXPECT_EQ(bytes[bytes.size() - 19], 0xFF);

  const ProgramLibrary lib = parseProgramLibrary(bytes);
  ASSERT_EQ(lib.programCount, 2);
  EXPECT_EQ(lib.totalSteps, 5);
  // The file stores the steps program after program, repeats included, as X Y X Z Y. firstStep
  // counts steps in that table, so program 1 starts at 3, right after the three steps of program
  // 0.
  EXPECT_EQ(lib.programs[0].firstStep, 0);
  EXPECT_EQ(lib.programs[0].stepCount, 3);
  EXPECT_EQ(lib.programs[0].seconds, 40);
  EXPECT_EQ(lib.programs[1].firstStep, 3);
  EXPECT_EQ(lib.programs[1].stepCount, 2);
  EXPECT_EQ(lib.programs[1].seconds, 50);
  // The reader numbers distinct steps in the order they first appear: X is 0, Y is 1, Z is 2. The
  // stored X Y X Z Y therefore maps to 0 1 0 2 1.
  EXPECT_EQ(lib.stepToUnique, (std::vector<DistinctStep>{0, 1, 0, 2, 1}));
  ASSERT_EQ(lib.uniqueStepCount(), 3);
  EXPECT_EQ(lib.uniqueSteps[2].frequency, 300);
  EXPECT_EQ(lib.uniqueSteps[2].span, 30);
  // Any made step serves for this comparison, since makeStep gives the same params whatever its
  // arguments.
  EXPECT_EQ(lib.uniqueSteps[2].params, makeStep(0, 0).params);
}

// With the table at its limit no end marker is written: the size is the header, one record and the
// steps, without 20 bytes more. The reader must then stop without having seen a marker.
TEST(LibraryWriter, AFullStepTableEndsWithTheFile) {
  LibrarySource source;
  source.steps = {makeStep(1, 1)};
  source.programs = {{0, std::vector<int32_t>(kMaxLibrarySteps, 0)}};
  const auto bytes = encodeProgramLibrary(source);
  EXPECT_EQ(bytes.size(), 16u + 8 + 20u * kMaxLibrarySteps);
  EXPECT_EQ(parseProgramLibrary(bytes).totalSteps, kMaxLibrarySteps);
}

TEST(LibraryWriter, DecodedSourceEncodesToTheSameBytes) {
  LibrarySource source = smallLibrary();
  // Equal for the distinct-step search but not in their bytes: both must survive.
  source.steps.push_back(makeStep(10, 100, 7));
  source.programs.push_back({0, {3, 0}});
  // A program without steps adds nothing to the step table, so only its record can carry it
  // through the round trip.
  source.programs.push_back({0, {}});
  const auto bytes = encodeProgramLibrary(source);
  LibrarySource decoded;
  ASSERT_EQ(decodeLibrarySource(bytes, decoded), std::nullopt);
  // Step 3 differs from step 0 in its pad alone. A decoder that merged the two would give three
  // steps here, and the pad of 7 would be lost when encoding again.
  EXPECT_EQ(decoded.steps.size(), 4u);
  EXPECT_EQ(encodeProgramLibrary(decoded), bytes);
}

TEST(LibraryWriter, DecodingNamesWhereAFileCantBeASource) {
  LibrarySource three = smallLibrary();
  three.programs.push_back({0, {2}});  // step offsets 0, 60, 100
  const auto good = encodeProgramLibrary(three);
  // Overwrites the first four bytes of one 8-byte program record, the step offset, in
  // little-endian order. It works on a copy, so each case breaks one thing in an otherwise good
  // file.
  auto withRecord = [&](size_t program, int32_t offset) {
    auto bytes = good;
    for (int i = 0; i < 4; ++i)
      bytes[16 + 8 * program + static_cast<size_t>(i)] = static_cast<uint8_t>(offset >> (8 * i));
    return bytes;
  };
  // The good file has a 16-byte header, records up to byte 40 and a table of 140 bytes: six steps
  // and the marker. Cutting at 40 + 50 leaves two whole steps and 10 bytes of step 2. Offset 61 is
  // no multiple of 20, 20 for program 2 lies before program 1's 60, and 200 is beyond the table.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* field;
  } cases[] = {
      {"cut in the header", {good.begin(), good.begin() + 10}, "header"},
      {"cut in the records", {good.begin(), good.begin() + 20}, "programs"},
      {"cut in a step",
       {good.begin(), good.begin() + 40 + 50},
       "step table: the file ends inside step 2"},
      {"offset not a step's", withRecord(1, 61), "programs[1].stepOffset"},
      {"offsets going back", withRecord(2, 20), "programs[2].stepOffset"},
      {"first program not at 0", withRecord(0, 20), "programs[0].stepOffset"},
      {"offset past the table", withRecord(1, 200), "programs[1].stepOffset"},
  };
  for (const auto& c : cases) {
    LibrarySource source;
    const auto problem = decodeLibrarySource(c.bytes, source);
    // Must be an ASSERT: the next line dereferences the optional, which is empty when no problem
    // was found.
    ASSERT_TRUE(problem) << c.name;
    EXPECT_NE(problem->find(c.field), std::string::npos) << c.name << ": " << *problem;
  }
}

TEST(LibraryWriter, RefusesWhatTheFileCantHold) {
  LibrarySource negative = smallLibrary();
  negative.steps[1].seconds = -1;  // would end the step table
  LibrarySource unknownStep = smallLibrary();
  // The source has steps 0 to 2, so index 3 is the first one out of range.
  unknownStep.programs[1].steps[1] = 3;
  LibrarySource tooMany = smallLibrary();
  // Program 0 alone just fills the table; the two steps of program 1 push the total over the
  // limit. The limit thus applies to the sum over the programs, not to each one.
  tooMany.programs[0].steps.assign(kMaxLibrarySteps, 0);
  const struct {
    LibrarySource source;
    const char* field;
  } cases[] = {
      {negative, "steps[1].seconds"},
      {unknownStep, "programs[1].steps[1]"},
      {tooMany, "28000"},
  };
  for (const auto& c : cases) {
    const auto problem = validateLibrarySource(c.source);
    ASSERT_TRUE(problem) << c.field;
    EXPECT_NE(problem->find(c.field), std::string::npos) << *problem;
  }
  // The unchanged source passes, so each refusal above comes from the one change made to it.
  EXPECT_EQ(validateLibrarySource(smallLibrary()), std::nullopt);
}

TEST(ProtocolWriter, WritesWhatTheReaderReadsBack) {
  ProtocolSource source;
  source.protocols = {{{{5, 6, 7}, {1, 2, 3}}},
                      {{{8}, {4, 5, 6}}, {std::vector<int32_t>(24, 9), {7, 8, 9}}}};
  const auto bytes = encodeProtocolFile(source);
  // Each protocol takes a fixed 1120 bytes after the 64-byte header, whether it has one variant or
  // two.
  ASSERT_EQ(bytes.size(), 64u + 2 * 1120);
  const ProtocolLoad load = parseProtocolFile(bytes);
  ASSERT_EQ(load.status, ProtocolLoadStatus::Loaded);
  EXPECT_EQ(load.table.variantCounts, (std::vector<int32_t>{1, 2}));
  // A node is a protocol and a variant. Protocol 0 has a single variant and gets one node, {0, 0}.
  // Protocol 1 has two, so it gets a node of its own with variant -1, followed by one for each
  // variant.
  EXPECT_EQ(load.table.nodeMap, (std::vector<ProtocolNode>{{0, 0}, {1, -1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(load.table.protocols[1].electrodes[1].outputC, 9);
  EXPECT_EQ(load.table.protocols[1].variants[1].programCount(), 24);

  const ProtocolSource back = protocolSourceOf(load.table);
  ASSERT_EQ(back.protocols.size(), 2u);
  EXPECT_EQ(back.protocols[1][1].programs, source.protocols[1][1].programs);
  EXPECT_EQ(back.protocols[0][0].electrodes, source.protocols[0][0].electrodes);
  EXPECT_EQ(encodeProtocolFile(back), bytes);
}

TEST(ProtocolWriter, RefusesWhatTheFileCantHold) {
  const ProtocolSourceVariant ok{{1}, {1, 1, 1}};
  // Each case breaks one limit: a variant with no programs, 25 programs where 24 still fit, a
  // program number of 0, 11 variants in a protocol, and 201 protocols.
  const struct {
    ProtocolSource source;
    const char* field;
  } cases[] = {
      {{{{ok, {{}, {1, 1, 1}}}}}, "protocols[0].variants[1].programs"},
      {{{{{std::vector<int32_t>(25, 1), {1, 1, 1}}}}}, "protocols[0].variants[0].programs"},
      {{{{{{3, 0}, {1, 1, 1}}}}}, "protocols[0].variants[0].programs[1]"},
      {{{std::vector<ProtocolSourceVariant>(11, ok)}}, "protocols[0].variants"},
      {{std::vector<std::vector<ProtocolSourceVariant>>(201)}, "protocols"},
  };
  for (const auto& c : cases) {
    const auto problem = validateProtocolSource(c.source);
    ASSERT_TRUE(problem) << c.field;
    // rfind with position 0 matches only at the start, so the problem has to begin with the path
    // of the field.
    EXPECT_EQ(problem->rfind(c.field, 0), 0u) << *problem;
  }
}

TEST(LanguageWriter, WritesUtf16WithByteOrderMarkAndCrLf) {
  std::vector<uint8_t> bytes;
  // The source mixes what an editor may leave: a UTF-8 byte-order mark, one CR LF, one bare LF and
  // a last line without an end. The file gets a single mark and CR LF after each line, the last
  // included. U+1F642 lies beyond 16 bits and becomes a surrogate pair.
  ASSERT_EQ(encodeLanguageSource("\xEF\xBB\xBF#C\r\n\xC3\xA4\xF0\x9F\x99\x82\nlast", bytes),
            std::nullopt);
  EXPECT_EQ(bytes, test::utf16Bytes(u"\uFEFF#C\r\n\u00E4\U0001F642\r\nlast\r\n"));
  std::string source;
  ASSERT_EQ(decodeLanguageSource(bytes, source), std::nullopt);
  // Decoding gives the plain form, with no mark and bare LFs, so it doesn't return the exact
  // source that was encoded. Encoding this form again would give the same file.
  EXPECT_EQ(source, "#C\n\xC3\xA4\xF0\x9F\x99\x82\nlast\n");
}

TEST(LanguageWriter, RefusesSourcesTheFileCantHold) {
  const struct {
    std::string source;
    const char* problem;
  } cases[] = {
      {"#C\n\xC3(\n", "line 2: not UTF-8"},
      {"#C\nab\rcd\n", "line 2: a CR"},
      {"#C\n\xEF\xBF\xBF\n", "line 2: U+FFFF"},
      {std::string(65534, 'a'), "the file would hold 65537 UTF-16 units"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes;
    const auto problem = encodeLanguageSource(c.source, bytes);
    ASSERT_TRUE(problem) << c.problem;
    EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
    // A refused source leaves no partial output behind.
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(LanguageWriter, NamesWhatASourceCantHold) {
  // The second case is a byte-order mark and half a unit. The 0xD800 case is a high surrogate
  // followed by a plain z, which has no UTF-8 form and so can't be put into a source.
  const struct {
    std::vector<uint8_t> bytes;
    const char* problem;
  } cases[] = {
      {test::utf16Bytes(u"#C\r\n"), "no byte-order mark"},
      {{0xFF, 0xFE, 0x41}, "the file has an odd number"},
      {test::utf16Bytes(u"\uFEFF#C\r\nab\rc"), "line 2: a CR without its LF"},
      {test::utf16Bytes(u"\uFEFF#C\nx"), "line 1: an LF without its CR"},
      {test::utf16Bytes(u"\uFEFF#C\r\na\xD800z\r\n"), "line 2: the unpaired UTF-16 unit 0xD800"},
      {test::utf16Bytes(u"\uFEFF\xFFFF"), "line 1: U+FFFF"},
  };
  for (const auto& c : cases) {
    std::string source;
    const auto problem = decodeLanguageSource(c.bytes, source);
    ASSERT_TRUE(problem) << c.problem;
    EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
  }
}

TEST(BitmapWriter, WritesBottomUpRowsPaddedToWords) {
  std::vector<uint32_t> pixels(size_t{3} * 2, 0x000000);
  pixels[0] = 0x112233;  // top left
  const auto bytes = encodeBitmap24(3, 2, pixels);
  const size_t stride = 12;  // 9 bytes of pixels padded to 12
  // The 54 bytes are the 14-byte file header and the 40-byte info header.
  ASSERT_EQ(bytes.size(), 54 + 2 * stride);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // Width, height and depth are little-endian fields, and these are their low bytes. The positive
  // height is what marks the rows as stored bottom-up.
  EXPECT_EQ(bytes[18], 3);
  EXPECT_EQ(bytes[22], 2);
  EXPECT_EQ(bytes[28], 24);
  // The top row is stored last, blue first.
  EXPECT_EQ(bytes[54 + stride], 0x33);
  EXPECT_EQ(bytes[54 + stride + 1], 0x22);
  EXPECT_EQ(bytes[54 + stride + 2], 0x11);
}

// The reader gives back what the writer wrote, odd widths' row padding included.
TEST(BitmapReader, ReadsWhatTheWriterWrites) {
  // The widths cover each amount of padding: 9 bytes of pixels grow to 12, 114 to 116 and 3 to 4.
  for (const auto& [width, height] : {std::pair{3, 2}, std::pair{38, 25}, std::pair{1, 1}}) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The three channels grow at different rates, so swapped channels or misplaced rows would
    // show; pixel 1 is 0x010203.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x010203);
    // The larger image has 950 pixels, and the products outgrow 24 bits: 256 gives 0x01020300,
    // kept as 0x020300. The file has no room for the top byte, so it couldn't come back.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    const auto bitmap = decodeBitmap(encodeBitmap24(width, height, pixels));
    ASSERT_TRUE(bitmap) << width << "x" << height;
    EXPECT_EQ(bitmap->width, width);
    EXPECT_EQ(bitmap->height, height);
    EXPECT_EQ(bitmap->pixels, pixels);
  }
}

// A BMP of the given depth with a colour table, rows as given (top first when topDown).
std::vector<uint8_t> paletteBitmap(int bits, int width, const std::vector<uint32_t>& colours,
                                   const std::vector<std::vector<uint8_t>>& rows, bool topDown) {
  // Rounds the row's bits up to whole 32-bit words: three pixels of 4 bits are 12 bits, (12 + 31)
  // / 32 = 1 word, 4 bytes.
  const size_t stride = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32 * 4;
  const size_t dataAt = 54 + 4 * colours.size();
  // The zero fill also sets the fields not written below, among them the compression, where 0
  // means uncompressed, and the padding of the rows.
  std::vector<uint8_t> bytes(dataAt + stride * rows.size(), 0);
  auto put = [&bytes](size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
      bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(10, static_cast<uint32_t>(dataAt), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  const auto height = static_cast<int32_t>(rows.size());
  // A negative height marks rows stored top first; the cast keeps its two's complement bits, so -2
  // is written as 0xFFFFFFFE.
  put(22, static_cast<uint32_t>(topDown ? -height : height), 4);
  put(26, 1, 2);
  put(28, static_cast<uint32_t>(bits), 2);
  // The count has to be given: 0 would stand for the full table of the depth, 256 entries at 8
  // bits, and only the given colours are stored.
  put(46, static_cast<uint32_t>(colours.size()), 4);
  for (size_t i = 0; i < colours.size(); ++i) put(54 + 4 * i, colours[i], 4);
  for (size_t y = 0; y < rows.size(); ++y) {
    // With two rows stored bottom-up, row 0 goes to place 1 and row 1 to place 0.
    const size_t stored = topDown ? y : rows.size() - 1 - y;
    for (size_t i = 0; i < rows[y].size(); ++i) bytes[dataAt + stride * stored + i] = rows[y][i];
  }
  return bytes;
}

TEST(BitmapReader, ReadsColourTablesOfEachDepthEitherWayUp) {
  const std::vector<uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  struct Case {
    int bits;
    std::vector<std::vector<uint8_t>> rows;  // stored bytes of each row, top first
  };
  // The leftmost pixel is in the highest bits: 0b10100000 gives colours 1, 0, 1, and the bytes
  // 0x10 0x20 give 1, 0, 2 with the last half byte unused.
  const Case cases[] = {
      {1, {{0b10100000}, {0b01000000}}},
      {4, {{0x10, 0x20}, {0x03, 0x00}}},
      {8, {{1, 0, 2}, {0, 3, 0}}},
  };
  // What each gives, three pixels a row (1 bit a pixel has only the first two colours).
  const std::vector<uint32_t> expected[] = {
      {0xFF0000, 0x000000, 0xFF0000, 0x000000, 0xFF0000, 0x000000},
      {0xFF0000, 0x000000, 0x00FF00, 0x000000, 0x0000FF, 0x000000},
      {0xFF0000, 0x000000, 0x00FF00, 0x000000, 0x0000FF, 0x000000},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (const bool topDown : {false, true}) {
      const auto bitmap =
          decodeBitmap(paletteBitmap(cases[i].bits, 3, colours, cases[i].rows, topDown));
      ASSERT_TRUE(bitmap) << cases[i].bits;
      EXPECT_EQ(bitmap->width, 3);
      EXPECT_EQ(bitmap->height, 2);
      EXPECT_EQ(bitmap->pixels, expected[i]) << cases[i].bits << " bits, top-down " << topDown;
    }
  }
}

// What the reader doesn't take is left to the window system's readers, never read past.
TEST(BitmapReader, RefusesWhatItDoesNotRead) {
  const std::vector<uint32_t> pixels(4, 0x123456);
  const auto good = encodeBitmap24(2, 2, pixels);
  auto with = [&good](size_t at, uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  // Some cases change the second byte of a field: 0x20 at 19 makes the width 0x2002, or 8194, and
  // 0x10 at 11 moves the pixel data to 0x1036, far beyond this file's 70 bytes.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"empty", {}},
      {"not BM", with(0, 'P')},
      {"cut short", {good.begin(), good.end() - 1}},
      {"headers only", {good.begin(), good.begin() + 54}},
      {"RLE compressed", with(30, 1)},
      {"16 bits", with(28, 16)},
      {"no width", with(18, 0)},
      {"too wide", with(19, 0x20)},
      {"data beyond the file", with(11, 0x10)},
      {"OS/2 header", with(14, 12)},
      {"two planes", with(26, 2)},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(decodeBitmap(bytes)) << name;
  EXPECT_TRUE(decodeBitmap(good));
}

TEST(WaveWriter, WritesMonoPcmThatStartsAndEndsInSilence) {
  const ToneSpec tone{8000, 100, 400, 800, 0.5};
  const auto samples = toneSamples(tone);
  ASSERT_EQ(samples.size(), 800u);
  EXPECT_EQ(samples.front(), 0);
  EXPECT_EQ(samples.back(), 0);
  int16_t loudest = 0;
  for (int16_t s : samples) loudest = std::max<int16_t>(loudest, s);
  // The lower bound shows that the tone gets close to its peak. The upper one is half of the
  // 16-bit full scale, 32768 * 0.5 = 16384.
  EXPECT_GT(loudest, 15000);
  EXPECT_LE(loudest, 16384);
  const auto bytes = encodeWave16(tone.sampleRate, samples);
  ASSERT_EQ(bytes.size(), 44u + 1600);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(bytes[22], 1);                      // mono
  // Both fields are 32 bits wide, but their low two bytes are enough for values under 65536.
  EXPECT_EQ(bytes[24] | bytes[25] << 8, 8000);  // sample rate
  EXPECT_EQ(bytes[40] | bytes[41] << 8, 1600);  // data size
}

TEST(StressData, LibraryHasTheMostDistinctStepsAndNamedPrograms) {
  const ProgramLibrary lib = parseProgramLibrary(encodeProgramLibrary(stressLibrarySource()));
  EXPECT_EQ(lib.programCount, kStressPrograms);
  EXPECT_EQ(lib.totalSteps, kMaxLibrarySteps);
  // As many distinct steps as steps in all means that no two are equal, so the reader can't save
  // any room by sharing.
  EXPECT_EQ(lib.uniqueStepCount(), kMaxLibrarySteps);
  EXPECT_EQ(
      lib.programs[kStressPrograms - 1].firstStep + lib.programs[kStressPrograms - 1].stepCount,
      kMaxLibrarySteps);
}

TEST(StressData, ProtocolsAreAllFull) {
  const ProtocolLoad load = parseProtocolFile(encodeProtocolFile(stressProtocolSource()));
  ASSERT_EQ(load.table.protocolCount, kMaxProtocols);
  for (int p = 0; p < kMaxProtocols; ++p) {
    ASSERT_EQ(load.table.variantCounts[static_cast<size_t>(p)], kVariantsPerProtocol);
    for (const auto& variant : load.table.protocols[static_cast<size_t>(p)].variants)
      ASSERT_EQ(variant.programCount(), kProgramsPerVariant);
  }
  // Each protocol has several variants, so it takes one node for itself and one for each of them.
  EXPECT_EQ(load.table.nodeMap.size(),
            static_cast<size_t>(kMaxProtocols * (kVariantsPerProtocol + 1)));
}

TEST(StressData, LanguageFileFillsItsBufferWithoutCuttingAnything) {
  const std::u16string text = stressLanguageText();
  EXPECT_EQ(text.size() + 1, kMaxLanguageFileUnits);
  const LanguageFile file = parseLanguageFile(encodeUtf16File(text), kStressPrograms);
  ASSERT_TRUE(file.mainWindowRead);
  EXPECT_EQ(file.dialogTexts.size(), static_cast<size_t>(kDialogTextCount));
  EXPECT_EQ(file.messages.size(), static_cast<size_t>(kMessageCount));
  EXPECT_EQ(file.electrodeNames.size(), static_cast<size_t>(kElectrodeNameCount));
  ASSERT_EQ(file.programNames.size(), static_cast<size_t>(kStressPrograms));
  // A set drops repeats, so its size equals the number of names only if no program number comes
  // twice.
  std::set<int32_t> numbers;
  for (const auto& entry : file.programNames) {
    EXPECT_LE(entry.name.size(), kMaxProgramNameUnits);
    EXPECT_GT(entry.name.size(), 50u);
    numbers.insert(entry.number);
  }
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kStressPrograms));
  // The last name is the first to go if the text is cut at its end, so finding it shows that the
  // whole list was read.
  EXPECT_EQ(file.programNames.back().number, kStressPrograms);
}

TEST(StressData, ReadsBackIntoSourcesThatWriteTheSameBytes) {
  const auto library = encodeProgramLibrary(stressLibrarySource());
  LibrarySource librarySource;
  ASSERT_EQ(decodeLibrarySource(library, librarySource), std::nullopt);
  EXPECT_EQ(encodeProgramLibrary(librarySource), library);

  const auto protocols = encodeProtocolFile(stressProtocolSource());
  // The protocols go back to a source by way of the reader's table, so this also shows that the
  // table keeps everything the writer needs.
  EXPECT_EQ(encodeProtocolFile(protocolSourceOf(parseProtocolFile(protocols).table)), protocols);

  const auto language = encodeUtf16File(stressLanguageText());
  std::string languageSource;
  ASSERT_EQ(decodeLanguageSource(language, languageSource), std::nullopt);
  std::vector<uint8_t> rebuilt;
  ASSERT_EQ(encodeLanguageSource(languageSource, rebuilt), std::nullopt);
  EXPECT_EQ(rebuilt, language);
}

}  // namespace
}  // namespace vamo
