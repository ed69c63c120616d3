// The status dialog's conversation with a device that answers from the fuzzer's bytes, and an
// operator whose clicks come from them too: up to four openings of the dialog in a row, sharing
// the monitor state, the control list and the device link as the application does, with the
// restart's download run for real (download_rig.cpp, with its own rules). Every rule the
// conversation keeps is checked on every request and after every call; a broken one aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/u16.h"
#include "conversations/conversation_driver.h"
#include "conversations/sound_player.h"
#include "conversations/status_conversation.h"
#include "conversations/version_check.h"
#include "device/device_link.h"
#include "download_rig.h"
#include "fuzz_library.h"
#include "scripted_device.h"

namespace vamo::fuzz {
namespace {

constexpr int kMaxActions = 20000;
constexpr int kSilentTicks = 40;  // the monitor polls a silent device for ever: watch a while
constexpr int kMaxOpenings = 4;

// The list as a whole, compared after every call: one comparison of its bytes rather than one
// of each field of each of its 20 items.
static_assert(std::has_unique_object_representations_v<ControlList>);
bool sameList(const ControlList& a, const ControlList& b) {
  return std::memcmp(&a, &b, sizeof(ControlList)) == 0;
}

const char* stepName(StatusStep s) {
  static constexpr const char* kNames[] = {"None",       "GetBaseState", "CheckBaseState",
                                           "GetContext", "GetRunState",  "CheckRunState",
                                           "Close"};
  return kNames[static_cast<size_t>(s)];
}

// The dialog's texts: the built-in ones, with WRCButton's captions and hints numbered so that
// the caption shows the mode. They do not depend on the input: built once.
const LanguageTexts& statusTexts() {
  static const LanguageTexts texts = [] {
    LanguageTexts t;
    for (int k = 42; k <= 47; ++k) {
      t.dialogTexts[static_cast<size_t>(k)] = fromAscii(std::to_string(k));
    }
    return t;
  }();
  return texts;
}

// What lasts from one opening of the dialog to the next, as in the application.
struct World {
  explicit World(Input& in, bool plugged) : device(in, plugged), link(device, kDefaultProductId) {}
  ScriptedDevice device;
  DeviceLink link;
  // On the heap at its exact size, so that a write past its items meets the sanitizer.
  std::unique_ptr<ControlList> list = std::make_unique<ControlList>();
  ProcessValues values;
  const LanguageTexts& texts = statusTexts();
  bool storedRun = false;  // what the idle base states handed over said, as the dialog keeps it
};

class StatusRig final {
 public:
  StatusRig(Input& in, World& world)
      : in_(in),
        w_(world),
        list_(*world.list),
        conversation_(world.link, list_, world.texts, world.values,
                      [this](const Update& u) { show(u); }) {
    w_.device.onWrite = [this](const WireReport& wire) { written(wire); };
    w_.device.onRead = [this](const DeviceReport& r, bool fresh) { handed(r, fresh); };
    conversation_.setRunObserver(&ends_);
    baseline_ = list_;
  }
  ~StatusRig() {
    w_.device.onWrite = nullptr;
    w_.device.onRead = nullptr;
  }
  StatusRig(const StatusRig&) = delete;
  StatusRig& operator=(const StatusRig&) = delete;

  void run();

  // The run's moments the conversation tells: the ends of runs counted.
  void runEvent(const RunEvent& event) {
    if (event.kind == RunEventKind::RunEnded) {
      ++runEnds_;
      CONVERSATION_CHECK(runEnds_ <= 1,
                         "between two run-state replies that say running or waiting, and from "
                         "the opening to the first of them, at most one run end");
    }
  }

