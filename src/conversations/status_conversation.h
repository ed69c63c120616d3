#pragma once
// The status dialog's conversation with the device, without its window: the base state with its
// notices and idle display, the context read back into the control list with the restart offer,
// the run-state cycle, and the run control of WRCButton. The dialog (a Qt form, vamo-cli's
// console, a test's recorder) shows the updates it is handed and drives it by calling
// FormActivate each time it is shown, tick() whenever the timer is due, the two clicks, the
// answers to its questions (the version dialog, the restart's download) and FormClose.
#include <cstdint>

#include "compose/control_list.h"
#include "conversations/conversation_base.h"
#include "conversations/process_values.h"
#include "conversations/run_events.h"
#include "conversations/sound_player.h"
#include "device/device_link.h"
#include "device/device_report.h"
#include "format/language_texts.h"

namespace vamo {

// The one-line list boxes of the dialog, by their names (an update's box number).
enum class StatusBox {
  ListBox2 = 2,  // whole program, total time
  ListBox3 = 3,  // whole program, remaining time
  ListBox4 = 4,  // current item, total time
  ListBox5 = 5,  // current item, remaining time
  ListBox6 = 6,  // status text
};

// The step Timer1 runs next.
enum class StatusStep {
  None,
  GetBaseState,
  CheckBaseState,
  GetContext,
  GetRunState,
  CheckRunState,
  Close,
};

inline constexpr int kStatusIntervalMs = 200;
// A missing device, an empty or a wrong base state, or none that came.
inline constexpr int kStatusRetryMs = 1000;
inline constexpr int kRunStatePauseMs = 700;  // after a run-state reply, before the next query
// Empty run-state replies and replies that did not come, tolerated since the last valid one;
// the next one is lost contact.
inline constexpr int kMaxEmptyRunStates = 2;

// The numbers of the texts this dialog shows.
inline constexpr int kStatusMessageNoDevice = 4;
inline constexpr int kStatusMessageDeviceHeld = kMessageDeviceHeld;  // another program has it
inline constexpr int kStatusMessageBadReply = 5;
inline constexpr int kStatusMessageNoData = 6;
inline constexpr int kStatusListLowPower = 10;
inline constexpr int kStatusListReady = 11;
inline constexpr int kStatusListCounter = 12;
inline constexpr int kStatusListRestart = 17;
inline constexpr int kWRCWaitText = 42;  // caption, then hint at +1
inline constexpr int kWRCContinueText = 44;
inline constexpr int kWRCRestartText = 46;

inline constexpr int32_t kLowPowerLimit = 111;  // at most this: the low-power line above
// Ended run-state replies in a row, none running or waiting between, from a device whose base
// state says it runs: at this many the device contradicts itself, and the notice of a reply of
// the wrong form is shown.
inline constexpr int kContradictingEnds = 3;

// What the last call into the conversation did that its watcher (vamo-cli) may end on.
enum class StatusEvent {
  None,
  NoticeShown,  // a base-state notice was drawn (no device, no data, no reply or a bad one)
  IdleShown,    // the idle display was drawn
  ProgramListShown,
  RestartOffered,
  RunStateShown,  // a valid running or waiting run-state reply
  RunEnded,       // a run-state reply said the run has ended, after one said it ran or waited
  // A run-state reply said ended with no running or waiting one seen since the dialog opened or
  // since the last end: no run of this dialog's has ended.
  EndWithoutRun,
  ContactLost,
  VersionRefused,
};

class StatusConversation final : public ConversationBase<StatusStep> {
 public:
  // Everything by reference: the conversation owns none of it. The context step writes the
  // device's list into list; the restart writes startItem into values.download. The updates
  // go to `updates`, in order.
  StatusConversation(DeviceLink& link, ControlList& list, const LanguageTexts& texts,
                     ProcessValues& values, UpdateSink updates);

