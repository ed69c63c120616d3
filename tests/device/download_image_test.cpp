/*
 * Tests how a control list and a program library become the requests that load a device. The
 * frequency code, its packing into a step's nine parameter bytes and the twelve-byte record are
 * checked first. The image tests then fill the library, pass a list to buildImage and read back
 * tables, checksums and frames. A program item points to a run in the index table, whose entries
 * are numbers in the therapy table. buildImage also writes the run's start and length into the
 * caller's list.
 */
#include "device/download_image.h"

#include <gtest/gtest.h>

#include "device/hex.h"
#include "device/library_fixture.h"

namespace vamo {
namespace {

using test::hex;
using test::LibraryBuilder;
using test::listOf;
using test::pauseItem;
using test::programItem;
using test::step;
using test::waitItem;

// The uncorrected rows rise by 680 per decade and in a straight line within one: 1000 gives 2040,
// and 5000 lies four units higher at about 71.4 each, so 2040 + 286 = 2326. The line stops short
// of the next decade, since 9 gives 571 but 10 gives 680.
TEST(FrequencyCode, ListedValues) {
  struct Case {
    uint8_t correction;
    float value;
    int code;
  };
  const Case cases[] = {
      {0, 1, 0},        {0, 9, 571},     {0, 10, 680},    {0, 100, 1360},
      {0, 500, 1646},   {0, 1000, 2040}, {0, 1234, 2057}, {0, 5000, 2326},
      {0, 10000, 2720}, {0, 2000, 2111}, {10, 500, 1617}, {10, 1000, 1939},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frequencyCode(c.value, correctionFactor(c.correction)), c.code)
        << c.value << " with correction " << int(c.correction);
  }
  EXPECT_GE(frequencyCode(2000000, 1.0f), 4095);  // limited to 4095 when packed
  EXPECT_EQ(frequencyCode(0, 1.0f), -71);         // below 1: negative, limited to 0 when packed
  // Correction above 100 makes the factor negative: the product is below 10, so decade 0.
  EXPECT_LT(frequencyCode(2147483647.0f, correctionFactor(255)), 0);
}

// Reads the two codes back from their bit positions (least significant bit first, at the top).
std::pair<int, int> unpackCodes(const std::array<uint8_t, 9>& p) {
  int c = 0, s = 0;
  // Code bits 0 to 3 lie reversed in the low half of byte 3, bits 4 to 11 reversed in byte 4. For
  // 01 FE the first loop gives 8 and the second 2032, together 2040.
  for (int i = 0; i < 4; ++i) c |= ((p[3] >> (3 - i)) & 1) << i;
  for (int i = 4; i < 12; ++i) c |= ((p[4] >> (11 - i)) & 1) << i;
  // The span code has ten bits: 0 to 7 reversed in byte 5, then 8 and 9 from the top of byte 6. In
  // 48, bits 6 and 3 become bits 1 and 4, so it reads 2 + 16 = 18.
  for (int i = 0; i < 8; ++i) s |= ((p[5] >> (7 - i)) & 1) << i;
  for (int i = 8; i < 10; ++i) s |= ((p[6] >> (15 - i)) & 1) << i;
  return {c, s};
}

TEST(Packing, SpanCodes) {
  struct Case {
    int32_t frequency, span;
    int code, spanCode;
  };
  // The span code is a quarter of d, the code of frequency + span less the code of frequency: 71 /
  // 4 = 17.75 becomes 18. A falling span is cut toward zero, so -394 / 4 = -98.5 gives -98, which
  // is 926 in ten bits.
  const Case cases[] = {
      {1000, 1000, 2040, 18},           // 2040 and 2111: d 71
      {5000, 5000, 2326, 99},           // 2326 and 2720: d 394, a remainder of 2 rounds up
      {0, 2000000, 0, 0},               // 0 and 4095: span code 1024 keeps its low 10 bits
      {2000000, 0, 4095, 0},            // the code is limited to 4095
      {1000, -500, 2040, -98 & 0x3FF},  // falling: d -394, truncated, nothing added
  };
  for (const auto& c : cases) {
    LibraryStep s = step(60, c.frequency, c.span);
    packCodes(s, 1.0f);
    EXPECT_EQ(unpackCodes(s.params), std::make_pair(c.code, c.spanCode))
        << c.frequency << "+" << c.span;
    // Nothing but the code bits is touched.
    EXPECT_EQ(s.params[0] | s.params[1] | s.params[2] | s.params[7] | s.params[8], 0);
    EXPECT_EQ(s.params[6] & 0x3F, 0);
  }
  LibraryStep full = step(60, 1000, 1000);
  // Clearing the field before writing would leave zero bits here. Since packing merges, a step
  // must start with clear code bits, and packing it again with another correction would mix both
  // codes.
  full.params.fill(0xFF);
  packCodes(full, 1.0f);
  EXPECT_EQ(hex(full.params), "FF FF FF FF FF FF FF FF FF");  // OR-ed in, other bits kept
}

// A record is the seconds in two bytes, low byte first, then the nine parameter bytes and a
// closing zero. The self-test rows carry the codes 1646 and 1617, those listed above for 500
// without correction and with 10.
TEST(Packing, LoadedRecords) {
  struct Case {
    LibraryStep step;
    uint8_t correction;
    const char* record;
  };
  const Case cases[] = {
      {selfTestStep(), 0, "F0 00 28 F7 F7 F7 66 00 35 F5 D8 00"},
      {selfTestStep(), 10, "F0 00 28 F7 F7 F8 A6 00 35 F5 D8 00"},
      {step(60, 1000, 1000), 0, "3C 00 00 00 00 01 FE 48 00 00 00 00"},
  };
  for (const auto& c : cases) {
    LibraryStep s = c.step;
    packCodes(s, correctionFactor(c.correction));
    EXPECT_EQ(hex(therapyRecord(s)), c.record);
  }
}

class ImageTest : public ::testing::Test {
 protected:
  LibraryBuilder builder;
  DownloadImage image;
};

TEST_F(ImageTest, ProgramPauseWait) {
  int a = builder.addStep(step(100, 1000, 1000));
  int b = builder.addStep(step(200, 500));
  int p1 = builder.addProgram(30, {a});
  int p2 = builder.addProgram(600, {a, b, a});  // program 2: 3 steps, 600 s
  ASSERT_EQ(p1, 1);
  ControlList list = listOf({programItem(p2), pauseItem(120), waitItem()});
  ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);

