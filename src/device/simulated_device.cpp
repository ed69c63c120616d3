/*
 * Turns each request into changes of a stored list and a run position within it. Time is applied
 * lazily: nothing moves between calls, and handle() and stopList() first carry the run forward by
 * the clock time since the last look, so state() alone shows the position as of that moment.
 * Queries and starts leave their answer in answer_, where a poll reads it without using it up, and
 * the next request other than Connect or Poll drops it. The load requests fill the item, index and
 * therapy arrays and are ignored while a list runs or waits, so a run never sees its data change
 * under it.
 */
#include "device/simulated_device.h"

#include <algorithm>
#include <chrono>

#include "compose/control_list.h"
#include "device/download_image.h"

namespace vamo {
namespace {

// Stores the low byte first and clamps instead of wrapping: 600 becomes 0x58, 0x02, while 70000
// becomes 0xFF, 0xFF and a negative value 0.
void put16(DeviceReport& r, size_t at, int64_t v) {
  const auto u = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
  r[at] = static_cast<uint8_t>(u & 0xFF);
  r[at + 1] = static_cast<uint8_t>(u >> 8);
}

uint16_t get16(const DeviceReport& r, size_t at) {
  return static_cast<uint16_t>(r[at] | (r[at + 1] << 8));
}

// Rounds up, so a time reads 0 only when nothing is left: 1 ms gives 1 second, 1000 ms gives 1,
// 1001 ms gives 2.
int64_t secondsUp(int64_t ms) {
  return (ms + 999) / 1000;
}

// Bytes other than the three set here stay zero; length 0 with type 0 is the empty reply.
DeviceReport pollHeader(uint8_t length, uint8_t type) {
  DeviceReport r{};
  r[0] = kPollReplyByte;
  r[1] = length;
  r[4] = type;
  return r;
}

}  // namespace

// The start is captured by value, so each clock made here counts from its own zero, and a change
// of the system's time of day doesn't move it.
DeviceClock steadyDeviceClock() {
  const auto start = std::chrono::steady_clock::now();
  return [start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
}

SimulatedDevice::SimulatedDevice(SimulatedDeviceConfig config, DeviceClock clock)
    : config_(config), clock_(std::move(clock)), counter_(config.counter) {
  // Takes the clock's present reading as the starting point, so a clock that doesn't begin at 0
  // causes no jump on the first request.
  lastClock_ = clock_();
}

uint8_t SimulatedDevice::state() const {
  switch (phase_) {
    case Phase::Idle:
      return kStateIdle;
    case Phase::Finished:
      return kStateFinished;
    case Phase::Waiting:
      return kStateWaiting;
    case Phase::Running:
      break;
  }
  // Running covers both programs and pauses, so the kind of the current item decides; a list held
  // by WaitRun has already been answered as waiting above.
  return items_[static_cast<size_t>(current_)].kind == kKindPause ? kStatePause : kStateProgram;
}

int SimulatedDevice::activeItems() const {
  // The loaded count is one byte and may exceed the array, so loops over items_ use this bound,
  // while replies still report the count as it was loaded.
  return std::min(itemCount_, kDeviceItemCapacity);
}

// A program item lasts as long as the steps its index entries name; a pause its seconds; a
// wait holds until the operator continues.
int64_t SimulatedDevice::itemMs(int i) const {
  const DeviceItem& item = items_[static_cast<size_t>(i)];
  if (item.kind == kKindPause) {
    return int64_t{item.seconds} * 1000;
  }
  if (item.kind != kKindProgram) {
    return 0;
  }
  int64_t seconds = 0;
  for (int s = 0; s < item.stepCount; ++s) {
    const int at = item.firstStep + s;
    if (at >= kDeviceIndexCapacity) {
      break;
    }
    // An index entry is one byte, at most 255, so it can't pass the 256 therapy slots and needs no
    // check.
    const TherapyRecord& t = therapies_[indexes_[static_cast<size_t>(at)]];
    // The seconds are a signed 16-bit value, low byte first; a negative one counts as 0 so that it
    // can't shorten the other steps.
    seconds += std::max<int16_t>(0, static_cast<int16_t>(t[0] | (t[1] << 8)));
  }
  return seconds * 1000;
}

int64_t SimulatedDevice::remainingMs() const {
  if (phase_ != Phase::Running && phase_ != Phase::Waiting) {
    return 0;
  }
  // A wait item contributes 0 here, but a program held by WaitRun still has its unplayed part,
  // because elapsedMs_ is kept while it is held.
  int64_t ms = itemMs(current_) - elapsedMs_;
  for (int i = current_ + 1; i < activeItems(); ++i) {
    ms += itemMs(i);
  }
  return ms;
}

void SimulatedDevice::enterItem(int i) {
  elapsedMs_ = 0;
  // Past the last item the run is finished and nothing is left to restart; current_ stays on the
  // last item entered.
  if (i >= activeItems()) {
    phase_ = Phase::Finished;
    storedRun_ = false;
    return;
  }
  current_ = i;
  phase_ = items_[static_cast<size_t>(i)].kind == kKindWait ? Phase::Waiting : Phase::Running;
}

// Time left over from one item carries into the next: 4 s into a 10 s item, advancing 9 s uses 6 s
// to end it and puts 3 s on the following one. A wait item ends the loop and the rest of the time
// is dropped. Since an item with nothing left is passed even when ms is 0, advance(0) skips items
// of zero length.
void SimulatedDevice::advance(int64_t ms) {
  while (phase_ == Phase::Running) {
    const int64_t left = itemMs(current_) - elapsedMs_;
    if (ms < left) {
      elapsedMs_ += ms;
      return;
    }
    ms -= left;
    enterItem(current_ + 1);
  }
}

void SimulatedDevice::catchUp() {
  const int64_t now = clock_();
  // A clock that steps back moves nothing, but its reading is still taken below, so counting goes
  // on from there. A configured speed under 1 counts as 1.
  if (now > lastClock_) {
    advance((now - lastClock_) * std::max(config_.speed, 1));
  }
  lastClock_ = now;
}

void SimulatedDevice::stopList() {
  // Must come first: the list may have finished or reached a wait since the last request, and a
  // finished list is not kept as a stored run.
  catchUp();
  if (phase_ == Phase::Running || phase_ == Phase::Waiting) {
    phase_ = Phase::Idle;
    storedRun_ = true;
  }
}

void SimulatedDevice::setCablePlugged(bool plugged) {
  // Setting the limit to the requests already handled makes present() false at once; -1 removes
  // the limit.
  faults_.unplugAfter = plugged ? -1 : requests_;
}

void SimulatedDevice::setSwitchedOn(bool on) {
  if (!on) {
    stopList();
  }
  faults_.noDevice = !on;
}

std::optional<DeviceReport> SimulatedDevice::handle(const DeviceReport& request) {
  // An absent device neither counts the request nor reads the clock. After the cable is plugged in
  // again, the next request applies the whole time away in one step.
  if (!present()) {
    return std::nullopt;
  }
  // Runs before the request is looked at, so that it acts on the phase and position of this
  // moment.
  catchUp();
  ++requests_;
  replySize_ = kReportSize;

  std::optional<DeviceReport> reply;
  const RequestKind kind = classifyRequest(request);
  // Connect and Poll leave the waiting answer alone, so it can be polled again after a poll that
  // was lost; any other request makes it out of date.
  if (kind != RequestKind::Connect && kind != RequestKind::Poll) {
    answer_.reset();
  }
  switch (kind) {
    case RequestKind::Connect:
      if (faults_.busy) {
        faults_.busy = false;
        runOwnList();
      }
      reply = DeviceReport{};
      (*reply)[0] = kConnectReplyByte;
      break;
    case RequestKind::Poll:
      // One poll uses up one fault at most, silent ones before empty ones before short ones: with
      // one silent and one empty poll set, the first times out and the second has length 0.
      if (faults_.silentPolls > 0) {
        --faults_.silentPolls;
        return std::nullopt;
      }
      if (faults_.emptyPolls > 0) {
        --faults_.emptyPolls;
        reply = pollHeader(0, 0);
        break;
      }
      reply = pollReply();
      if (faults_.shortPolls > 0) {
        --faults_.shortPolls;
        // The reply keeps its full array size with zeros after the first bytes; replySize_ is what
        // tells the caller how short it was.
        std::fill(reply->begin() + kShortReplySize, reply->end(), 0);
        replySize_ = kShortReplySize;
      }
      break;
    case RequestKind::QueryBaseState:
      answer_ = baseStateReply();
      break;
    case RequestKind::QueryRunState:
      answer_ = runStateReply();
      break;
    case RequestKind::AbortProcess:
      if (faults_.ignoredAborts > 0) {
        --faults_.ignoredAborts;
        break;
      }
      stopList();
      break;
    case RequestKind::LoadInfoHead:
      loadInfoHead(request);
      break;
    case RequestKind::LoadControl:
      loadControl(request);
      break;
    case RequestKind::LoadIndexs:
      loadIndexs(request);
      break;
    case RequestKind::LoadTherapies:
      loadTherapies(request);
      break;
    case RequestKind::QueryChecksums:
      answer_ = checksumReply();
      break;
    case RequestKind::StartRun:
      if (faults_.unacknowledgedStarts > 0) {
        --faults_.unacknowledgedStarts;
        break;  // nothing started, nothing to fetch
      }
      // The run does start and its acknowledgement is stored, so only the next poll is silent and
      // the one after it can still fetch it. The maximum keeps a larger count of silent polls
      // already set.
      if (faults_.lostStartAcks > 0) {
        --faults_.lostStartAcks;
        faults_.silentPolls = std::max(faults_.silentPolls, 1);  // the acknowledgement is lost
      }
      startRun(request[3]);
      break;
    case RequestKind::QueryContext:
      answer_ = contextReply();
      break;
    case RequestKind::WaitRun:
      // Only the phase changes: elapsedMs_ stays, so ContinueRun resumes the item where it was
      // held.
      if (phase_ == Phase::Running) {
        phase_ = Phase::Waiting;
      }
      break;
    case RequestKind::ContinueRun:
      if (phase_ == Phase::Waiting) {
        // A wait item is done when the operator continues; a held item goes on where it was.
        if (items_[static_cast<size_t>(current_)].kind == kKindWait) {
          enterItem(current_ + 1);
        } else {
          phase_ = Phase::Running;
        }
        // Moves past items without any duration right away, so that the state is right before more
        // clock time passes.
        advance(0);
      }
      break;
    case RequestKind::Unknown:
      break;
  }
  // Checked after the switch, so with noReply a request still has its effect. Requests other than
  // Connect and Poll end here too, as they set no reply.
  if (!reply || faults_.noReply) {
    return std::nullopt;
  }
  if (faults_.wrongHeader) {
    (*reply)[0] = static_cast<uint8_t>((*reply)[0] ^ 0x01);
  }
  if (kind == RequestKind::Poll && faults_.wrongType) {
    (*reply)[4] = static_cast<uint8_t>((*reply)[4] ^ 0x01);
  }
  return reply;
}

DeviceReport SimulatedDevice::pollReply() const {
  if (faults_.emptyReplies || !answer_) {
    return pollHeader(0, 0);
  }
  return *answer_;
}

void SimulatedDevice::loadInfoHead(const DeviceReport& r) {
  if (phase_ == Phase::Running || phase_ == Phase::Waiting) {
    return;  // busy: not while it runs
  }
  // Only the counts and name are replaced; items, indexes and therapies keep their old contents
  // until their own frames arrive.
  itemCount_ = r[3];
  indexCount_ = get16(r, 4);
  therapyCount_ = get16(r, 6);
  std::copy_n(r.begin() + 8, kInfoHeadNameSize, name_.begin());
  phase_ = Phase::Idle;
  storedRun_ = false;
}

void SimulatedDevice::loadControl(const DeviceReport& r) {
  if (phase_ == Phase::Running || phase_ == Phase::Waiting) {
    return;
  }
  size_t at = 4;
  const size_t end = 2 + size_t{r[1]};  // records from byte 4 to byte N + 1
  // Byte 3 is the list position of the frame's first record, so a long list can arrive in several
  // frames. A record that would run past the end is dropped, and those before it are kept.
  for (int i = r[3]; at < end && i < kDeviceItemCapacity; ++i) {
    const uint8_t kind = r[at];
    const auto length = static_cast<size_t>(recordLength(kind));
    if (length == 0 || at + length > end) {
      break;  // an unknown record: its length is unknown
    }
    DeviceItem& item = items_[static_cast<size_t>(i)];
    // Clears the fields of whatever was stored in this slot before, as a wait record sets only its
    // kind.
    item = DeviceItem{};
    item.kind = kind;
    if (kind == kKindProgram) {
      item.program = get16(r, at + 1);
      item.firstStep = get16(r, at + 3);
      item.stepCount = get16(r, at + 5);
      item.seconds = get16(r, at + 7);
    } else if (kind == kKindPause) {
      item.seconds = get16(r, at + 1);
    }
    at += length;
  }
}

void SimulatedDevice::loadIndexs(const DeviceReport& r) {
  if (phase_ == Phase::Running || phase_ == Phase::Waiting) {
    return;
  }
  // Byte 3 is the frame number, which fixes the position. The whole frame is copied whatever its
  // length byte says; indexCount_ later limits which entries are summed.
  const size_t from = size_t{r[3]} * kIndexesPerFrame;
  for (size_t k = 0; k < kIndexesPerFrame && from + k < kDeviceIndexCapacity; ++k) {
    indexes_[from + k] = r[4 + k];
  }
}

void SimulatedDevice::loadTherapies(const DeviceReport& r) {
  if (phase_ == Phase::Running || phase_ == Phase::Waiting) {
    return;
  }
  // The length byte covers two bytes besides the records; the division drops an incomplete last
  // record.
  const size_t count = (size_t{r[1]} - 2) / kTherapyRecordSize;
  const size_t from = size_t{r[3]} * kTherapiesPerFrame;
  for (size_t k = 0; k < count && from + k < kDeviceTherapyCapacity; ++k) {
    std::copy_n(r.begin() + 4 + k * kTherapyRecordSize, kTherapyRecordSize,
                therapies_[from + k].begin());
  }
}

ChecksumReply SimulatedDevice::checksums() const {
  ChecksumReply c;
  c.itemCount = static_cast<uint8_t>(itemCount_);
  c.indexCount = static_cast<uint16_t>(indexCount_);
  c.therapyCount = static_cast<uint16_t>(therapyCount_);
  // Sums are built in 32 bits and cut to their low 16 at the end, so they wrap at 65536.
  uint32_t control = 0;
  for (int i = 0; i < activeItems(); ++i) {
    const DeviceItem& item = items_[static_cast<size_t>(i)];
    control += item.kind;
    if (item.kind == kKindProgram) {
      control += uint32_t{item.program} + item.firstStep + item.stepCount + item.seconds;
    } else if (item.kind == kKindPause) {
      control += item.seconds;
    }
  }
  c.controlChecksum = static_cast<uint16_t>(control);
  uint32_t index = 0;
  for (int i = 0; i < std::min(indexCount_, kDeviceIndexCapacity); ++i) {
    index += indexes_[static_cast<size_t>(i)];
  }
  c.indexChecksum = static_cast<uint16_t>(index);
  // The first record's seconds and nine params bytes, once for every record.
  const TherapyRecord& first = therapies_[0];
  int32_t one = static_cast<int16_t>(first[0] | (first[1] << 8));
  for (size_t b = 2; b < 11; ++b) {
    one += first[b];
  }
  // With 600 seconds, params bytes adding up to 50 and three records, this gives 650 * 3 = 1950,
  // whatever the second and third records hold. The unsigned product wraps where a signed one
  // could overflow.
  c.therapyChecksum = therapyCount_ == 0
                          ? 0
                          : static_cast<uint16_t>(static_cast<uint32_t>(one) *
                                                  static_cast<uint32_t>(therapyCount_));
  return c;
}

DeviceReport SimulatedDevice::checksumReply() {
  ChecksumReply c = checksums();
  // comparisons_ counts the queries since the last accepted start, so a value of 2 spoils the
  // first two and the third matches. Only this copy is changed, not the stored data.
  if (comparisons_ < faults_.corruptControl) {
    c.controlChecksum ^= 0x0101;
  }
  if (comparisons_ < faults_.corruptIndex) {
    c.indexChecksum ^= 0x0101;
  }
  if (comparisons_ < faults_.corruptTherapy) {
    c.therapyChecksum ^= 0x0101;
  }
  ++comparisons_;
  DeviceReport r = pollHeader(0x10, kOpQueryChecksums);
  r[5] = c.itemCount;
  put16(r, 6, c.indexCount);
  put16(r, 8, c.therapyCount);
  put16(r, 10, c.controlChecksum);
  put16(r, 12, c.indexChecksum);
  put16(r, 14, c.therapyChecksum);
  return r;
}

void SimulatedDevice::startRun(uint8_t item) {
  // The item counts from 0, and one beyond the list is refused, which covers an empty list as
  // well.
  const bool can = phase_ != Phase::Running && phase_ != Phase::Waiting && item < activeItems();
  DeviceReport r = pollHeader(kStartAcknowledgement[1], kStartAcknowledgement[4]);
  std::copy(kStartAcknowledgement.begin(), kStartAcknowledgement.end(), r.begin());
  if (!can) {
    r[5] = 0x00;  // refused
    answer_ = r;
    return;
  }
  answer_ = r;
  // A refused start never gets here, so the run counter and the count of checksum queries change
  // only when a run begins.
  comparisons_ = 0;
  storedRun_ = false;
  ++counter_;
  start_ = item;
  // Begins the item from its start, also when a stopped run is started again from it.
  enterItem(item);
  advance(0);
}

// The busy case: a program of one 10-minute step and a wait, already under way.
void SimulatedDevice::runOwnList() {
  TherapyRecord step{};
  // 600 seconds is 0x0258, stored as 0x58 then 0x02, the order itemMs() reads.
  step[0] = 600 & 0xFF;
  step[1] = 600 >> 8;
  therapies_[0] = step;
  indexes_[0] = 0;
  items_[0] = DeviceItem{kKindProgram, 1, 0, 1, 600};
  items_[1] = DeviceItem{kKindWait, 0, 0, 0, 0};
  itemCount_ = 2;
  indexCount_ = 1;
  therapyCount_ = 1;
  constexpr std::string_view kName = "Protocol";
  std::copy(kName.begin(), kName.end(), name_.begin());
  start_ = 0;
  enterItem(0);
}

DeviceReport SimulatedDevice::baseStateReply() const {
  // Only a value that fits in a byte replaces the usual length, and only the length byte changes:
  // the fields below are filled in either way.
  const auto length = faults_.baseStateLength >= 0 && faults_.baseStateLength <= 0xFF
                          ? static_cast<uint8_t>(faults_.baseStateLength)
                          : kBaseStateLength;
  DeviceReport r = pollHeader(length, kOpQueryState);
  const DeviceVersion v = faults_.oldVersion ? DeviceVersion{0, 9, 9, 9} : config_.version;
  r[5] = state();
  r[6] = v[0];
  r[7] = v[1];
  r[8] = config_.frequencyCorrection;
  r[9] = config_.power;
  r[10] = storedRun_ ? 1 : 0;
  r[14] = v[2];
  r[15] = v[3];
  // The conversion to unsigned makes the shifts well defined for a negative counter as well; 300
  // is sent as 0x2C, 0x01, 0x00, 0x00.
  const auto counter = static_cast<uint32_t>(counter_);
  for (size_t b = 0; b < 4; ++b) {
    r[16 + b] = static_cast<uint8_t>(counter >> (8 * b));
  }
  return r;
}

DeviceReport SimulatedDevice::runStateReply() const {
  DeviceReport r = pollHeader(0x10, kRunStateType);
  r[5] = faults_.idleRunStates ? kStateIdle : state();
  r[7] = config_.power;
  // When no list is running or waiting, the item number and all four times stay 0.
  if (!faults_.idleRunStates && (phase_ == Phase::Running || phase_ == Phase::Waiting)) {
    int64_t whole = 0;
    // Counts from the item the run began with, not from the first. For items of 10, 20 and 30 s
    // started at the second, 5 s in, the times are 45 s left of 50 and 15 s left of 20 for the
    // item.
    for (int i = start_; i < activeItems(); ++i) {
      whole += itemMs(i);
    }
    const int64_t item = itemMs(current_);
    r[8] = static_cast<uint8_t>(current_ + 1);
    put16(r, 10, secondsUp(remainingMs()));
    put16(r, 12, secondsUp(whole));
    put16(r, 14, secondsUp(item - elapsedMs_));
    put16(r, 16, secondsUp(item));
  }
  return r;
}

DeviceReport SimulatedDevice::contextReply() const {
  const int count = activeItems();
  // The length reaches to byte N + 1: three items give 20, and the last word fills bytes 20 and
  // 21.
  DeviceReport r = pollHeader(static_cast<uint8_t>(14 + 2 * count), kContextType);
  // Reads 0 until a first item has been entered, as current_ starts at -1.
  r[6] = static_cast<uint8_t>(current_ + 1);
  r[7] = static_cast<uint8_t>(itemCount_);
  std::copy(name_.begin(), name_.end(), r.begin() + 8);
  for (int i = 0; i < count; ++i) {
    const DeviceItem& d = items_[static_cast<size_t>(i)];
    ControlItem c{d.kind, d.program, d.firstStep, d.stepCount, d.seconds};
    put16(r, 16 + 2 * static_cast<size_t>(i), encodeContextWord(c));
  }
  return r;
}

}  // namespace vamo