  // Activation, each time the dialog is shown: resets what an opening resets and runs
  // Timer1GetBaseState at once.
  // Who hears of the run's moments (its end, a wait, a continue, a restart, lost contact);
  // nobody by default.
  void setRunObserver(RunObserver* observer) { observer_ = observer; }

  void FormActivate();

  // The buttons. A click on WRCButton while it is disabled, any click while a question waits
  // or after the dialog asked to close, is dropped (it can only be a late, queued one).
  void WRCButtonClick();
  void CloseButtonClick();

  // The steps, each run by tick() when due; public so that each can be named and tested.
  void Timer1GetBaseState();
  void Timer1CheckBaseState();
  void Timer1GetContext();
  void Timer1GetRunState();
  void Timer1CheckRunState();
  void Timer1Close();

  // ListBox1 to 6 and both bars emptied, statusShown -1, baseNotice bnNone.
  void ClearStatus();

  // State, for the dialog, vamo-cli and tests.
  // The timer stays disabled until a click, a new activation or closing (no question waits).
  bool stopped() const { return takesClicks() && !timer_.enabled(); }
  bool wrcEnabled() const { return wrcEnabled_; }
  const MonitorState& monitor() const { return monitor_; }
  // What the last step or click did, and how many valid run-state replies have been shown.
  StatusEvent lastEvent() const { return lastEvent_; }
  int runStatesShown() const { return runStatesShown_; }
  // How many valid base-state replies (length 28) have come since the conversation was made.
  int validBaseStates() const { return validBaseStates_; }
  // The next step is one of the base state's, with the timer running: the device is asked for
  // its base state until a valid reply comes.
  bool askingBaseState() const {
    return timerEnabled() && !closeRequested() &&
           (timer_.step() == StatusStep::GetBaseState ||
            timer_.step() == StatusStep::CheckBaseState);
  }

 private:
  void runStep(StatusStep s) override;
  // The rest of the step after a question: the version dialog closes the dialog, the restart's
  // download reads the base state again.
  void answered(Question asked, bool continueProcessing) override;
  // The display routines that keep state around the pure ones of status_display.h.
  void showPower(int value);
  void showStatusText(int state);
  void showProgramList();
  int showTime(StatusBox box, uint16_t seconds);
  void clearBox(StatusBox box);
  void setWRCMode(ButtonMode mode, int textNumber);
  void setWRCEnabled(bool enabled);
  void addListText(int k);
  void addMessage(int k);
  // Poll and its reply. NotSent: no device for the poll or its receive; NoReply: the device
  // was there but no report came (a time-out, a failed or a short read), and reply holds an
  // older report.
  enum class PollOutcome { NotSent, NoReply, Reply };
  PollOutcome pollReply(DeviceReport& reply);
  // The first program item at or after item k (from 0) of the control list; -1 when none.
  int firstProgramFrom(int k) const;
  void lostContact();
  // A valid run-state reply that says the run has ended.
  void runStateEnded();
  void tell(RunEventKind kind, int value = 0);

  ControlList& list_;
  const LanguageTexts& texts_;
  DownloadValues& download_;
  MonitorState& monitor_;
  RunObserver* observer_ = nullptr;
  bool contactLostTold_ = false;  // once for each loss, until a valid run state comes again
  // Since the dialog opened or since the last end: a run-state reply said running or waiting.
  // Only then is an ended reply the end of a run.
  bool runSeen_ = false;
  // An ended reply was sounded since the device was last seen running or waiting (or since the
  // dialog opened): a device that keeps saying ended is not sounded again and again.
  bool endSounded_ = false;
  // Ended replies of a device whose base state says it runs, since the last running or waiting
  // one; the notice of a reply of the wrong form shown for them, in place of the program list
  // until the device is seen running or waiting again.
  int contradictingEnds_ = 0;
  bool contradictionShown_ = false;

  bool wrcEnabled_ = false;
  StatusEvent lastEvent_ = StatusEvent::None;
  int runStatesShown_ = 0;
  int validBaseStates_ = 0;
};

}  // namespace vamo