  EXPECT_EQ(list.items[0], (ControlItem{'P', 2, 0, 3, 600}));
  EXPECT_EQ(image.controlList().items[0], list.items[0]);
  int next = -1;
  // Records differ in length by kind: a program takes nine bytes (50, then number, first step,
  // step count and seconds in two bytes each), a pause three and a wait one. With type and frame
  // number that makes 13 + 2 = 15, the 0F; the closing zero isn't counted.
  EXPECT_EQ(hex(image.controlRequest(0, next)),
            "C0 0F D1 00 50 02 00 00 00 03 00 58 02 54 78 00 57 00");
  EXPECT_EQ(next, 3);
  EXPECT_EQ(image.controlChecksum(), 80 + 2 + 0 + 3 + 600 + 84 + 120 + 87);
  EXPECT_EQ(image.indexTable(), (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_EQ(image.indexChecksum(), 1);
  // The therapy sum below is the first record's 100 + 1 + 254 + 72 = 427 taken once per therapy,
  // 854 in all. The second record's own values don't enter it.
  ASSERT_EQ(image.therapyCount(), 2);
  // First record: 100 s + packed params (01 FE 48 in bytes 3 to 5), counted twice.
  EXPECT_EQ(image.therapyChecksum(), (100 + 0x01 + 0xFE + 0x48) * 2);
  EXPECT_EQ(hex(image.infoHeadRequest('P')), "C0 0E D0 03 03 00 02 00 50 72 6F 74 6F 63 6F 6C");
  const FrameCounts counts = image.frameCounts();
  EXPECT_EQ(counts.control, 1);
  EXPECT_EQ(counts.index, 1);
  EXPECT_EQ(counts.therapy, 1);
  const auto requests = image.loadRequests('P');
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(hex(std::span(requests[2].bytes).first(8)), "C0 3E D2 00 00 01 00 00");
  EXPECT_EQ(hex(requests[3]),
            "C0 1A D3 00 64 00 00 00 00 01 FE 48 00 00 00 00 C8 00 00 00 00 07 66 00 00 00 00 00");
}

TEST_F(ImageTest, SevenProgramItemsNeedTwoControlFrames) {
  int p = builder.addProgram(10, {builder.addStep(step(10, 100))});
  ControlList list;
  for (int i = 0; i < 7; ++i) list.items[static_cast<size_t>(list.count++)] = programItem(p);
  ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);
  EXPECT_EQ(image.frameCounts().control, 2);
  int next = 0;
  // Items aren't split between frames: six of nine bytes make 54, and a seventh would make 63
  // where 60 is the limit. next receives the first item still to be sent.
  Request first = image.controlRequest(0, next);
  EXPECT_EQ(first.bytes[1], 2 + 54);
  EXPECT_EQ(first.length, 2u + 56u + 1u);
  EXPECT_EQ(next, 6);
  Request second = image.controlRequest(next, next);
  // Byte 3 of a control frame is the number of its first item, while an index frame carries its
  // frame number there.
  EXPECT_EQ(second.bytes[3], 6);
  EXPECT_EQ(second.bytes[1], 2 + 9);
  EXPECT_EQ(next, 7);
  // The two items' index entries are their own runs.
  EXPECT_EQ(image.controlList().items[6].firstStep, 6);
}

TEST_F(ImageTest, SameProgramTwiceSharesItsTherapies) {
  int a = builder.addStep(step(10, 100));
  int b = builder.addStep(step(20, 200));
  int c = builder.addStep(step(30, 300));
  int p = builder.addProgram(60, {a, b, c});
  ControlList list = listOf({programItem(p), waitItem(), programItem(p)});
  ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);
  EXPECT_EQ(image.therapyCount(), 3);
  // Both uses of the program get a run of their own, though the runs name the same three
  // therapies. The wait between them takes no entry, so the second run starts at 3.
  EXPECT_EQ(image.indexTable(), (std::vector<uint8_t>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(list.items[2].firstStep, list.items[0].stepCount);
}

TEST_F(ImageTest, TherapiesNumberedInOrderOfFirstUse) {
  int a = builder.addStep(step(10, 100));
  int b = builder.addStep(step(20, 200));
  int p1 = builder.addProgram(60, {b, b});
  int p2 = builder.addProgram(60, {a, b});
  ControlList list = listOf({programItem(p1), programItem(p2)});
  ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);
  EXPECT_EQ(image.therapyTable()[0].seconds, 20);
  EXPECT_EQ(image.therapyTable()[1].seconds, 10);
  EXPECT_EQ(image.indexTable(), (std::vector<uint8_t>{0, 0, 1, 0}));
}

TEST_F(ImageTest, SelfTest) {
  builder.addProgram(60, {builder.addStep(step(10, 100))});
  // The library holds one program, so 2, the number just past it, picks the self test. Its 240 s
  // are kept and the 9s overwritten. The 10 given to buildImage is the frequency correction, hence
  // the record from the corrected row of LoadedRecords.
  ControlList list = listOf({{'P', 2, 9, 9, 240}});
  ASSERT_EQ(image.buildImage(list, builder.library(), 10), ImageRefusal::None);
  EXPECT_EQ(list.items[0], (ControlItem{'P', 2, 0, 1, 240}));
  EXPECT_EQ(image.indexTable(), (std::vector<uint8_t>{0}));
  ASSERT_EQ(image.therapyCount(), 1);
  EXPECT_EQ(hex(therapyRecord(image.therapyTable()[0])), "F0 00 28 F7 F7 F8 A6 00 35 F5 D8 00");
  EXPECT_EQ(hex(image.infoHeadRequest('X')), "C0 0E D0 01 01 00 01 00 58 72 6F 74 6F 63 6F 6C");
  const auto requests = image.loadRequests('X');
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(hex(requests[1]), "C0 0B D1 00 50 02 00 00 00 01 00 F0 00 00");
  EXPECT_EQ(image.therapyChecksum(), (240 + 0x28 + 0xF7 + 0xF7 + 0xF8 + 0xA6 + 0x35 + 0xF5 + 0xD8));
}

TEST_F(ImageTest, EmptyListStillSendsOneControlFrame) {
  ControlList list;
  ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);
  EXPECT_EQ(image.frameCounts().total(), 1);
  EXPECT_EQ(image.therapyChecksum(), 0);
  EXPECT_EQ(hex(image.loadRequests('P')[1]), "C0 02 D1 00 00");
}

