/*
 * Turns the events of a run into stored treatments, with at most one treatment open at a time.
 * runEvent opens it at RunStarted, adds events while the list still matches, and ends it through
 * close. What can't be saved stays in memory: the open treatment is marked by openDirty_, ended
 * ones wait in unwritten_, and flush tries both again. The chosen client lasts for one run, except
 * that a restart carries the client over to the next list.
 */
#include "records/treatment_recorder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace vamo {

namespace {

// The programs of a list in order: what a list read back from the device tells for certain
// (its pauses' times may be another list's).
std::vector<int32_t> programsOf(const ControlList& list) {
  std::vector<int32_t> out;
  const int count = std::clamp(list.count, 0, kMaxControlItems);
  for (int i = 0; i < count; ++i) {
    const ControlItem& item = list.items[static_cast<size_t>(i)];
    if (item.kind == kKindProgram) {
      out.push_back(item.program);
    }
  }
  return out;
}

// A local time as the records write it, in seconds; nullopt when it is none.
std::optional<std::time_t> secondsOf(const std::string& time) {
  std::tm t{};
  if (std::sscanf(time.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
    return std::nullopt;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // Lets mktime work out whether summer time applied at that local time.
  t.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&t);
  return seconds == static_cast<std::time_t>(-1) ? std::nullopt : std::optional(seconds);
}

// Whether a run started then may still be going now: one with a wait may last any time, one
// without ends with its total.
bool mayStillRun(const Treatment& t, const std::string& now) {
  const bool waits = std::any_of(t.items.begin(), t.items.end(),
                                 [](const TreatmentItem& item) { return item.kind == 'W'; });
  if (waits) {
    return true;
  }
  const std::optional<std::time_t> started = secondsOf(t.started);
  const std::optional<std::time_t> at = secondsOf(now);
  return !started || !at || *started + t.totalSeconds >= *at;
}

}  // namespace

TreatmentRecorder::TreatmentRecorder(RecordStore* store, int32_t programCount,
                                     ProgramName programName, Clock clock)
    : store_(store),
      programCount_(programCount),
      programName_(std::move(programName)),
      clock_(std::move(clock)) {}

void TreatmentRecorder::setStore(RecordStore* store) {
  store_ = store;
  flush();
}

// Picks up a run that an earlier process left open, so that later events continue its row instead
// of being dropped. A treatment already open here has precedence.
void TreatmentRecorder::adoptUnendedTreatment() {
  if (store_ == nullptr || open_) {
    return;
  }
  std::optional<Treatment> newest = store_->newestTreatment();
  if (newest && newest->outcome == TreatmentOutcome::EndNotSeen && mayStillRun(*newest, clock_())) {
    open_ = std::move(newest);
  }
}

// Having no store counts as a failure as well. failed_ stays set after a later success, so
// takeFailure still reports it, but only once.
bool TreatmentRecorder::write(Treatment& t) {
  if (store_ != nullptr && store_->saveTreatment(t)) {
    return true;
  }
  failed_ = true;
  return false;
}

bool TreatmentRecorder::flush() {
  if (open_ && openDirty_) {
    openDirty_ = !write(*open_);
  }
  std::erase_if(unwritten_, [&](Treatment& t) { return write(t); });
  return unwritten() == 0;
}

bool TreatmentRecorder::takeFailure() {
  if (!failed_ || failureTaken_) {
    return false;
  }
  failureTaken_ = true;
  return true;
}

void TreatmentRecorder::saveOpen() {
  openDirty_ = !write(*open_);
}

// Compares only the program numbers in order: items P 5, T 30, P 7 match a list with programs 5
// and 7 whatever its pauses. It is false with nothing open, which is what lets callers use open_
// after it.
bool TreatmentRecorder::sameRun(const ControlList& list) const {
  if (!open_) {
    return false;
  }
  std::vector<int32_t> programs;
  for (const TreatmentItem& item : open_->items) {
    if (item.kind == 'P') {
      programs.push_back(item.value);
    }
  }
  return programs == programsOf(list);
}

// Needs an open treatment. open_ is emptied before the write, so a failed save can't hold up the
// next run; the treatment moves to unwritten_ instead.
void TreatmentRecorder::close(TreatmentOutcome outcome) {
  Treatment t = std::move(*open_);
  open_.reset();
  openDirty_ = false;
  t.outcome = outcome;
  t.ended = clock_();
  // So that the next list is never recorded for the wrong person.
  if (t.client && currentClient_ == t.client) {
    currentClient_.reset();
  }
  if (!write(t)) {
    unwritten_.push_back(std::move(t));
  }
}

void TreatmentRecorder::runEvent(const RunEvent& event) {
  if (unwritten() > 0) {
    flush();
  }
  switch (event.kind) {
    case RunEventKind::RunStarted: {
      // Read before close() below, which may reset currentClient_; the new run would otherwise
      // lose its client.
      std::optional<int64_t> client = currentClient_;
      if (restartPending_) {
        client = restartClient_;
        restartPending_ = false;
      }
      if (open_) {
        close(TreatmentOutcome::Interrupted);
      }
      Treatment t;
      t.started = clock_();
      t.startItem = event.value;
      t.deviceVersion = deviceVersion_;
      // A version read from the watched device takes precedence over deviceVersion_, unless it
      // still has its default value.
      if (watchedVersion_ != nullptr && *watchedVersion_ != DeviceVersion{}) {
        const DeviceVersion& v = *watchedVersion_;
        t.deviceVersion = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                          std::to_string(v[2]) + "." + std::to_string(v[3]);
      }
      if (isSelfTestList(event.list, programCount_)) {
        t.kind = TreatmentKind::SelfTest;  // never a client's
      } else {
        t.client = client;
      }
      const int count = std::clamp(event.list.count, 0, kMaxControlItems);
      for (int i = 0; i < count; ++i) {
        const ControlItem& item = event.list.items[static_cast<size_t>(i)];
        TreatmentItem out;
        if (item.kind == kKindProgram) {
          out = {'P', item.program,
                 t.kind == TreatmentKind::SelfTest || !programName_ ? std::u16string()
                                                                    : programName_(item.program),
                 item.seconds};
        } else if (item.kind == kKindPause) {
          out = {'T', item.seconds, {}, item.seconds};
        } else if (item.kind == kKindWait) {
          // A wait adds nothing to totalSeconds, which is why mayStillRun looks for waits before
          // it trusts the total.
          out = {'W', 0, {}, 0};
        } else {
          continue;
        }
        t.totalSeconds += out.seconds;
        t.items.push_back(std::move(out));
      }
      open_ = std::move(t);
      // This first save gives the treatment its id, so later saves update the same row.
      saveOpen();
      break;
    }
    case RunEventKind::DownloadLoaded:
      // The device holds another list: the run that went on is gone.
      if (open_) {
        close(TreatmentOutcome::Interrupted);
      }
      break;
    case RunEventKind::OperatorAborted:
      // The event's list is the one being downloaded; the process aborted is the one going on.
      if (open_) {
        close(TreatmentOutcome::Aborted);
      }
      break;
    case RunEventKind::RunEnded:
      if (sameRun(event.list)) {
        close(TreatmentOutcome::Completed);
      }
      break;
    // The old treatment stays open until the next RunStarted closes it as Interrupted. If it
    // belongs to client 7 and client 9 is chosen meanwhile, the restarted run still goes to 7, and
    // 9 stays chosen for the one after.
    case RunEventKind::Restart:
      if (sameRun(event.list)) {
        open_->events.push_back({clock_(), event.kind, event.value});
        saveOpen();
        // The restarted list is the same person's, whoever is chosen by then.
        restartPending_ = true;
        restartClient_ = open_->client;
      }
      break;
    case RunEventKind::Waiting:
    case RunEventKind::Continued:
    case RunEventKind::ContactLost:
      if (sameRun(event.list)) {
        open_->events.push_back({clock_(), event.kind, event.value});
        saveOpen();
      }
      break;
    // The restarted list never arrived, so its client must not pass to some later run. The open
    // treatment is left as it is.
    case RunEventKind::DownloadRefused:
    case RunEventKind::DownloadFailed:
    case RunEventKind::DownloadBrokenOff:
      restartPending_ = false;
      break;
    case RunEventKind::DownloadStarted:
    case RunEventKind::SelfTest:
      break;
  }
}

}  // namespace vamo
