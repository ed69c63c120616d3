/*
 * Builds the byte sequences the host sends and takes apart the reports that come back. Requests
 * with an opcode go through command, which alone writes the frame head and its length byte N;
 * 16-bit numbers pass low byte first through put16 and get16. classifyRequest accepts the lengths
 * the builders produce, so a change on one side has to be made on the other. The read functions
 * take fields from fixed positions without testing the header, so a caller has to establish the
 * kind of reply first.
 */
#include "device/frames.h"

#include <algorithm>

namespace vamo {
namespace {

Request bare(uint8_t byte) {
  Request r;
  r.bytes[0] = byte;
  r.length = 1;
  return r;
}

// A command frame: C0, N, opcode, parameters; N + 2 bytes are meaningful.
Request command(uint8_t opcode, std::span<const uint8_t> params) {
  Request r;
  // Cut to 61 parameters so that N stays within 62 and the whole frame within the 64 report bytes.
  size_t n = std::min(params.size(), kMaxFrameLength - 1);
  r.bytes[0] = kCommandFrame;
  r.bytes[1] = static_cast<uint8_t>(n + 1);
  r.bytes[2] = opcode;
  std::copy_n(params.begin(), n, r.bytes.begin() + 3);
  r.length = n + 3;
  return r;
}

// This overload has to stay above the one with a single parameter. Here only the span version is
// declared yet, so {} makes an empty span; with the other one visible, {} would be taken as a
// uint8_t of 0 and add a parameter byte.
Request command(uint8_t opcode) {
  return command(opcode, {});
}

Request command(uint8_t opcode, uint8_t param) {
  const uint8_t p[1] = {param};
  return command(opcode, p);
}

void put16(uint8_t* at, int value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

uint16_t get16(const DeviceReport& r, size_t at) {
  return static_cast<uint16_t>(r[at] | (r[at + 1] << 8));
}

}  // namespace

Request buildConnect() {
  return bare(kConnect);
}
Request buildPoll() {
  return bare(kPoll);
}
Request buildQueryBaseState() {
  return command(kOpQueryState, 0);
}
Request buildQueryRunState() {
  return command(kOpQueryState, 1);
}
Request buildAbortProcess() {
  return command(kOpAbortProcess);
}

// One byte for the items, two each for indexes and therapies and eight for the name make 13
// parameters, so N is 14, the one length classifyRequest accepts for this opcode.
Request buildLoadInfoHead(int itemCount, int indexCount, int therapyCount, uint8_t downloadMode) {
  std::array<uint8_t, 13> p{};
  p[0] = static_cast<uint8_t>(itemCount & 0xFF);
  put16(&p[1], indexCount);
  put16(&p[3], therapyCount);
  constexpr std::string_view kName = "Protocol";
  std::copy(kName.begin(), kName.end(), p.begin() + 5);
  // Has to follow the copy, which would overwrite it: 'P' leaves the name as it is, 'X' turns it
  // into Xrotocol.
  p[5] = downloadMode;
  return command(kOpLoadInfoHead, p);
}

Request buildLoadControl(int firstItem, std::span<const uint8_t> records) {
  std::array<uint8_t, 1 + kMaxControlFrameBytes> p{};
  size_t n = std::min(records.size(), kMaxControlFrameBytes);
  p[0] = static_cast<uint8_t>(firstItem & 0xFF);
  std::copy_n(records.begin(), n, p.begin() + 1);
  Request r = command(kOpLoadControl, std::span<const uint8_t>(p.data(), n + 1));
  // 54 record bytes give N = 56 and a length of 58, raised to 59 here. With 60 record bytes the
  // request already fills all 64 bytes and has no room for another.
  if (n < kMaxControlFrameBytes) {
    r.length += 1;  // the 0x00 behind the last record, outside N
  }
  return r;
}

Request buildLoadIndexs(int chunk, std::span<const uint8_t> entries) {
  std::array<uint8_t, 1 + kIndexesPerFrame> p{};
  p[0] = static_cast<uint8_t>(chunk & 0xFF);
  std::copy_n(entries.begin(), std::min(entries.size(), kIndexesPerFrame), p.begin() + 1);
  // The whole array goes out even for a short or empty chunk, so N is 62 each time, as
  // classifyRequest expects.
  return command(kOpLoadIndexs, p);
}

Request buildLoadTherapies(int chunk, std::span<const TherapyRecord> records) {
  std::array<uint8_t, 1 + kTherapiesPerFrame * kTherapyRecordSize> p{};
  size_t n = std::min(records.size(), kTherapiesPerFrame);
  p[0] = static_cast<uint8_t>(chunk & 0xFF);
  for (size_t i = 0; i < n; ++i) {
    std::copy(records[i].begin(), records[i].end(), p.begin() + 1 + i * kTherapyRecordSize);
  }
  return command(kOpLoadTherapies, std::span<const uint8_t>(p.data(), 1 + n * kTherapyRecordSize));
}

Request buildQueryChecksums() {
  return command(kOpQueryChecksums);
}
Request buildStartRun(uint8_t startItem) {
  return command(kOpStartRun, startItem);
}
Request buildQueryContext(bool storedRun) {
  return command(kOpQueryContext, storedRun ? 1 : 0);
}
Request buildWaitRun() {
  return command(kOpWaitRun);
}
Request buildContinueRun() {
  return command(kOpContinueRun);
}

RequestKind classifyRequest(const DeviceReport& report) {
  if (report[0] == kConnect) {
    return RequestKind::Connect;
  }
  if (report[0] == kPoll) {
    return RequestKind::Poll;
  }
  if (report[0] != kCommandFrame) {
    return RequestKind::Unknown;
  }
  const size_t n = report[1];
  // N = 0 would leave no room for the opcode, and above 62 the frame would run past the report.
  if (n < 1 || n > kMaxFrameLength) {
    return RequestKind::Unknown;
  }
  switch (report[2]) {
    case kOpQueryState:
      // With N = 1 the byte at 3 is not part of the frame, so the length is tested before its
      // value counts.
      if (n < 2 || report[3] > 1) {
        return RequestKind::Unknown;
      }
      return report[3] == 0 ? RequestKind::QueryBaseState : RequestKind::QueryRunState;
    case kOpAbortProcess:
      return RequestKind::AbortProcess;
    case kOpLoadInfoHead:
      return n == 0x0E ? RequestKind::LoadInfoHead : RequestKind::Unknown;
    case kOpLoadControl:
      return n >= 2 ? RequestKind::LoadControl : RequestKind::Unknown;
    case kOpLoadIndexs:
      return n == 0x3E ? RequestKind::LoadIndexs : RequestKind::Unknown;
    case kOpLoadTherapies:
      // Testing n >= 2 first keeps the unsigned n - 2 from wrapping. 26 passes as two records and
      // 27 fails; 2, a frame without records, passes too.
      return n >= 2 && (n - 2) % kTherapyRecordSize == 0 ? RequestKind::LoadTherapies
                                                         : RequestKind::Unknown;
    case kOpQueryChecksums:
      return RequestKind::QueryChecksums;
    case kOpStartRun:
      return n >= 2 ? RequestKind::StartRun : RequestKind::Unknown;
    case kOpQueryContext:
      return n >= 2 ? RequestKind::QueryContext : RequestKind::Unknown;
    case kOpWaitRun:
      return RequestKind::WaitRun;
    case kOpContinueRun:
      return RequestKind::ContinueRun;
    default:
      return RequestKind::Unknown;
  }
}

std::string_view requestName(RequestKind kind) {
  switch (kind) {
    case RequestKind::Connect:
      return "Connect";
    case RequestKind::Poll:
      return "Poll";
    case RequestKind::QueryBaseState:
      return "QueryBaseState";
    case RequestKind::QueryRunState:
      return "QueryRunState";
    case RequestKind::AbortProcess:
      return "AbortProcess";
    case RequestKind::LoadInfoHead:
      return "LoadInfoHead";
    case RequestKind::LoadControl:
      return "LoadControl";
    case RequestKind::LoadIndexs:
      return "LoadIndexs";
    case RequestKind::LoadTherapies:
      return "LoadTherapies";
    case RequestKind::QueryChecksums:
      return "QueryChecksums";
    case RequestKind::StartRun:
      return "StartRun";
    case RequestKind::QueryContext:
      return "QueryContext";
    case RequestKind::WaitRun:
      return "WaitRun";
    case RequestKind::ContinueRun:
      return "ContinueRun";
    case RequestKind::Unknown:
      break;
  }
  return "unknown";
}

bool isConnectReply(const DeviceReport& report) {
  return report[0] == kConnectReplyByte;
}

ReplyCheck checkBaseStateReply(const DeviceReport& report) {
  if (report[0] != kPollReplyByte) {
    return ReplyCheck::WrongHeader;
  }
  if (report[1] == 0) {
    return ReplyCheck::Empty;
  }
  if (report[1] != kBaseStateLength) {
    return ReplyCheck::WrongLength;
  }
  return ReplyCheck::Valid;
}

// Unlike the base-state check, this accepts any nonzero length and tells the reply by its type in
// byte 4.
ReplyCheck checkRunStateReply(const DeviceReport& report) {
  if (report[0] != kPollReplyByte) {
    return ReplyCheck::WrongHeader;
  }
  if (report[1] == 0) {
    return ReplyCheck::Empty;
  }
  if (report[4] != kRunStateType) {
    return ReplyCheck::WrongType;
  }
  return ReplyCheck::Valid;
}

bool isContextReply(const DeviceReport& report) {
  return report[0] == kPollReplyByte && report[4] == kContextType;
}

// A report that matches also passes checkRunStateReply, as its byte 4 is 0xAF, and would read
// there as state 9; code that may meet both has to ask this first.
bool isStartAcknowledgement(const DeviceReport& report) {
  return std::equal(kStartAcknowledgement.begin(), kStartAcknowledgement.end(), report.begin());
}

BaseStateReply readBaseStateReply(const DeviceReport& r) {
  BaseStateReply b;
  b.state = r[5];
  b.version = {r[6], r[7], r[14], r[15]};
  b.frequencyCorrection = r[8];
  b.power = r[9];
  b.storedRun = r[10];
  // Each byte is widened to unsigned before its shift, since a shift by 24 could otherwise reach
  // the sign bit of int. Four bytes of 0xFF give -1.
  b.counter = static_cast<int32_t>(
      static_cast<uint32_t>(r[16]) | (static_cast<uint32_t>(r[17]) << 8) |
      (static_cast<uint32_t>(r[18]) << 16) | (static_cast<uint32_t>(r[19]) << 24));
  return b;
}

RunStateReply readRunStateReply(const DeviceReport& r) {
  RunStateReply s;
  s.state = r[5];
  s.power = r[7];
  s.currentItem = r[8];
  s.wholeRemaining = get16(r, 10);
  s.wholeTotal = get16(r, 12);
  s.itemRemaining = get16(r, 14);
  s.itemTotal = get16(r, 16);
  return s;
}

ChecksumReply readChecksumReply(const DeviceReport& r) {
  ChecksumReply c;
  c.itemCount = r[5];
  c.indexCount = get16(r, 6);
  c.therapyCount = get16(r, 8);
  c.controlChecksum = get16(r, 10);
  c.indexChecksum = get16(r, 12);
  c.therapyChecksum = get16(r, 14);
  return c;
}

ContextReply readContextReply(const DeviceReport& r) {
  ContextReply c;
  c.currentItem = r[6];
  c.itemCount = r[7];
  std::copy_n(r.begin() + 8, kInfoHeadNameSize, c.name.begin());
  // Reads all 24 words whatever itemCount says; the last starts at 16 + 46 = 62 and ends with the
  // report's final byte.
  for (size_t i = 0; i < kMaxContextItems; ++i) {
    c.words[i] = get16(r, 16 + 2 * i);
  }
  return c;
}

void decodeContextWord(uint16_t word, ControlItem& item) {
  // Tested first, since this word has bit 15 set as well and would otherwise decode as a pause of
  // 16384 seconds.
  if (word == kContextWaitWord) {
    item.kind = kKindWait;
  } else if (word & 0x8000) {
    item.kind = kKindPause;
    item.seconds = word & 0x7FFF;
  } else {
    item.kind = kKindProgram;
    item.program = word;
  }
}

uint16_t encodeContextWord(const ControlItem& item) {
  switch (item.kind) {
    case kKindWait:
      return kContextWaitWord;
    case kKindPause:
      // Limited to 16383 to keep bit 14 clear: 16384 would produce 0xC000, the wait word. 300
      // seconds become 0x812C.
      return static_cast<uint16_t>(0x8000 | std::clamp(item.seconds, 0, 0x3FFF));
    default:
      // Any kind other than wait and pause is written as a program number, held to 15 bits so that
      // it can't look like a pause.
      return static_cast<uint16_t>(std::clamp(item.program, 0, 0x7FFF));
  }
}

}  // namespace vamo
