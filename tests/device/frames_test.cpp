/*
 * Tests the byte layout of the requests sent to the device and of the replies read from it.
 * Requests are compared byte by byte with what the builders make, and then given to
 * classifyRequest, which must find their kind again. Replies go through two separate sets of
 * functions: the checks judge header, length and type, and the readers pick out fields at fixed
 * places. The last test turns the words of a context reply into control items and back.
 */
#include "device/frames.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/hex.h"

namespace vamo {
namespace {

using test::hex;
using test::report;

// hex() prints the meaningful part of a request, so comparing it with bytes checks the length as
// well as the content.
struct FrameCase {
  const char* name;
  Request request;
  const char* bytes;
};

TEST(Frames, EveryRequestHasItsBytesAndLength) {
  const std::vector<uint8_t> controlBytes{0x50, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x58, 0x02};
  const TherapyRecord t1{0x3C, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA};
  // Behind C0 comes the count of bytes that follow, then the type; Connect and Poll are a single
  // byte. Numbers of two bytes go low byte first, so 0x0102 is sent as 02 01. The control frame
  // ends in a zero that its count, 2 + 9 = 0B, leaves out.
  const FrameCase cases[] = {
      {"Connect", buildConnect(), "A0"},
      {"Poll", buildPoll(), "C1"},
      {"QueryBaseState", buildQueryBaseState(), "C0 02 A4 00"},
      {"QueryRunState", buildQueryRunState(), "C0 02 A4 01"},
      {"AbortProcess", buildAbortProcess(), "C0 01 AB"},
      {"LoadInfoHead", buildLoadInfoHead(3, 0x0102, 7, 'P'),
       "C0 0E D0 03 02 01 07 00 50 72 6F 74 6F 63 6F 6C"},
      {"LoadInfoHead self test", buildLoadInfoHead(1, 1, 1, 'X'),
       "C0 0E D0 01 01 00 01 00 58 72 6F 74 6F 63 6F 6C"},
      {"LoadControl", buildLoadControl(2, controlBytes),
       "C0 0B D1 02 50 01 00 00 00 03 00 58 02 00"},
      {"LoadTherapies one", buildLoadTherapies(4, std::span(&t1, 1)),
       "C0 0E D3 04 3C 00 01 02 03 04 05 06 07 08 09 AA"},
      {"QueryChecksums", buildQueryChecksums(), "C0 01 D4"},
      {"StartRun", buildStartRun(5), "C0 02 C2 05"},
      {"QueryContext stored", buildQueryContext(true), "C0 02 D9 01"},
      {"QueryContext", buildQueryContext(false), "C0 02 D9 00"},
      {"WaitRun", buildWaitRun(), "C0 01 C8"},
      {"ContinueRun", buildContinueRun(), "C0 01 C0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(c.request), c.bytes) << c.name;
}

TEST(Frames, ControlFrameOfExactlySixtyBytesHasNoTrailingZero) {
  std::vector<uint8_t> records(60, 0x57);
  Request r = buildLoadControl(0, records);
  // The count covers the type, the frame number and the 60 bytes. With C0 and the count itself the
  // 64-byte report is full, which leaves no room for the closing zero.
  EXPECT_EQ(r.bytes[1], 62);
  EXPECT_EQ(r.length, 64u);
  // More than 60 bytes are never taken.
  records.resize(70, 0x57);
  EXPECT_EQ(buildLoadControl(0, records).length, 64u);
}

TEST(Frames, IndexFrameAlwaysCarriesSixtyEntries) {
  const std::vector<uint8_t> entries{1, 2, 3};
  Request r = buildLoadIndexs(2, entries);
  EXPECT_EQ(r.length, 64u);
  EXPECT_EQ(hex(std::span(r.bytes).first(8)), "C0 3E D2 02 01 02 03 00");
  std::vector<uint8_t> many(61, 9);
  Request full = buildLoadIndexs(0, many);
  // Entries start at byte 4, so byte 63 holds the sixtieth and the sixty-first is dropped.
  EXPECT_EQ(full.bytes[63], 9);
}

TEST(Frames, TherapyFrameOfThreeRecords) {
  std::vector<TherapyRecord> records(7);
  Request three = buildLoadTherapies(1, std::span(records).first(3));
  // Three records of 12 bytes plus type and frame number. Five records give 62 and fill the
  // report.
  EXPECT_EQ(three.bytes[1], 38);
  EXPECT_EQ(three.length, 40u);
  EXPECT_EQ(buildLoadTherapies(0, records).bytes[1], 62);  // at most five records
}

TEST(Frames, ClassifiesWhatTheBuildersMake) {
  const std::pair<Request, RequestKind> cases[] = {
      {buildConnect(), RequestKind::Connect},
      {buildPoll(), RequestKind::Poll},
      {buildQueryBaseState(), RequestKind::QueryBaseState},
      {buildQueryRunState(), RequestKind::QueryRunState},
      {buildAbortProcess(), RequestKind::AbortProcess},
      {buildLoadInfoHead(1, 1, 1, 'P'), RequestKind::LoadInfoHead},
      {buildLoadControl(0, {}), RequestKind::LoadControl},
      {buildLoadIndexs(0, {}), RequestKind::LoadIndexs},
      {buildLoadTherapies(0, std::vector<TherapyRecord>(2)), RequestKind::LoadTherapies},
      {buildQueryChecksums(), RequestKind::QueryChecksums},
      {buildStartRun(0), RequestKind::StartRun},
      {buildQueryContext(false), RequestKind::QueryContext},
      {buildWaitRun(), RequestKind::WaitRun},
      {buildContinueRun(), RequestKind::ContinueRun},
  };
  for (const auto& [request, kind] : cases)
    EXPECT_EQ(classifyRequest(request.bytes), kind) << requestName(kind);
  // Some of these fail on their count: 3F would reach past the 64-byte report, and 05 isn't 2 plus
  // a multiple of 12, as therapy records need. A4 takes 00 or 01, so 02 has no kind.
  for (const char* bad : {"00", "5A 5A", "C0 00 A4", "C0 3F D4", "C0 02 A4 02", "C0 05 D0",
                          "C0 01 EE", "C0 05 D3 00 00 00 00"})
    EXPECT_EQ(classifyRequest(report(bad)), RequestKind::Unknown) << bad;
}

TEST(Frames, ReplyChecksInTheirOrder) {
  struct Case {
    const char* bytes;
    ReplyCheck base;
    ReplyCheck run;
  };
  // The two checks differ after the header. The base check wants the length 1C and doesn't look at
  // the type in byte 4; the run check wants AF there and accepts length 10 as well as 1C. A zero
  // length is Empty for both, not WrongLength.
  const Case cases[] = {
      {"C3 1C 00 00 AF", ReplyCheck::Valid, ReplyCheck::Valid},
      {"C3 1C 00 00 00", ReplyCheck::Valid, ReplyCheck::WrongType},
      {"C3 10 00 00 AF", ReplyCheck::WrongLength, ReplyCheck::Valid},
      {"C3 00 00 00 AF", ReplyCheck::Empty, ReplyCheck::Empty},  // nothing ready, whatever follows
      {"C2 1C 00 00 AF", ReplyCheck::WrongHeader, ReplyCheck::WrongHeader},
      {"", ReplyCheck::WrongHeader, ReplyCheck::WrongHeader},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkBaseStateReply(report(c.bytes)), c.base) << c.bytes;
    EXPECT_EQ(checkRunStateReply(report(c.bytes)), c.run) << c.bytes;
  }
  EXPECT_TRUE(isConnectReply(report("AF 00")));
  EXPECT_FALSE(isConnectReply(report("C3 AF")));
  EXPECT_TRUE(isContextReply(report("C3 20 00 00 D9")));
  EXPECT_FALSE(isContextReply(report("C3 20 00 00 AF")));
  EXPECT_FALSE(isContextReply(report("C1 20 00 00 D9")));
  EXPECT_TRUE(isStartAcknowledgement(report("C3 0E 0E 00 AF 09 77")));
  EXPECT_FALSE(isStartAcknowledgement(report("C3 0E 0E 00 AF 08")));
  EXPECT_FALSE(isStartAcknowledgement(report("C3 0E 0E 01 AF 09")));
}

TEST(Frames, ReplyFieldsAtTheirPlaces) {
  BaseStateReply b =
      readBaseStateReply(report("C3 1C 00 00 00 0F 01 02 0A 78 01 00 00 00 03 04 FE FF FF FF"));
  EXPECT_EQ(b.state, 15);
  // The version is split: its first two numbers are bytes 6 and 7, the last two bytes 14 and 15,
  // behind the correction, power and stored run.
  EXPECT_EQ(b.version, (DeviceVersion{1, 2, 3, 4}));
  EXPECT_EQ(b.frequencyCorrection, 10);
  EXPECT_EQ(b.power, 120);
  EXPECT_EQ(b.storedRun, 1);
  EXPECT_EQ(b.counter, -2);

  RunStateReply s =
      readRunStateReply(report("C3 10 00 00 AF 11 00 7A 03 00 08 07 10 0E 2C 01 58 02"));
  EXPECT_EQ(s.state, 17);
  EXPECT_EQ(s.power, 122);
  EXPECT_EQ(s.currentItem, 3);
  EXPECT_EQ(s.wholeRemaining, 1800);
  EXPECT_EQ(s.wholeTotal, 3600);
  EXPECT_EQ(s.itemRemaining, 300);
  EXPECT_EQ(s.itemTotal, 600);

  // The header is all zeros here, yet the fields are read: readChecksumReply doesn't check the
  // reply, so that is left to its caller.
  ChecksumReply c = readChecksumReply(report("00 00 00 00 00 03 0A 00 05 00 34 12 78 56 BC 9A"));
  EXPECT_EQ(c.itemCount, 3);
  EXPECT_EQ(c.indexCount, 10);
  EXPECT_EQ(c.therapyCount, 5);
  EXPECT_EQ(c.controlChecksum, 0x1234);
  EXPECT_EQ(c.indexChecksum, 0x5678);
  EXPECT_EQ(c.therapyChecksum, 0x9ABC);

  ContextReply x =
      readContextReply(report("C3 14 00 00 D9 00 01 03 50 72 6F 74 6F 63 6F 6C 78 80 07 01 00 C0"));
  EXPECT_EQ(x.currentItem, 1);
  EXPECT_EQ(x.itemCount, 3);
  EXPECT_EQ(x.name[1], 'r');
  // The words start at byte 16, behind the eight letters of the name, low byte first. Twenty-four
  // of them reach the end of the 64-byte report.
  EXPECT_EQ(x.words[0], 0x8078);
  EXPECT_EQ(x.words[1], 0x0107);
  EXPECT_EQ(x.words[2], 0xC000);
  EXPECT_EQ(x.words[23], 0);
}

TEST(Frames, ContextWords) {
  struct Case {
    uint16_t word;
    ControlItem item;
  };
  // The top two bits give the kind: 10 is a pause, 11 a wait, and a word with both clear is a
  // program. The rest is the pause's seconds or the program's number, so 0x8078 is a pause of 0x78
  // = 120 s.
  const Case cases[] = {
      {0x8078, {kKindPause, 0, 0, 0, 120}},
      {0xC000, {kKindWait, 0, 0, 0, 0}},
      {0x0107, {kKindProgram, 263, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    ControlItem item;
    decodeContextWord(c.word, item);
    EXPECT_EQ(item, c.item) << c.word;
    EXPECT_EQ(encodeContextWord(c.item), c.word);
  }
  ControlItem kept{kKindProgram, 5, 7, 8, 300};
  decodeContextWord(0x8010, kept);  // only kind and the field of the kind change
  EXPECT_EQ(kept, (ControlItem{kKindPause, 5, 7, 8, 16}));
}

}  // namespace
}  // namespace vamo
