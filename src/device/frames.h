#pragma once
// The requests of the device protocol, byte for byte, and the checks and fields of its replies.
// Everything here is a pure function of its arguments.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "compose/control_list.h"
#include "device/device_report.h"
#include "device/device_states.h"

namespace vamo {

// Bare requests and the command-frame envelope.
inline constexpr uint8_t kConnect = 0xA0;
inline constexpr uint8_t kPoll = 0xC1;
inline constexpr uint8_t kCommandFrame = 0xC0;
inline constexpr size_t kMaxFrameLength = 62;  // N: opcode and parameters

// Opcodes of the command frames.
inline constexpr uint8_t kOpQueryState = 0xA4;  // parameter 0 base state, 1 run state
inline constexpr uint8_t kOpAbortProcess = 0xAB;
inline constexpr uint8_t kOpLoadInfoHead = 0xD0;
inline constexpr uint8_t kOpLoadControl = 0xD1;
inline constexpr uint8_t kOpLoadIndexs = 0xD2;
inline constexpr uint8_t kOpLoadTherapies = 0xD3;
inline constexpr uint8_t kOpQueryChecksums = 0xD4;
inline constexpr uint8_t kOpStartRun = 0xC2;
inline constexpr uint8_t kOpQueryContext = 0xD9;
inline constexpr uint8_t kOpWaitRun = 0xC8;
inline constexpr uint8_t kOpContinueRun = 0xC0;

// Reply header bytes.
inline constexpr uint8_t kConnectReplyByte = 0xAF;
inline constexpr uint8_t kPollReplyByte = 0xC3;
inline constexpr uint8_t kBaseStateLength = 0x1C;
inline constexpr uint8_t kRunStateType = 0xAF;
inline constexpr uint8_t kContextType = 0xD9;
inline constexpr std::array<uint8_t, 6> kStartAcknowledgement{0xC3, 0x0E, 0x0E, 0x00, 0xAF, 0x09};

inline constexpr size_t kMaxControlFrameBytes = 60;
inline constexpr size_t kIndexesPerFrame = 60;
inline constexpr size_t kTherapiesPerFrame = 5;
inline constexpr size_t kTherapyRecordSize = 12;
inline constexpr size_t kInfoHeadNameSize = 8;
inline constexpr size_t kMaxContextItems = 24;  // the item words a context reply has room for

using TherapyRecord = std::array<uint8_t, kTherapyRecordSize>;

enum class RequestKind {
  Connect,
  Poll,
  QueryBaseState,
  QueryRunState,
  AbortProcess,
  LoadInfoHead,
  LoadControl,
  LoadIndexs,
  LoadTherapies,
  QueryChecksums,
  StartRun,
  QueryContext,
  WaitRun,
  ContinueRun,
  Unknown,
};

Request buildConnect();
Request buildPoll();
Request buildQueryBaseState();
Request buildQueryRunState();
Request buildAbortProcess();
// The name "Protocol" with downloadMode ('P' or 'X') as its first byte.
Request buildLoadInfoHead(int itemCount, int indexCount, int therapyCount, uint8_t downloadMode);
// Whole control records, at most 60 bytes (more are not taken); a 0x00 follows fewer than 60.
Request buildLoadControl(int firstItem, std::span<const uint8_t> records);
// Up to 60 index entries of chunk k; the rest of the 60 places are sent as 0.
Request buildLoadIndexs(int chunk, std::span<const uint8_t> entries);
// One to five therapy records (more are not taken).
Request buildLoadTherapies(int chunk, std::span<const TherapyRecord> records);
Request buildQueryChecksums();
Request buildStartRun(uint8_t startItem);
Request buildQueryContext(bool storedRun);
Request buildWaitRun();
Request buildContinueRun();

// Which request a 64-byte report carries; a malformed command frame is Unknown.
RequestKind classifyRequest(const DeviceReport& report);
std::string_view requestName(RequestKind kind);

// How a poll reply failed its header checks, tested in the order of the enumerators.
enum class ReplyCheck { Valid, WrongHeader, Empty, WrongLength, WrongType };

bool isConnectReply(const DeviceReport& report);
// Byte 0 0xC3, then length 0 (Empty) or not 0x1C (WrongLength).
ReplyCheck checkBaseStateReply(const DeviceReport& report);
// Byte 0 0xC3, then length 0 (Empty), then type byte 0xAF (WrongType).
ReplyCheck checkRunStateReply(const DeviceReport& report);
bool isContextReply(const DeviceReport& report);
bool isStartAcknowledgement(const DeviceReport& report);

struct BaseStateReply {
  uint8_t state = 0;  // 0 and 15 idle
  DeviceVersion version{};
  uint8_t frequencyCorrection = 0;
  uint8_t power = 0;
  uint8_t storedRun = 0;
  int32_t counter = 0;
};

struct RunStateReply {
  uint8_t state = 0;  // 0 and 15 ended, 20 waiting, any other running
  uint8_t power = 0;
  uint8_t currentItem = 0;  // from 1
  uint16_t wholeRemaining = 0;
  uint16_t wholeTotal = 0;
  uint16_t itemRemaining = 0;
  uint16_t itemTotal = 0;
};

struct ChecksumReply {
  uint8_t itemCount = 0;
  uint16_t indexCount = 0;
  uint16_t therapyCount = 0;
  uint16_t controlChecksum = 0;
  uint16_t indexChecksum = 0;
  uint16_t therapyChecksum = 0;
};

struct ContextReply {
  uint8_t currentItem = 0;  // from 1
  uint8_t itemCount = 0;    // as the device says: may exceed what the words hold
  std::array<uint8_t, kInfoHeadNameSize> name{};
  std::array<uint16_t, kMaxContextItems> words{};
};

BaseStateReply readBaseStateReply(const DeviceReport& report);
RunStateReply readRunStateReply(const DeviceReport& report);
ChecksumReply readChecksumReply(const DeviceReport& report);
ContextReply readContextReply(const DeviceReport& report);

// A context item word: 0xC000 a wait, bit 15 set a pause of the low 15 bits' seconds, otherwise
// a program number. Decoding sets kind and the field of that kind only.
inline constexpr uint16_t kContextWaitWord = 0xC000;
void decodeContextWord(uint16_t word, ControlItem& item);
uint16_t encodeContextWord(const ControlItem& item);

}  // namespace vamo