TEST_F(ImageTest, IndexAndTherapyFramesCutAtTheirSizes) {
  std::vector<int> steps;
  steps.reserve(61);
  // Sixty-one different steps are one more than an index frame holds. At five records a frame they
  // fill twelve therapy frames and leave one record for a thirteenth.
  for (int i = 0; i < 61; ++i) steps.push_back(builder.addStep(step(1, 100 + i)));
  int p = builder.addProgram(61, steps);
  ControlList list = listOf({programItem(p)});
  ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);
  const FrameCounts counts = image.frameCounts();
  EXPECT_EQ(counts.index, 2);
  EXPECT_EQ(counts.therapy, 13);
  Request lastIndex = image.indexRequest(1);
  EXPECT_EQ(lastIndex.bytes[3], 1);
  EXPECT_EQ(lastIndex.bytes[4], 60);
  EXPECT_EQ(lastIndex.bytes[5], 0);  // past the end of the table
  Request lastTherapy = image.therapyRequest(12);
  EXPECT_EQ(lastTherapy.bytes[1], 12 + 2);
  EXPECT_EQ(image.loadRequests('P').size(), 1u + 1u + 2u + 13u);
}

// The rows stand on both sides of four limits: 128 steps in a program, 256 different therapies,
// 1024 index entries and 20 items. Eight items of p128 make exactly 1024 entries while still
// needing just 128 therapies.
TEST_F(ImageTest, RefusesWhatWouldNotFitOrIsNotInTheLibrary) {
  std::vector<int> distinct;
  distinct.reserve(300);
  for (int i = 0; i < 300; ++i) distinct.push_back(builder.addStep(step(1, 10 + i)));
  const std::vector<int> first128(distinct.begin(), distinct.begin() + 128);
  const std::vector<int> next128(distinct.begin() + 128, distinct.begin() + 256);
  const std::vector<int> others(distinct.begin() + 256, distinct.begin() + 257);
  const int p128 = builder.addProgram(1, first128);
  const int q128 = builder.addProgram(1, next128);
  const int one = builder.addProgram(1, others);
  // Repeating one step keeps this at a single therapy and 129 entries, so the limit on steps in
  // one program is the one it passes.
  const int p129 = builder.addProgram(1, std::vector<int>(129, distinct[0]));
  ProgramLibrary& lib = builder.library();
  // A program whose steps reach past the step table.
  const int broken = builder.addProgram(1, {0});
  lib.programs[static_cast<size_t>(broken - 1)].stepCount = 5;

  struct Case {
    const char* name;
    ControlList list;
    ImageRefusal result;
  };
  ControlList nine = listOf({});
  for (int i = 0; i < 9; ++i) nine.items[static_cast<size_t>(nine.count++)] = programItem(p128);
  ControlList eight = listOf({});
  for (int i = 0; i < 8; ++i) eight.items[static_cast<size_t>(eight.count++)] = programItem(p128);
  ControlList tooLong = listOf({});
  tooLong.count = 21;
  // The number past the library picks the self test when it stands alone, but behind another
  // program it is refused. A pause may carry that number, because it isn't looked up.
  const Case cases[] = {
      {"128 steps", listOf({programItem(p128)}), ImageRefusal::None},
      {"129 steps", listOf({programItem(p129)}), ImageRefusal::TooLarge},
      {"256 distinct", listOf({programItem(p128), programItem(q128)}), ImageRefusal::None},
      {"257 distinct", listOf({programItem(p128), programItem(q128), programItem(one)}),
       ImageRefusal::TooLarge},
      {"1024 entries", eight, ImageRefusal::None},
      {"1152 entries", nine, ImageRefusal::TooLarge},
      {"21 items", tooLong, ImageRefusal::TooLarge},
      {"program 0", listOf({programItem(0)}), ImageRefusal::UnknownProgram},
      {"past the library", listOf({programItem(one), programItem(lib.programCount + 1)}),
       ImageRefusal::UnknownProgram},
      {"negative", listOf({pauseItem(5), programItem(-3)}), ImageRefusal::UnknownProgram},
      {"steps past the table", listOf({programItem(broken)}), ImageRefusal::UnknownProgram},
      {"test number as a pause", listOf({{'T', lib.programCount + 1, 0, 0, 5}}),
       ImageRefusal::None},
  };
  for (const auto& c : cases) {
    // buildImage may write to its list, so it gets a copy and the original stays for the
    // comparison. A refusal must leave the list unchanged even when an earlier item was good, like
    // the pause before -3.
    ControlList list = c.list;
    DownloadImage fresh;
    EXPECT_EQ(fresh.buildImage(list, lib, 0), c.result) << c.name;
    if (c.result != ImageRefusal::None) {
      EXPECT_EQ(fresh.itemCount(), 0) << c.name;
      for (int i = 0; i < std::min(list.count, 20); ++i) {
        EXPECT_EQ(list.items[static_cast<size_t>(i)], c.list.items[static_cast<size_t>(i)])
            << c.name;
      }
    }
  }
  ControlList bad = listOf({programItem(0)});
  ControlList good = listOf({programItem(one)});
  ASSERT_EQ(image.buildImage(good, lib, 0), ImageRefusal::None);
  EXPECT_EQ(image.buildImage(bad, lib, 0), ImageRefusal::UnknownProgram);
  EXPECT_EQ(image.therapyCount(), 1);  // a refusal keeps the previous image
}

}  // namespace
}  // namespace vamo
