#pragma once
// A model of the device's firmware: it keeps what was loaded, counts and checksums it the way
// the device does, runs the list item by item on an injected clock, and can be told to fail.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "device/device_report.h"
#include "device/device_states.h"
#include "device/frames.h"

namespace vamo {

inline constexpr int kDeviceItemCapacity = static_cast<int>(kMaxContextItems);
inline constexpr int kDeviceIndexCapacity = 1024;
inline constexpr int kDeviceTherapyCapacity = 256;
inline constexpr size_t kShortReplySize = 8;  // the payload bytes of a short reply

// Milliseconds from any fixed start; tests step it by hand.
using DeviceClock = std::function<int64_t()>;
// Real time since the clock was made, for the demo and vamo-cli simulate.
DeviceClock steadyDeviceClock();

struct SimulatedDeviceConfig {
  DeviceVersion version{1, 0, 0, 0};
  uint8_t frequencyCorrection = 0;
  uint8_t power = 122;
  int32_t counter = 0;
  int speed = 1;  // device seconds per clock second
};

// Each can be switched on or off between requests.
struct DeviceFaults {
  bool noDevice = false;      // there is nothing to open
  int unplugAfter = -1;       // pulled out after this many requests; -1 never
  bool noReply = false;       // Connect and Poll go unanswered: reads time out
  bool emptyReplies = false;  // every poll reply has length 0
  bool wrongHeader = false;   // replies begin with a wrong byte
  bool wrongType = false;     // poll replies carry a wrong type byte (byte 4)
  int corruptControl = 0;     // checksum queries for which this section comes out different
  int corruptIndex = 0;
  int corruptTherapy = 0;
  bool oldVersion = false;  // reports 0.9.9.9
  bool busy = false;        // the next Connect finds it running a list of its own

  // Counted: each applies to the next N requests of its kind, then the device behaves again.
  int emptyPolls = 0;            // polls answered with length 0
  int silentPolls = 0;           // polls left unanswered: reads time out
  int shortPolls = 0;            // polls answered with a report of kShortReplySize bytes
  int baseStateLength = -1;      // 0 to 255: the length byte of the base-state replies; -1 28
  int unacknowledgedStarts = 0;  // StartRun neither starts nor acknowledges
  int ignoredAborts = 0;         // AbortProcess leaves the process running
  int lostStartAcks = 0;         // StartRun starts the run, and the poll after it goes unanswered
  bool idleRunStates = false;    // run-state replies say idle whatever the base state says
  bool heldElsewhere = false;    // another program holds the device: it can't be opened
};

// One control record as the device stored it.
struct DeviceItem {
  uint8_t kind = 0;
  uint16_t program = 0;
  uint16_t firstStep = 0;
  uint16_t stepCount = 0;
  uint16_t seconds = 0;
};

class SimulatedDevice {
 public:
  SimulatedDevice(SimulatedDeviceConfig config, DeviceClock clock);

  // One request (64 bytes); the reply when it is answered at once (Connect and Poll).
  std::optional<DeviceReport> handle(const DeviceReport& request);
  // The payload bytes of the last reply handle() gave: 64, or fewer for a short report (whose
  // other bytes are zero).
  size_t replySize() const { return replySize_; }

  DeviceFaults& faults() { return faults_; }

  // What the device does on its own, without a request (vamo-demo plays it through a menu).
  // Its own stop button: a running or waiting list stops where it is and is kept, so that it
  // can be restarted from its current item, as after AbortProcess.
  void stopList();
  // The cable pulled out (nothing answers, the list goes on running) and plugged in again.
  void setCablePlugged(bool plugged);
  bool cablePlugged() const { return faults_.unplugAfter < 0 || requests_ < faults_.unplugAfter; }
  // Switched off, the device stops its list as its stop button does and is gone until it is
  // switched on again.
  void setSwitchedOn(bool on);
  bool switchedOn() const { return !faults_.noDevice; }
  // False while there is no device, or after it was pulled out.
  bool present() const {
    return !faults_.noDevice && !(faults_.unplugAfter >= 0 && requests_ >= faults_.unplugAfter);
  }

  uint8_t state() const;
  int currentItem() const { return current_ + 1; }  // from 1
  bool storedRun() const { return storedRun_; }
  int requestCount() const { return requests_; }
  int itemCount() const { return itemCount_; }
  uint8_t downloadMode() const { return name_[0]; }
  const DeviceItem& item(int i) const { return items_[static_cast<size_t>(i)]; }
  ChecksumReply checksums() const;  // as the device computes them, without faults

 private:
  enum class Phase { Idle, Finished, Running, Waiting };

  void catchUp();
  void advance(int64_t ms);
  void enterItem(int i);
  int64_t itemMs(int i) const;
  int64_t remainingMs() const;
  int activeItems() const;

  void loadInfoHead(const DeviceReport& r);
  void loadControl(const DeviceReport& r);
  void loadIndexs(const DeviceReport& r);
  void loadTherapies(const DeviceReport& r);
  void startRun(uint8_t item);
  void runOwnList();

  DeviceReport pollReply() const;
  DeviceReport baseStateReply() const;
  DeviceReport runStateReply() const;
  DeviceReport checksumReply();
  DeviceReport contextReply() const;

  SimulatedDeviceConfig config_;
  DeviceClock clock_;
  DeviceFaults faults_;
  int64_t lastClock_ = 0;
  int requests_ = 0;
  size_t replySize_ = kReportSize;
  int comparisons_ = 0;

  // What was loaded.
  int itemCount_ = 0;
  int indexCount_ = 0;
  int therapyCount_ = 0;
  std::array<uint8_t, kInfoHeadNameSize> name_{};
  std::array<DeviceItem, kDeviceItemCapacity> items_{};
  std::array<uint8_t, kDeviceIndexCapacity> indexes_{};
  std::array<TherapyRecord, kDeviceTherapyCapacity> therapies_{};

  // The run.
  Phase phase_ = Phase::Idle;
  int start_ = 0;
  int current_ = -1;
  int64_t elapsedMs_ = 0;  // in the current item
  bool storedRun_ = false;
  int32_t counter_ = 0;

  std::optional<DeviceReport> answer_;  // what the next Poll returns
};

}  // namespace vamo