  // Each update the conversation hands over, checked.
  void show(const Update& u) {
    switch (u.kind) {
      case UpdateKind::ClearList:
        lines_ = 0;
        break;
      case UpdateKind::AddLine:
        // A line for each of at most 20 items, or the idle display and the restart offer (7).
        CONVERSATION_CHECK(++lines_ <= kMaxControlItems, "ListBox1 holds at most 20 lines");
        break;
      case UpdateKind::ClearBox:
      case UpdateKind::SetBoxLine:
        CONVERSATION_CHECK(u.number >= 2 && u.number <= 6, "the one-line boxes are 2 to 6");
        break;
      case UpdateKind::PowerPosition:
        CONVERSATION_CHECK(u.value >= 0 && u.value <= 100,
                           "PowerProgressBar stays within 0 to 100");
        break;
      case UpdateKind::ProgressPosition:
        CONVERSATION_CHECK(u.value >= 0 && u.value <= 100, "ProgProgressBar stays within 0 to 100");
        break;
      case UpdateKind::WRCText:
        caption_ = u.text;
        break;
      case UpdateKind::CloseDialog:
        ++closeDialogs_;
        CONVERSATION_CHECK(closeDialogs_ == 1, "the dialog is asked to close once");
        break;
      case UpdateKind::AskVersion:
        CONVERSATION_CHECK(
            versionDue_ && !VersionSufficient(u.device) && u.required == requiredVersion,
            "the version dialog only for a device that is too old");
        versionDue_ = false;
        trace("  version dialog\n");
        break;
      case UpdateKind::AskDownload:
        askDownload();
        break;
      case UpdateKind::Sound:
        CONVERSATION_CHECK(u.sound == kSoundUp || u.sound == kSoundDown || u.sound == kSoundBom,
                           "the dialog plays up.wav, down.wav and bom.wav");
        sounds_ += u.sound.substr(0, u.sound.find('.')) + " ";
        break;
      case UpdateKind::SelectLine:
      case UpdateKind::WRCEnabled:
        break;
      default:
        CONVERSATION_CHECK(false, "the status hands over only the updates of its dialog");
    }
  }
  void askDownload();
  // The restart's download, run for real above the dialog, then its end handed back (or the
  // application quits meanwhile).
  void runRestart();
  // A click or a tick while a question waits: nothing is sent and the question stays.
  template <typename F>
  void underTheQuestion(F f) {
    const Question waiting = conversation_.question();
    const int writes = w_.device.writes();
    trace("click or tick under the question\n");
    call(f);
    CONVERSATION_CHECK(w_.device.writes() == writes && conversation_.question() == waiting &&
                           !conversation_.closeRequested(),
                       "while a question waits, clicks and ticks are dropped");
  }

 private:
  // One call into the conversation through the driver: a tick when it is due (one while the
  // timer is off goes to the conversation itself), else f, then what it left behind checked.
  // One function for every call, so that its checks are one set of edges for the fuzzer to
  // count rather than one for each kind of call.
  void call(const std::function<void()>& f, bool tick = false);
  void written(const WireReport& wire);
  void handed(const DeviceReport& r, bool fresh);
  void checkRunState(bool polled, int runEndsTold);
  void checkContext(const ControlList& before);

  Input& in_;
  World& w_;
  ControlList& list_;
  StatusConversation conversation_;
  // The dialog's time: the driver arms the timer as the windows do, and moves the clock to each
  // tick's due time.
  int64_t nowMs_ = 0;
  SteppedClock clock_{nowMs_};
  ConversationDriver driver_{conversation_, clock_};

