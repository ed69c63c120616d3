#pragma once
// Treatments recorded by themselves from the run events: the acknowledged start opens one, for
// the current client, with the list as it was downloaded; the end the device tells, an abort, a
// restart or a later download closes it; waits, continues, restarts and lost contact are events
// within it. A treatment is never completed without the device saying so: until an end is seen
// it stands as "end not seen".
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversations/run_events.h"
#include "device/device_states.h"
#include "records/records.h"

namespace vamo {

class TreatmentRecorder final : public RunObserver {
 public:
  using Clock = std::function<std::string()>;
  // The name a program shows in the control list (as the operator sees it at the start).
  using ProgramName = std::function<std::u16string(int32_t number)>;

  // store may be null (no database could be opened): treatments are then kept in memory until
  // one is given. programCount tells the self test's list (a program number above the library's).
  TreatmentRecorder(RecordStore* store, int32_t programCount, ProgramName programName,
                    Clock clock = recordTimeNow);

  void runEvent(const RunEvent& event) override;

  // The client the next acknowledged start is recorded for; none: no one.
  void setCurrentClient(std::optional<int64_t> client) { currentClient_ = client; }
  std::optional<int64_t> currentClient() const { return currentClient_; }
  // The device's version, when a conversation has read it, for the treatments started after.
  void setDeviceVersion(std::string version) { deviceVersion_ = std::move(version); }
  // Or read it at each start from the values the base-state replies write (all zero: not known).
  // The values are written on the conversation's thread, which is the one that calls runEvent.
  void watchDeviceVersion(const DeviceVersion* version) { watchedVersion_ = version; }

  // Takes the newest stored treatment as the one going on when no end of it was seen (another
  // program, or an earlier run of this one, started it) and it may still run (it holds a wait, or
  // its start and total are not yet past): a later end of the same list closes it, a later
  // download interrupts it.
  void adoptUnendedTreatment();

  // A store that came back (or a first one): what is kept in memory is written.
  void setStore(RecordStore* store);
  // Writes what could not be written yet; true when nothing is left in memory.
  bool flush();
  // True once after the first write that failed: the caller says it then, and never again.
  bool takeFailure();
  size_t unwritten() const { return unwritten_.size() + (openDirty_ ? 1 : 0); }

  // The treatment going on (no end seen yet), if any.
  const std::optional<Treatment>& open() const { return open_; }

 private:
  void close(TreatmentOutcome outcome);
  void saveOpen();
  bool sameRun(const ControlList& list) const;
  bool write(Treatment& t);

  RecordStore* store_;
  int32_t programCount_;
  ProgramName programName_;
  Clock clock_;
  std::optional<int64_t> currentClient_;
  std::string deviceVersion_;
  const DeviceVersion* watchedVersion_ = nullptr;
  std::optional<Treatment> open_;
  bool openDirty_ = false;
  bool restartPending_ = false;
  std::optional<int64_t> restartClient_;
  std::vector<Treatment> unwritten_;  // ended treatments not written yet
  bool failed_ = false;
  bool failureTaken_ = false;
};

}  // namespace vamo
