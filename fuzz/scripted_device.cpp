/*
 * Plays the device's end of the link, drawing its choices from one shared byte stream. A write
 * that arrives leaves behind little more than which request it was; the next read draws a byte to
 * pick its outcome, and answer() builds the reply to that request from further bytes. Bytes are
 * used strictly in call order, so one draw more or less shifts the meaning of the rest of a saved
 * input. The rigs look on through onWrite, which runs before a write's fate is settled, and
 * onRead, which runs after each read, answered or not.
 */
#include "scripted_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "device/device_link.h"

namespace vamo::fuzz {

bool tracing() {
  static const bool on = std::getenv("VAMO_FUZZ_TRACE") != nullptr;
  return on;
}

void trace(const char* format, ...) {
  // Only the printing is skipped: callers still evaluate their arguments, so these must not draw
  // input bytes.
  if (!tracing()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

WireReport wireOf(const Request& request) {
  WireReport wire;
  // Filled first, so that whatever the request's meaningful bytes don't cover keeps the fill. They
  // start at index 1, behind the report ID.
  wire.fill(kReportFill);
  wire[0] = kReportId;
  const std::span<const uint8_t> bytes = request.meaningful();
  std::copy_n(bytes.begin(), std::min(bytes.size(), kReportSize), wire.begin() + 1);
  return wire;
}

const FixedWires& fixedWires() {
  static const FixedWires wires = [] {
    FixedWires w;
    w.connect = wireOf(buildConnect());
    w.poll = wireOf(buildPoll());
    w.queryBaseState = wireOf(buildQueryBaseState());
    w.queryRunState = wireOf(buildQueryRunState());
    w.abortProcess = wireOf(buildAbortProcess());
    w.queryChecksums = wireOf(buildQueryChecksums());
    w.waitRun = wireOf(buildWaitRun());
    w.continueRun = wireOf(buildContinueRun());
    w.queryContext = {wireOf(buildQueryContext(false)), wireOf(buildQueryContext(true))};
    for (size_t i = 0; i < w.startRun.size(); ++i) {
      w.startRun[i] = wireOf(buildStartRun(static_cast<uint8_t>(i)));
    }
    return w;
  }();
  return wires;
}

DeviceReport payloadOf(const WireReport& wire) {
  DeviceReport payload;
  std::copy(wire.begin() + 1, wire.end(), payload.begin());
  return payload;
}

bool ScriptedDevice::open(int /*vendorId*/, int /*productId*/) {
  // The order of the tests matters: a byte is drawn only while the device is away and may come
  // back, so opening a plugged device uses no input.
  if (!plugged_ && !gone_ && !in_.empty() && (in_.byte() & 1) != 0) {
    plugged_ = true;
  }
  trace("  open %s\n", plugged_ ? "ok" : "fails");
  open_ = plugged_;
  return open_;
}

bool ScriptedDevice::write(const WireReport& report) {
  ++writes_;
  trace("  > %s%s\n", std::string(requestName(classifyRequest(payloadOf(report)))).c_str(),
        open_ ? (lostIn_ == 1 ? (lostUnplugs_ ? " (lost: unplugged)" : " (lost)") : "")
              : " (no device)");
  if (onWrite) onWrite(report);
  if (!open_) return false;
  // Counts only writes made while open. From 2, the first write goes through and leaves 1, and the
  // second is lost.
  if (lostIn_ > 0 && --lostIn_ == 0) {
    if (lostUnplugs_) {
      // Pulled out as the write went: every open from now on fails.
      plugged_ = false;
      open_ = false;
      gone_ = true;
    }
    return false;  // the device never saw it
  }
  const RequestKind kind = classifyRequest(payloadOf(report));
  // Any later write that arrives, a Poll too, clears this. Polls stay out of lastCommand_ because
  // they fetch the answer of the command before them.
  connected_ = kind == RequestKind::Connect;
  if (kind != RequestKind::Poll && kind != RequestKind::Connect) {
    lastCommand_ = kind;
  }
  return true;
}

bool ScriptedDevice::read(DeviceReport& payload, int /*timeoutMs*/) {
  ++reads_;
  bool fresh = false;
  if (open_ && !in_.empty()) {
    const uint8_t b = in_.byte();
    // Bits 3 and 4: a write is lost, the next one or with bit 6 the one after it (the Poll
    // after a command); with bit 5 it is an unplug too.
    lostIn_ = (b & 0x18) != 0x18 ? 0 : (b & 0x40) != 0 ? 2 : 1;
    // Both are drawn afresh at each read that has a byte, so a loss not yet used is forgotten. For
    // b = 0x78 the reply is a proper answer, the second write from now is lost, and it unplugs the
    // device.
    lostUnplugs_ = lostIn_ > 0 && (b & 0x20) != 0;
    DeviceReport r{};
    fresh = true;
    switch (static_cast<ReadKind>(b & 7)) {
      case ReadKind::Answer:
      case ReadKind::Answer2:
        r = answer();
        break;
      case ReadKind::Nonsense: {
        r = answer();
        // Gives 1 to 20 bytes: a drawn 19 gives 20, a drawn 20 gives 1. answer() has already taken
        // its own bytes by now.
        const size_t n = 1 + in_.byte() % 20;
        for (size_t i = 0; i < n; ++i) r[i] = in_.byte();
        break;
      }
      case ReadKind::Empty:
        r = answer();
        r[0] = kPollReplyByte;
        r[1] = 0;
        break;
      case ReadKind::TimeOut:
        fresh = false;
        break;
      case ReadKind::Unplug:
        plugged_ = false;
        open_ = false;
        fresh = false;
        break;
      case ReadKind::Repeat:
        r = given_;
        break;
      case ReadKind::Patched: {
        r = answer();
        const size_t at = in_.byte() % kReportSize;
        r[at] = in_.byte();
        break;
      }
    }
    if (fresh) {
      given_ = r;
      payload = r;
    }
  }
  // Without a fresh reply, payload and handed_ both stay untouched, so onRead gets the older
  // report with fresh false.
  if (fresh) handed_ = payload;
  trace("  < %s %02X %02X %02X %02X %02X %02X\n", fresh ? "reply" : "none ", handed_[0], handed_[1],
        handed_[4], handed_[5], handed_[6], handed_[7]);
  if (onRead) onRead(handed_, fresh);
  return fresh;
}

DeviceReport ScriptedDevice::answer() {
  if (connected_) {
    DeviceReport r{};
    r[0] = kConnectReplyByte;
    return r;
  }
  switch (lastCommand_) {
    case RequestKind::QueryBaseState:
      return baseState();
    case RequestKind::QueryRunState:
      return runState();
    case RequestKind::QueryContext:
      return context();
    case RequestKind::QueryChecksums:
      return checksums();
    case RequestKind::StartRun: {
      DeviceReport r{};
      std::copy(kStartAcknowledgement.begin(), kStartAcknowledgement.end(), r.begin());
      if ((in_.byte() & 3) == 3) r[5] = 0x0A;  // refused: the device would not start
      return r;
    }
    // Also reached before any command has arrived, while lastCommand_ is still Unknown.
    default: {
      DeviceReport r{};  // a command with nothing to report
      r[0] = kPollReplyByte;
      return r;
    }
  }
}

// Mostly idle devices of a sufficient version, some running or waiting, some too old.
DeviceReport ScriptedDevice::baseState() {
  static constexpr std::array<uint8_t, 8> kStates{0, 15, 0, 15, 17, 18, 20, 3};
  const uint8_t p = in_.byte();
  const uint8_t q = in_.byte();
  DeviceReport r{};
  r[0] = kPollReplyByte;
  r[1] = kBaseStateLength;
  r[4] = 0xAF;
  r[5] = kStates[p & 7];
  DeviceVersion v{1, 0, 0, 0};
  if (((p >> 3) & 7) == 7) v = {0, 9, 9, 9};
  if (((p >> 3) & 7) == 6) v = {2, 5, 0, 3};
  r[6] = v[0];
  r[7] = v[1];
  r[14] = v[2];
  r[15] = v[3];
  r[8] = (p & 0x80) != 0 ? static_cast<uint8_t>(q >> 4) : 0;  // frequency correction
  r[9] = q;                                                   // power
  r[10] = (p >> 6) & 1;                                       // stored run
  // Unsigned on purpose: q below 5 wraps, so q = 0 sends the four bytes of -5000, low byte first.
  const auto counter = static_cast<uint32_t>(q) * 1000u - 5000u;
  for (size_t i = 0; i < 4; ++i) r[16 + i] = static_cast<uint8_t>(counter >> (8 * i));
  return r;
}

DeviceReport ScriptedDevice::runState() {
  static constexpr std::array<uint8_t, 8> kStates{17, 18, 20, 20, 5, 0, 15, 1};
  const uint8_t p = in_.byte();
  const uint8_t q = in_.byte();
  const uint8_t t = in_.byte();
  DeviceReport r{};
  r[0] = kPollReplyByte;
  r[1] = 0x1E;
  r[4] = kRunStateType;
  r[5] = kStates[p & 7];
  r[7] = q;                                          // power
  r[8] = static_cast<uint8_t>(p >> 3);               // current item, from 1
  const auto total = static_cast<uint16_t>(t * 30);  // 0 too
  // Never more than total, as q is at most 255: t = 10 and q = 51 give 60 of 300.
  const auto remaining = static_cast<uint16_t>(total * q / 255);
  r[10] = static_cast<uint8_t>(remaining);
  r[11] = static_cast<uint8_t>(remaining >> 8);
  r[12] = static_cast<uint8_t>(total);
  r[13] = static_cast<uint8_t>(total >> 8);
  r[14] = static_cast<uint8_t>(q * 2);
  r[16] = 0xF0;
  r[17] = 0x01;
  return r;
}

// Up to 24 items, the most a reply has room for; program numbers from 1 to 16, any word too.
DeviceReport ScriptedDevice::context() {
  const uint8_t count = in_.byte() % (kMaxContextItems + 1);
  // Runs from 0 to count + 1, so it can also point just past the last item.
  const uint8_t current = static_cast<uint8_t>(in_.byte() % (count + 2));
  DeviceReport r{};
  r[0] = kPollReplyByte;
  r[1] = 0x30;
  r[4] = kContextType;
  r[6] = current;
  r[7] = count;
  const char* name = "Protocol";
  for (size_t i = 0; i < kInfoHeadNameSize; ++i) r[8 + i] = static_cast<uint8_t>(name[i]);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t w = in_.byte();
    uint16_t word = 0;
    switch (w & 3) {
      case 0:
        // For example, w = 0x44 gives 17 % 16 + 1 = 2.
        word = static_cast<uint16_t>(1 + (w >> 2) % 16);  // mostly programs the library holds
        break;
      case 1:
        // The top bit marks a pause, the rest is its seconds in steps of ten up to 630: w = 0x19
        // gives 60 seconds, 0x803C.
        word = static_cast<uint16_t>(0x8000 | ((w >> 2) * 10));
        break;
      case 2:
        word = kContextWaitWord;
        break;
      default:
        word = static_cast<uint16_t>((w << 8) | in_.byte());
        break;
    }
    r[16 + 2 * i] = static_cast<uint8_t>(word);
    r[17 + 2 * i] = static_cast<uint8_t>(word >> 8);
  }
  return r;
}

// What the device holds; each of the low four bits of the byte spoils one section's figures.
DeviceReport ScriptedDevice::checksums() {
  const uint8_t spoil = in_.byte();
  // A copy, so that one spoiled reply doesn't carry over into the next. With the low four bits
  // clear the reply matches holds exactly; itemCount and indexCount are never spoiled.
  ChecksumReply c = holds;
  if ((spoil & 1) != 0) c.therapyCount = static_cast<uint16_t>(c.therapyCount + 1);
  if ((spoil & 2) != 0) c.controlChecksum ^= 1;
  if ((spoil & 4) != 0) c.indexChecksum ^= 0x100;
  if ((spoil & 8) != 0) c.therapyChecksum ^= 0x8000;
  DeviceReport r{};
  r[0] = kPollReplyByte;
  r[1] = 0x10;
  r[4] = 0xD4;
  r[5] = c.itemCount;
  // Writes the low byte first, taking up bytes at and at + 1.
  auto put = [&r](size_t at, uint16_t v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put(6, c.indexCount);
  put(8, c.therapyCount);
  put(10, c.controlChecksum);
  put(12, c.indexChecksum);
  put(14, c.therapyChecksum);
  return r;
}

}  // namespace vamo::fuzz