  RequestKind lastWrite_ = RequestKind::Unknown;
  RequestKind lastCommand_ = RequestKind::Unknown;
  bool inWRCClick_ = false;
  bool formClosed_ = false;
  int closeDialogs_ = 0;
  int lines_ = 0;          // in ListBox1
  int empties_ = 0;        // empty run-state replies and ones that did not come, since a valid one
  int lastRunState_ = -1;  // the last running or waiting state of a valid run-state reply
  // Since the opening or since the last end: a valid run-state reply said running or waiting.
  bool runSeen_ = false;
  // An ended run-state reply was sounded since the last running or waiting one (or the opening).
  bool endSounded_ = false;
  // Ended run-state replies since the last running or waiting one and the last idle base state.
  int endsInARow_ = 0;
  int runEnds_ = 0;  // run ends told since the last running or waiting run-state reply
  // A member rather than a base, so that the rig itself has no virtual functions to check at
  // every use.
  struct Ends final : RunObserver {
    explicit Ends(StatusRig& r) : rig(r) {}
    void runEvent(const RunEvent& event) override { rig.runEvent(event); }
    StatusRig& rig;
  } ends_{*this};
  BaseNotice noticeBefore_ = BaseNotice::bnNone;  // as the call under way found it
  bool versionDue_ = false;
  std::u16string caption_;
  // What the call under way did: the reply handed over to the Poll it sent (if one was) and
  // whether it came or is an older one handed back, the command that Poll fetched the answer
  // of, the sounds played.
  bool polled_ = false;
  bool fresh_ = false;
  RequestKind polledFor_ = RequestKind::Unknown;
  std::optional<DeviceReport> reply_;
  std::string sounds_;
  // The list as the status dialog last saw it: kept equal to the list between calls, so that a
  // call copies it only when it changed.
  ControlList baseline_;
};

void StatusRig::run() {
  trace("status: %d items, stored run %d, last power %d\n", list_.count, w_.storedRun ? 1 : 0,
        w_.values.monitor.lastPower);
  call([this] { conversation_.FormActivate(); });
  for (int n = 0; n < kMaxActions && !conversation_.closed() && !in_.empty(); ++n) {
    if (conversation_.question() != Question::None) {
      switch (in_.byte() % 8) {
        case 3:  // the application quits while the question waits
          trace("close box under the question\n");
          call([this] { conversation_.FormClose(); });
          break;
        case 4:
          underTheQuestion([this] { conversation_.WRCButtonClick(); });
          break;
        case 5:
          underTheQuestion([this] { conversation_.CloseButtonClick(); });
          break;
        case 6:
          underTheQuestion([this] { conversation_.tick(); });
          break;
        default: {
          const Question q = conversation_.question();
          trace("  dismissed\n");
          call([this, q] { conversation_.answer(q); });
          CONVERSATION_CHECK(
              conversation_.step() == StatusStep::Close && conversation_.timerEnabled(),
              "the version dialog's close is followed by Timer1Close");
        }
      }
      continue;
    }
    switch (in_.byte() % 16) {
      case 11: {
        const bool enabled = conversation_.wrcEnabled();
        const int writes = w_.device.writes();
        const ConversationTimer<StatusStep> before = conversation_.timer();
        const ButtonMode mode = conversation_.monitor().buttonMode;
        trace("WRCButton%s\n", enabled ? "" : " (disabled)");
        call([this] {
          inWRCClick_ = true;
          conversation_.WRCButtonClick();
          inWRCClick_ = false;
        });
        if (conversation_.question() == Question::Download) {
          runRestart();
        }
        const ConversationTimer<StatusStep>& after = conversation_.timer();
        if (!enabled) {
          CONVERSATION_CHECK(w_.device.writes() == writes && after.step() == before.step() &&
                                 after.enabled() == before.enabled(),
                             "a click on a disabled WRCButton does nothing");
        } else if (!conversation_.closed() && !conversation_.closeRequested() && after.enabled()) {
          CONVERSATION_CHECK(after.intervalMs() == kStatusIntervalMs,
                             "after WRCButton the interval is 200 ms");
          const bool sent = w_.device.writes() > writes;
          switch (mode) {
            case ButtonMode::bmWait:
            case ButtonMode::bmContinue:
              CONVERSATION_CHECK(
                  after.step() == (sent ? StatusStep::GetRunState : StatusStep::GetBaseState),
                  "a run control sent goes on with the run state, else with the "
                  "base state");
              CONVERSATION_CHECK(sounds_ == (mode == ButtonMode::bmContinue ? "up " : ""),
                                 "continuing plays up.wav");
              break;
            case ButtonMode::bmRestart:
              CONVERSATION_CHECK(after.step() == StatusStep::GetBaseState,
                                 "after the restart's download the base state is read again");
              break;
            case ButtonMode::bmNone:
              CONVERSATION_CHECK(after.step() == before.step() && !sent,
                                 "WRCButton in bmNone leaves the step that was due");
              break;
          }
        }
        break;
      }
      case 12:
        trace("Close\n");
        call([this] { conversation_.CloseButtonClick(); });
        break;
      case 13:
        trace("close box\n");
        call([this] { conversation_.FormClose(); });
        break;
      default: {
        const bool due = conversation_.timerEnabled();
        const int writes = w_.device.writes();
        trace("tick %s%s\n", stepName(conversation_.step()), due ? "" : " (timer off)");
        call([this] { conversation_.tick(); }, true);
        CONVERSATION_CHECK(due || w_.device.writes() == writes,
                           "a tick while the timer is disabled sends nothing");
      }
    }
  }
  for (int t = 0; t < kSilentTicks && !conversation_.closed(); ++t) {
    if (conversation_.question() != Question::None) {
      const Question q = conversation_.question();
      call([this, q] { conversation_.answer(q); });  // the operator dismisses it
    } else if (conversation_.timerEnabled()) {
      trace("silent tick %s\n", stepName(conversation_.step()));
      call([this] { conversation_.tick(); }, true);
    } else {
      break;
    }
  }
  if (!conversation_.closed()) {
    call([this] { conversation_.FormClose(); });
  }
  const int writes = w_.device.writes();
  call([this] { conversation_.tick(); }, true);
  call([this] { conversation_.WRCButtonClick(); });
  call([this] { conversation_.CloseButtonClick(); });
  CONVERSATION_CHECK(w_.device.writes() == writes, "a closed dialog sends nothing");
  CONVERSATION_CHECK(!w_.link.linkOpen(), "FormClose closes the device link");
}

void StatusRig::call(const std::function<void()>& f, bool tick) {
  const ConversationTimer<StatusStep> before = conversation_.timer();
  const bool due = tick && conversation_.timerEnabled();
  const uint8_t mode = w_.values.download.downloadMode;
  polled_ = false;
  polledFor_ = RequestKind::Unknown;
  reply_.reset();
  fresh_ = false;
  sounds_.clear();
  noticeBefore_ = w_.values.monitor.baseNotice;
  const int runEndsBefore = runEnds_;
  const ConversationTimerData timerBefore = timerDataOf(conversation_);
  const int64_t dueBefore = driver_.dueMs();
  if (due) {
    driver_.tickWhenDue();
  } else if (tick) {
    f();
  } else {
    driver_.call(f);
  }
  if (!conversation_.closed() && conversation_.timerEnabled()) {
    const bool changed = due || timerDataOf(conversation_) != timerBefore;
    CONVERSATION_CHECK(changed ? driver_.dueMs() == nowMs_ + conversation_.timerIntervalMs()
                               : driver_.dueMs() == dueBefore,
                       "an interval counts from the call that set it (an answer too), and a "
                       "call that changes nothing leaves the due step where it was");
  }
  const ConversationTimer<StatusStep>& after = conversation_.timer();
  const MonitorState& m = conversation_.monitor();

  CONVERSATION_CHECK(list_.count >= 0 && list_.count <= kMaxControlItems,
                     "the context read-back never fills more than 20 items");
  if (due && before.step() == StatusStep::GetContext) {
    checkContext(baseline_);
    baseline_ = list_;
  } else {
    CONVERSATION_CHECK(sameList(list_, baseline_),
                       "only the context step changes the control list");
  }
  CONVERSATION_CHECK(
      after.intervalMs() == kStatusIntervalMs || after.intervalMs() == kStatusRetryMs ||
          after.intervalMs() == kRunStatePauseMs || after.intervalMs() == before.intervalMs(),
      "the interval is 200, 700 or 1000 ms, or stays as it was");
  CONVERSATION_CHECK(w_.values.download.downloadMode == mode,
                     "the status dialog leaves downloadMode as it was");
  CONVERSATION_CHECK(!versionDue_, "a device that is too old gets the version dialog");
  const std::u16string_view expected = m.buttonMode == ButtonMode::bmContinue  ? u"44"
                                       : m.buttonMode == ButtonMode::bmRestart ? u"46"
                                                                               : u"42";
  CONVERSATION_CHECK(caption_.empty() || caption_ == expected,
                     "WRCButton's caption belongs to its mode");
  CONVERSATION_CHECK(conversation_.question() == Question::None || !conversation_.timerEnabled(),
                     "while a question waits, the timer is off");
  if (due && before.step() == StatusStep::CheckRunState) {
    checkRunState(polled_, runEnds_ - runEndsBefore);
  } else {
    CONVERSATION_CHECK(runEnds_ == runEndsBefore, "only a run-state reply ends a run");
  }
  if (due && before.step() == StatusStep::CheckBaseState && polled_ && reply_ && !fresh_ &&
      !conversation_.closeRequested()) {
    CONVERSATION_CHECK(m.baseNotice == BaseNotice::bnBadReply &&
                           after.step() == StatusStep::GetBaseState &&
                           after.intervalMs() == kStatusRetryMs && after.enabled(),
                       "a base state that did not come from a device that opened shows the "
                       "notice of no reply and is asked for again in a second");
  }
  if (conversation_.closeRequested() && !conversation_.closed()) {
    conversation_.FormClose();
  }
  if (conversation_.closed()) {
    formClosed_ = true;
    CONVERSATION_CHECK(!w_.link.linkOpen(), "FormClose closes the device link");
  }
}

// The reply of a CheckRunState step decides its next step (and the sounds).
void StatusRig::checkRunState(bool polled, int runEndsTold) {
  const ConversationTimer<StatusStep>& t = conversation_.timer();
  if (conversation_.closeRequested() || conversation_.closed()) return;
  CONVERSATION_CHECK(t.enabled(), "the run-state cycle goes on after every reply");
  if (!polled || !reply_) {
    CONVERSATION_CHECK(t.step() == StatusStep::GetBaseState && sounds_ == "bom ",
                       "a poll that found no device is lost contact");
    return;
  }
  const DeviceReport& r = *reply_;
  // The report handed back when none came is an old one, never judged: it counts as empty.
  if (fresh_ && r[0] != kPollReplyByte) {
    CONVERSATION_CHECK(t.step() == StatusStep::GetRunState && sounds_.empty(),
                       "a run-state reply with a wrong first byte is asked for again");
    return;
  }
  if (!fresh_ || r[1] == 0) {
    ++empties_;
    if (empties_ >= 3) {
      CONVERSATION_CHECK(t.step() == StatusStep::GetBaseState && sounds_ == "bom ",
                         "the third empty or missing run-state reply since the last valid one, "
                         "and every further one, returns to the base state");
    } else {
      CONVERSATION_CHECK(t.step() == StatusStep::GetRunState && sounds_.empty(),
                         "the first and second empty or missing run-state replies are tolerated");
    }
    return;
  }
  if (r[4] != kRunStateType) {
    CONVERSATION_CHECK(t.step() == StatusStep::GetRunState && sounds_.empty(),
                       "a run-state reply of the wrong type is asked for again");
    return;
  }
  empties_ = 0;
  const MonitorState& m = conversation_.monitor();
  if (runsNothing(r[5])) {
    // Sounded as the end of a run the first time since the device was seen running or waiting
    // (or since the opening); silent while it keeps saying so.
    const bool sounded = runSeen_ || !endSounded_;
    CONVERSATION_CHECK(t.step() == StatusStep::GetBaseState &&
                           sounds_ == (sounded ? "down bom " : "") &&
                           m.buttonMode == ButtonMode::bmNone && !conversation_.wrcEnabled(),
                       "an ended run turns the button off and returns to the base state, "
                       "sounded once until the device runs or waits again");
    CONVERSATION_CHECK(runEndsTold == (runSeen_ ? 1 : 0),
                       "only an end after a running or waiting reply is the end of a run");
    ++endsInARow_;
    const bool notice =
        endsInARow_ == kContradictingEnds && noticeBefore_ != BaseNotice::bnBadReply;
    CONVERSATION_CHECK(notice ? m.baseNotice == BaseNotice::bnBadReply && lines_ == 1
                              : m.baseNotice == noticeBefore_,
                       "the third ended reply in a row of a device whose base state says it runs "
                       "shows the notice of a reply of the wrong form, once");
    runSeen_ = false;
    endSounded_ = true;
    return;
  }
  CONVERSATION_CHECK(runEndsTold == 0, "a running or waiting device has not ended");
  runSeen_ = true;
  endSounded_ = false;
  endsInARow_ = 0;
  runEnds_ = 0;
  CONVERSATION_CHECK(t.step() == StatusStep::GetRunState && t.intervalMs() == kRunStatePauseMs,
                     "a running or waiting device is asked again in 700 ms");
  CONVERSATION_CHECK(conversation_.wrcEnabled(), "a running or waiting device can be told");
  const ButtonMode mode = m.buttonMode;
  if (r[5] != kStateWaiting) {
    CONVERSATION_CHECK(mode == ButtonMode::bmWait, "WRCButton makes a running device wait");
  } else if (lastRunState_ != kStateWaiting) {
    CONVERSATION_CHECK(mode == ButtonMode::bmContinue && sounds_ == "bom ",
                       "a device that starts waiting can be told to continue");
  }
  lastRunState_ = r[5];
}

// The context step replaces count and, for each item the device names, its kind and the field
// of that kind; nothing else of the list changes.
void StatusRig::checkContext(const ControlList& before) {
  ControlList expected = before;
  // A context that did not come is a missing one, whatever the report handed back holds.
  if (reply_ && fresh_ && (*reply_)[0] == kPollReplyByte && (*reply_)[4] == kContextType) {
    const DeviceReport& r = *reply_;
    expected.count = std::min<int>(r[7], kMaxControlItems);
    for (int i = 0; i < expected.count; ++i) {
      const auto word = static_cast<uint16_t>(r[16 + 2 * i] | (r[17 + 2 * i] << 8));
      ControlItem& item = expected.items[static_cast<size_t>(i)];
      if (word == 0xC000) {
        item.kind = kKindWait;
      } else if ((word & 0x8000) != 0) {
        item.kind = kKindPause;
        item.seconds = word & 0x7FFF;
      } else {
        item.kind = kKindProgram;
        item.program = word;
      }
    }
  }
  CONVERSATION_CHECK(list_.count == expected.count, "the context sets count to its item count");
  CONVERSATION_CHECK(list_.selected == expected.selected, "the context step leaves selected");
  for (size_t i = 0; i < list_.items.size(); ++i) {
    const ControlItem& a = list_.items[i];
    const ControlItem& e = expected.items[i];
    CONVERSATION_CHECK(a.kind == e.kind && a.program == e.program && a.seconds == e.seconds,
                       "the context writes each item's kind and the field of its kind only");
    CONVERSATION_CHECK(a.firstStep == e.firstStep && a.stepCount == e.stepCount,
                       "the context leaves firstStep and stepCount as they were");
  }
}

void StatusRig::written(const WireReport& wire) {
  CONVERSATION_CHECK(!formClosed_, "a closed dialog sends nothing");
  const RequestKind kind = classifyRequest(payloadOf(wire));
  const MonitorState& m = conversation_.monitor();
  switch (kind) {
    case RequestKind::QueryBaseState:
      CONVERSATION_CHECK(wire == fixedWires().queryBaseState, "QueryBaseState is C0 02 A4 00");
      CONVERSATION_CHECK(!inWRCClick_, "WRCButton sends no base-state query");
      break;
    case RequestKind::Poll:
      CONVERSATION_CHECK(wire == fixedWires().poll, "Poll is C1");
      // The answer of the last command frame; WRCButton in bmNone may run a poll step again.
      CONVERSATION_CHECK(lastCommand_ == RequestKind::QueryBaseState ||
                             lastCommand_ == RequestKind::QueryContext ||
                             lastCommand_ == RequestKind::QueryRunState,
                         "a Poll fetches the answer of a query");
      polled_ = true;
      polledFor_ = lastCommand_;
      break;
    case RequestKind::QueryContext:
      CONVERSATION_CHECK(wire == fixedWires().queryContext[w_.storedRun ? 1 : 0],
                         "QueryContext carries the stored-run flag of the last idle base state");
      CONVERSATION_CHECK(
          lastWrite_ == RequestKind::Poll && lastCommand_ == RequestKind::QueryBaseState,
          "the context is asked for after a base state");
      break;
    case RequestKind::QueryRunState:
      CONVERSATION_CHECK(wire == fixedWires().queryRunState, "QueryRunState is C0 02 A4 01");
      break;
    case RequestKind::WaitRun:
      CONVERSATION_CHECK(wire == fixedWires().waitRun, "WaitRun is C0 01 C8");
      CONVERSATION_CHECK(inWRCClick_ && m.buttonMode == ButtonMode::bmWait,
                         "WaitRun is sent only in bmWait");
      break;
    case RequestKind::ContinueRun:
      CONVERSATION_CHECK(wire == fixedWires().continueRun, "ContinueRun is C0 01 C0");
      CONVERSATION_CHECK(inWRCClick_ && m.buttonMode == ButtonMode::bmContinue,
                         "ContinueRun is sent only in bmContinue");
      break;
    default:
      CONVERSATION_CHECK(false, "no request outside the status dialog's command set");
  }
  lastWrite_ = kind;
  if (kind != RequestKind::Poll) lastCommand_ = kind;
}

void StatusRig::handed(const DeviceReport& r, bool fresh) {
  if (lastWrite_ != RequestKind::Poll) return;
  reply_ = r;
  fresh_ = fresh;
  // Only a base state that came is judged: one handed back again is no reply.
  if (fresh && polledFor_ == RequestKind::QueryBaseState && r[0] == kPollReplyByte &&
      r[1] == kBaseStateLength) {
    const DeviceVersion v{r[6], r[7], r[14], r[15]};
    bool tooOld = false;
    for (size_t i = 0; i < v.size(); ++i) tooOld = tooOld || v[i] < requiredVersion[i];
    if (tooOld) {
      versionDue_ = true;
    } else if (runsNothing(r[5])) {
      w_.storedRun = r[10] != 0;
      endsInARow_ = 0;  // the device agrees that it runs nothing
    }
  }
}

void StatusRig::askDownload() {
  const DownloadValues& d = w_.values.download;
  const MonitorState& m = conversation_.monitor();
  int first = -1;
  for (int i = std::max(m.currentItem - 1, 0); i < list_.count && first < 0; ++i) {
    if (list_.items[static_cast<size_t>(i)].kind == kKindProgram) first = i;
  }
  CONVERSATION_CHECK(inWRCClick_ && m.buttonMode == ButtonMode::bmRestart,
                     "the download runs only from WRCButton in bmRestart");
  CONVERSATION_CHECK(d.startItem == first && first >= 0,
                     "a restart starts at the first program item at or after the current one");
}

void StatusRig::runRestart() {
  const DownloadValues& d = w_.values.download;
  if (in_.byte() == 0xFF) {
    trace("restart dropped: the application quits\n");
    call([this] { conversation_.FormClose(); });
    return;
  }
  trace("restart at item %d\n", d.startItem);
  {
    DownloadRig download(in_, w_.device, w_.link, list_, w_.values.download);
    download.run();
  }
  // The download wrote the program items' steps into the list; the status dialog goes on from
  // the list as it left it, and the next request is the base state's.
  w_.device.onWrite = [this](const WireReport& wire) { written(wire); };
  w_.device.onRead = [this](const DeviceReport& r, bool fresh) { handed(r, fresh); };
  baseline_ = list_;
  lastWrite_ = RequestKind::Unknown;
  lastCommand_ = RequestKind::Unknown;
  call([this] { conversation_.answer(Question::Download); });
}

}  // namespace
}  // namespace vamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vamo;
  fuzz::Input in(data, size);
  const uint8_t setting = in.byte();  // bit 0 the last download's mode, bit 1 no device at first
  fuzz::World world(in, (setting & 2) == 0);
  world.values.download.downloadMode =
      (setting & 1) != 0 ? kDownloadModeSelfTest : kDownloadModeProgram;
  // The main window's list, with the steps of its last download, until a context replaces it.
  ControlList& list = *world.list;
  list.count = in.byte() % (kMaxControlItems + 1);
  for (int i = 0; i < list.count; ++i) {
    ControlItem& item = list.items[static_cast<size_t>(i)];
    item.kind = i % 3 == 0 ? kKindProgram : i % 3 == 1 ? kKindPause : kKindWait;
    item.program = 1 + i;
    item.firstStep = 7 * i;
    item.stepCount = 3;
    item.seconds = 60 + i;
  }
  list.selected = list.count;

  for (int opening = 0; opening < fuzz::kMaxOpenings && (opening == 0 || !in.empty()); ++opening) {
    fuzz::StatusRig rig(in, world);
    rig.run();
  }
  return 0;
}
