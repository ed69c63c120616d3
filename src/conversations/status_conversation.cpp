#include "conversations/status_conversation.h"

#include <algorithm>

#include "base/u16.h"
#include "conversations/status_display.h"
#include "conversations/version_check.h"
#include "device/frames.h"

namespace vamo {

// download_ and monitor_ are parts of the same values object, so what is written here is seen by
// its other users and is still there at the next opening. The objects behind the references must
// outlive the conversation.
StatusConversation::StatusConversation(DeviceLink& link, ControlList& list,
                                       const LanguageTexts& texts, ProcessValues& values,
                                       UpdateSink updates)
    : ConversationBase(link, std::move(updates)),
      list_(list),
      texts_(texts),
      download_(values.download),
      monitor_(values.monitor) {}

void StatusConversation::FormActivate() {
  if (closed() || closeRequested()) {
    return;
  }
  lastEvent_ = StatusEvent::None;
  timer_.disable();
  monitor_.lastRunState = -1;
  monitor_.statusShown = -1;
  setWRCEnabled(false);
  setWRCMode(ButtonMode::bmNone, kWRCWaitText);
  monitor_.currentItem = -1;
  runSeen_ = false;
  endSounded_ = false;
  contradictingEnds_ = 0;
  contradictionShown_ = false;
  show(Update::of(UpdateKind::SelectLine, -1));
  ClearStatus();
  Timer1GetBaseState();
  monitor_.emptyReplies = 0;
}

void StatusConversation::runStep(StatusStep s) {
  // Cleared before the step runs, so that lastEvent() tells of this step alone and a watcher
  // doesn't take an old event for a new one.
  lastEvent_ = StatusEvent::None;
  switch (s) {
    case StatusStep::GetBaseState:
      Timer1GetBaseState();
      break;
    case StatusStep::CheckBaseState:
      Timer1CheckBaseState();
      break;
    case StatusStep::GetContext:
      Timer1GetContext();
      break;
    case StatusStep::GetRunState:
      Timer1GetRunState();
      break;
    case StatusStep::CheckRunState:
      Timer1CheckRunState();
      break;
    case StatusStep::Close:
      Timer1Close();
      break;
    case StatusStep::None:
      timer_.disable();
      break;
  }
}

void StatusConversation::CloseButtonClick() {
  if (!takesClicks()) {
    return;
  }
  // With the timer off, no further step comes due while the dialog is closing.
  timer_.disable();
  requestClose();
}

void StatusConversation::Timer1Close() {
  timer_.disable();
  requestClose();
}

void StatusConversation::WRCButtonClick() {
  if (!takesClicks() || !wrcEnabled_) {
    return;
  }
  lastEvent_ = StatusEvent::None;
  timer_.disable();
  switch (monitor_.buttonMode) {
    case ButtonMode::bmWait:
      timer_.next(link_.send(buildWaitRun()) ? StatusStep::GetRunState : StatusStep::GetBaseState);
      break;
    case ButtonMode::bmContinue: {
      show(Update::playWave(kSoundUp));
      const bool sent = link_.send(buildContinueRun());
      if (sent) {
        tell(RunEventKind::Continued, monitor_.currentItem);
      }
      timer_.next(sent ? StatusStep::GetRunState : StatusStep::GetBaseState);
      break;
    }
    case ButtonMode::bmRestart: {
      // The offer was made for a list with a program item left; should the list have changed
      // since, with none left, there is nothing to restart and the base state is read again.
      const int k = firstProgramFrom(std::max(monitor_.currentItem - 1, 0));
      if (k >= 0) {
        download_.startItem = k;
        tell(RunEventKind::Restart, k + 1);
        ask(Update::of(UpdateKind::AskDownload));
        return;  // its end, whatever its outcome: the base state again
      }
      timer_.next(StatusStep::GetBaseState);
      break;
    }
    case ButtonMode::bmNone:
      break;  // the step that was due stays the next one
  }
  timer_.setInterval(kStatusIntervalMs);
  timer_.enable();
}

// The timer has been off since the question was asked, so the conversation stands still until this
// call enables it. The flag is not used, as neither question here depends on it.
void StatusConversation::answered(Question asked, bool) {
  lastEvent_ = StatusEvent::None;
  if (asked == Question::Download) {
    timer_.next(StatusStep::GetBaseState, kStatusIntervalMs);
  } else {
    timer_.next(StatusStep::Close);  // the version dialog, at the interval the timer has now
  }
  timer_.enable();
}

void StatusConversation::Timer1GetBaseState() {
  timer_.disable();
  if (link_.send(buildQueryBaseState())) {
    timer_.next(StatusStep::CheckBaseState, kStatusIntervalMs);
  } else {
    // A device that another program holds is told apart from one that isn't there, each with
    // its own once-only notice.
    const bool held = link_.deviceHeld();
    const BaseNotice notice = held ? BaseNotice::bnHeld : BaseNotice::bnNoDevice;
    // The step repeats every second while the device can't be reached. The notice is drawn only
    // when it differs from the last one, so the display isn't cleared and filled again each time;
    // a change from missing to held does redraw it.
    if (monitor_.baseNotice != notice) {
      ClearStatus();
      addMessage(held ? kStatusMessageDeviceHeld : kStatusMessageNoDevice);
      // Must follow ClearStatus, which resets it to bnNone; set before, it would be lost and the
      // notice would be drawn on every retry.
      monitor_.baseNotice = notice;
      lastEvent_ = StatusEvent::NoticeShown;
    }
    timer_.next(StatusStep::GetBaseState, kStatusRetryMs);
  }
  timer_.enable();
}

void StatusConversation::Timer1CheckBaseState() {
  timer_.disable();
  DeviceReport reply{};
  const PollOutcome outcome = pollReply(reply);
  // A device that opened but brought no reply gets the notice of a reply of the wrong form; the
  // report the link handed back instead is an older one and never passes for this one.
  const ReplyCheck check = outcome == PollOutcome::Reply     ? checkBaseStateReply(reply)
                           : outcome == PollOutcome::NoReply ? ReplyCheck::WrongLength
                                                             : ReplyCheck::WrongHeader;
  switch (check) {
    case ReplyCheck::WrongHeader:
    case ReplyCheck::WrongType:
      timer_.next(StatusStep::GetBaseState, kStatusRetryMs);
      timer_.enable();
      return;
    case ReplyCheck::Empty:
      if (monitor_.baseNotice != BaseNotice::bnNoData) {
        ClearStatus();
        if (monitor_.lastPower <= kLowPowerLimit) {
          addListText(kStatusListLowPower);
        }
        addMessage(kStatusMessageNoData);
        setWRCEnabled(false);  // its mode stays
        monitor_.baseNotice = BaseNotice::bnNoData;
        lastEvent_ = StatusEvent::NoticeShown;
      }
      timer_.next(StatusStep::GetBaseState, kStatusRetryMs);
      timer_.enable();
      return;
    case ReplyCheck::WrongLength:
      if (monitor_.baseNotice != BaseNotice::bnBadReply) {
        ClearStatus();
        addMessage(kStatusMessageBadReply);
        monitor_.baseNotice = BaseNotice::bnBadReply;
        lastEvent_ = StatusEvent::NoticeShown;
      }
      timer_.next(StatusStep::GetBaseState, kStatusRetryMs);
      timer_.enable();
      return;
    case ReplyCheck::Valid:
      break;
  }

  ++validBaseStates_;
  const BaseStateReply base = readBaseStateReply(reply);
  download_.deviceVersion = base.version;
  if (!VersionSufficient(base.version)) {
    lastEvent_ = StatusEvent::VersionRefused;
    ask(versionQuestion(base.version));
    return;  // answered: Timer1Close
  }

  monitor_.runState = base.state;
  if (runsNothing(monitor_.runState)) {
    contradictingEnds_ = 0;  // the device agrees with its run state again
    ClearStatus();
    showStatusText(monitor_.runState);
    show(Update::line(-1, u""));
    show(Update::line(-1, u""));
    addListText(kStatusListReady);
    show(Update::line(-1, u""));
    show(Update::line(-1, listTextLine(texts_, kStatusListCounter) + format16("%d", base.counter)));
    showPower(base.power);
    show(Update::of(UpdateKind::ProgressPosition, 100));
    monitor_.storedRun = base.storedRun != 0;
    lastEvent_ = StatusEvent::IdleShown;
    if (base.storedRun == 0) {
      return;  // stopped: the idle display stays until the dialog is closed
    }
  }

  if (link_.send(buildQueryContext(monitor_.storedRun))) {
    timer_.next(StatusStep::GetContext, kStatusIntervalMs);
  } else {
    timer_.next(StatusStep::GetBaseState);
  }
  timer_.enable();
}

void StatusConversation::Timer1GetContext() {
  timer_.disable();
  DeviceReport reply{};
  if (pollReply(reply) != PollOutcome::Reply || !isContextReply(reply)) {
    timer_.next(StatusStep::GetBaseState);
    timer_.enable();
    return;
  }
  const ContextReply context = readContextReply(reply);
  monitor_.currentItem = context.currentItem;
  // The reply has room for 24 item words but the list for 20: a longer context is cut there.
  list_.count = std::min<int32_t>(context.itemCount, kMaxControlItems);
  for (int i = 0; i < list_.count; ++i) {
    decodeContextWord(context.words[static_cast<size_t>(i)], list_.items[static_cast<size_t>(i)]);
  }
  if (monitor_.runState == kStateFinished) {
    monitor_.runState = kStateIdle;
  }

  if (monitor_.runState != kStateIdle) {
    // A device that contradicts itself keeps its notice in place of the list until it is seen
    // running or waiting.
    if (!contradictionShown_) {
      showProgramList();
      show(Update::of(UpdateKind::SelectLine, monitor_.currentItem - 1));
      lastEvent_ = StatusEvent::ProgramListShown;
    }
    setWRCEnabled(true);  // its mode does not change
    timer_.next(StatusStep::GetRunState);
    timer_.enable();
    return;
  }

  if (firstProgramFrom(std::max(monitor_.currentItem - 1, 0)) >= 0) {
    show(Update::line(-1, u""));
    addListText(kStatusListRestart);
    setWRCEnabled(true);
    setWRCMode(ButtonMode::bmRestart, kWRCRestartText);
    lastEvent_ = StatusEvent::RestartOffered;
  }
  // Stopped, with or without the offer: with it, the button is the way on.
}

void StatusConversation::Timer1GetRunState() {
  timer_.disable();
  // Setting the interval on both ways also ends the longer pause that follows a shown run state,
  // so the steps after this one run at 200 ms again.
  timer_.next(
      link_.send(buildQueryRunState()) ? StatusStep::CheckRunState : StatusStep::GetBaseState,
      kStatusIntervalMs);
  timer_.enable();
}

void StatusConversation::Timer1CheckRunState() {
  timer_.disable();
  DeviceReport reply{};
  const PollOutcome outcome = pollReply(reply);
  if (outcome == PollOutcome::NotSent) {
    lostContact();
    timer_.enable();
    return;
  }
  // The report handed back after a time-out is an old one: a reply that did not come counts as
  // an empty one, so a device that stops answering is lost contact by the third.
  const ReplyCheck check =
      outcome == PollOutcome::Reply ? checkRunStateReply(reply) : ReplyCheck::Empty;
  switch (check) {
    case ReplyCheck::WrongHeader:
    case ReplyCheck::WrongType:
    case ReplyCheck::WrongLength:
      timer_.next(StatusStep::GetRunState);
      timer_.enable();
      return;
    case ReplyCheck::Empty:
      // Only a valid reply counts the empty ones anew: after the third, each further one is
      // lost contact again.
      if (++monitor_.emptyReplies > kMaxEmptyRunStates) {
        lostContact();
      } else {
        timer_.next(StatusStep::GetRunState);
      }
      timer_.enable();
      return;
    case ReplyCheck::Valid:
      break;
  }

  monitor_.emptyReplies = 0;
  const RunStateReply run = readRunStateReply(reply);
  const int st = run.state;
  contactLostTold_ = false;
  if (runsNothing(st)) {
    runStateEnded();
    timer_.enable();
    return;
  }

  runSeen_ = true;
  endSounded_ = false;
  contradictingEnds_ = 0;
  if (contradictionShown_) {
    // The notice gives way to the list again, with the current item marked below.
    contradictionShown_ = false;
    showProgramList();
    monitor_.currentItem = -1;
  }

  if (st == kStateWaiting) {
    if (st != monitor_.lastRunState) {
      monitor_.lastRunState = st;
      showStatusText(st);
      clearBox(StatusBox::ListBox4);
      clearBox(StatusBox::ListBox5);
      const int remaining = showTime(StatusBox::ListBox3, run.wholeRemaining);
      monitor_.wholeTotal = showTime(StatusBox::ListBox2, run.wholeTotal);
      showPower(run.power);
      show(Update::of(UpdateKind::ProgressPosition, ShowProgress(remaining, monitor_.wholeTotal)));
      setWRCMode(ButtonMode::bmContinue, kWRCContinueText);
      setWRCEnabled(true);
      show(Update::playWave(kSoundBom));
      tell(RunEventKind::Waiting, run.currentItem);
    }
  } else {
    monitor_.lastRunState = st;
    if (monitor_.buttonMode != ButtonMode::bmWait) {
      setWRCMode(ButtonMode::bmWait, kWRCWaitText);
      setWRCEnabled(true);
    }
    showStatusText(st);
    const int remaining = showTime(StatusBox::ListBox3, run.wholeRemaining);
    monitor_.wholeTotal = showTime(StatusBox::ListBox2, run.wholeTotal);
    showTime(StatusBox::ListBox5, run.itemRemaining);
    showTime(StatusBox::ListBox4, run.itemTotal);
    showPower(run.power);
    show(Update::of(UpdateKind::ProgressPosition, ShowProgress(remaining, monitor_.wholeTotal)));
  }

  if (run.currentItem != monitor_.currentItem) {
    monitor_.currentItem = run.currentItem;
    show(Update::of(UpdateKind::SelectLine, monitor_.currentItem - 1));
  }
  lastEvent_ = StatusEvent::RunStateShown;
  ++runStatesShown_;
  timer_.next(StatusStep::GetRunState, kRunStatePauseMs);
  timer_.enable();
}

void StatusConversation::runStateEnded() {
  setWRCMode(ButtonMode::bmNone, kWRCWaitText);
  setWRCEnabled(false);
  const bool runEnded = runSeen_;
  // The first ended reply sounds as the end of a run does, on to the base state as on lost
  // contact; one that repeats it, with nothing running or waiting seen between, goes there
  // silently.
  const bool sounded = runEnded || !endSounded_;
  if (sounded) {
    show(Update::playWave(kSoundDown));
  }
  // On as on lost contact, though no loss to tell.
  if (sounded) {
    show(Update::playWave(kSoundBom));
  }
  timer_.next(StatusStep::GetBaseState);
  runSeen_ = false;
  endSounded_ = true;
  if (runEnded) {
    lastEvent_ = StatusEvent::RunEnded;
    tell(RunEventKind::RunEnded);
  } else {
    lastEvent_ = StatusEvent::EndWithoutRun;
  }
  if (!runsNothing(monitor_.runState) && ++contradictingEnds_ == kContradictingEnds &&
      monitor_.baseNotice != BaseNotice::bnBadReply) {
    ClearStatus();
    addMessage(kStatusMessageBadReply);
    monitor_.baseNotice = BaseNotice::bnBadReply;
    contradictionShown_ = true;
    lastEvent_ = StatusEvent::NoticeShown;
  }
}

void StatusConversation::lostContact() {
  show(Update::playWave(kSoundBom));
  lastEvent_ = StatusEvent::ContactLost;
  timer_.next(StatusStep::GetBaseState);
  // Once for each loss of a watched run: a device that keeps failing is not told again and
  // again.
  if (!contactLostTold_ && runStatesShown_ > 0) {
    contactLostTold_ = true;
    tell(RunEventKind::ContactLost);
  }
}

void StatusConversation::tell(RunEventKind kind, int value) {
  if (observer_ != nullptr) {
    observer_->runEvent({kind, value, list_});
  }
}

void StatusConversation::clearBox(StatusBox box) {
  Update u = Update::of(UpdateKind::ClearBox);
  u.number = static_cast<int>(box);
  show(std::move(u));
}

void StatusConversation::ClearStatus() {
  show(Update::of(UpdateKind::ClearList));
  for (StatusBox box : {StatusBox::ListBox2, StatusBox::ListBox3, StatusBox::ListBox4,
                        StatusBox::ListBox5, StatusBox::ListBox6}) {
    clearBox(box);
  }
  show(Update::of(UpdateKind::PowerPosition, 0));
  show(Update::of(UpdateKind::ProgressPosition, 0));
  monitor_.statusShown = -1;
  monitor_.baseNotice = BaseNotice::bnNone;
  contradictionShown_ = false;  // whatever comes next is drawn in its place
}

void StatusConversation::showPower(int value) {
  // Keeps the device's own value, not the bar position ShowPower makes of it, because
  // kLowPowerLimit is compared with the former.
  monitor_.lastPower = value;
  show(Update::of(UpdateKind::PowerPosition, ShowPower(value)));
}

void StatusConversation::showStatusText(int state) {
  if (state == monitor_.statusShown) {
    return;
  }
  show(Update::boxLine(static_cast<int>(StatusBox::ListBox6),
                       listTextLine(texts_, ShowStatusText(state))));
  monitor_.statusShown = state;
}

void StatusConversation::showProgramList() {
  show(Update::of(UpdateKind::ClearList));
  // Clearing the list has removed any notice, so the same notice must be free to appear again. The
  // one-line boxes and bars are not touched.
  monitor_.baseNotice = BaseNotice::bnNone;
  for (std::u16string& line : ShowProgramList(list_, texts_)) {
    show(Update::line(-1, std::move(line)));
  }
}

// Hands the seconds back as a number, so that the caller can work out the progress from the same
// values it has just shown.
int StatusConversation::showTime(StatusBox box, uint16_t seconds) {
  show(Update::boxLine(static_cast<int>(box), ShowTime(seconds)));
  return seconds;
}

void StatusConversation::setWRCMode(ButtonMode mode, int textNumber) {
  monitor_.buttonMode = mode;
  auto text = [this](int k) {
    // A number outside the table gives an empty text instead of a read past its end; this matters
    // for the hint too, which is taken at textNumber + 1.
    return k >= 0 && k < kDialogTextCount ? texts_.dialogTexts[static_cast<size_t>(k)]
                                          : std::u16string();
  };
  Update u = Update::of(UpdateKind::WRCText);
  u.text = text(textNumber);
  u.text2 = text(textNumber + 1);
  show(std::move(u));
}

void StatusConversation::setWRCEnabled(bool enabled) {
  // Kept here as well as in the dialog, since a click queued before the button was disabled can
  // still arrive; WRCButtonClick drops it by this flag.
  wrcEnabled_ = enabled;
  show(Update::of(UpdateKind::WRCEnabled, enabled ? 1 : 0));
}

void StatusConversation::addListText(int k) {
  show(Update::line(k, listTextLine(texts_, k)));
}

void StatusConversation::addMessage(int k) {
  // Messages are numbered apart from the list texts, so the line goes out with -1; k would be
  // taken for a list text's number.
  show(Update::line(-1, messageLine(texts_, k)));
}

StatusConversation::PollOutcome StatusConversation::pollReply(DeviceReport& reply) {
  // Nothing is received unless the poll went out. Only after a receive that worked does
  // gotReport() tell a new report from an older one.
  if (!link_.send(buildPoll()) || !link_.receive(reply)) {
    return PollOutcome::NotSent;
  }
  return link_.gotReport() ? PollOutcome::Reply : PollOutcome::NoReply;
}

int StatusConversation::firstProgramFrom(int k) const {
  // The list is shared and can change between steps, so its count is held to the array's bounds
  // before it is used as a limit.
  const int count = std::clamp(list_.count, 0, kMaxControlItems);
  for (int i = std::max(k, 0); i < count; ++i) {
    if (list_.items[static_cast<size_t>(i)].kind == kKindProgram) {
      return i;
    }
  }
  return -1;
}

}  // namespace vamo
