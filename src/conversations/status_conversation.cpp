#include "conversations/status_conversation.h"

#include <algorithm>

#include "base/u16.h"
#include "conversations/status_display.h"
#include "conversations/version_check.h"
#include "device/frames.h"

namespace vamo {
namespace {

constexpr const char* kWaveUp = "up.wav";
constexpr const char* kWaveDown = "down.wav";
constexpr const char* kWaveBom = "bom.wav";

bool notRunning(int state) {
  return state == kDeviceIdle || state == kDeviceFinished;
}

}  // namespace

StatusConversation::StatusConversation(DeviceLink& link, ControlList& list,
                                       const LanguageTexts& texts, ProcessValues& values,
                                       StatusView& view, SoundPlayer& sound)
    : link_(link),
      list_(list),
      texts_(texts),
      download_(values.download),
      monitor_(values.monitor),
      view_(view),
      sound_(sound) {}

void StatusConversation::FormActivate() {
  if (closed_ || closeRequested_) {
    return;
  }
  lastEvent_ = StatusEvent::None;
  timer_.disable();
  monitor_.lastRunState = -1;
  monitor_.statusShown = -1;
  setWRCEnabled(false);
  setWRCMode(ButtonMode::bmNone, kWRCWaitText);
  monitor_.currentItem = -1;
  view_.selectListLine(-1);
  ClearStatus();
  Timer1GetBaseState();
  monitor_.emptyReplies = 0;
}

void StatusConversation::tick() {
  if (!timerEnabled() || closeRequested_) {
    return;
  }
  lastEvent_ = StatusEvent::None;
  runStep(timer_.step);
}

void StatusConversation::runStep(StatusStep s) {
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

void StatusConversation::FormClose() {
  if (closed_) {
    return;
  }
  timer_.disable();
  link_.close();
  closed_ = true;
}

void StatusConversation::CloseButtonClick() {
  if (closed_ || closeRequested_) {
    return;
  }
  timer_.disable();
  requestClose();
}

void StatusConversation::Timer1Close() {
  timer_.disable();
  requestClose();
}

void StatusConversation::requestClose() {
  if (!closeRequested_) {
    closeRequested_ = true;
    view_.closeDialog();
  }
}

void StatusConversation::WRCButtonClick() {
  if (closed_ || closeRequested_ || !wrcEnabled_) {
    return;
  }
  lastEvent_ = StatusEvent::None;
  timer_.disable();
  switch (monitor_.buttonMode) {
    case ButtonMode::bmWait:
      timer_.next(link_.send(buildWaitRun()) ? StatusStep::GetRunState : StatusStep::GetBaseState);
      break;
    case ButtonMode::bmContinue:
      sound_.PlayWave(kWaveUp);
      timer_.next(link_.send(buildContinueRun()) ? StatusStep::GetRunState
                                                 : StatusStep::GetBaseState);
      break;
    case ButtonMode::bmRestart: {
      // The offer was made for a list with a program item left; should the list have changed
      // since, with none left, there is nothing to restart and the base state is read again.
      const int k = firstProgramFrom(std::max(monitor_.currentItem - 1, 0));
      if (k >= 0) {
        download_.startItem = k;
        if (!view_.runDownload() || closed_ || closeRequested_) {
          return;  // the application is quitting, or the dialog went with the download
        }
      }
      timer_.next(StatusStep::GetBaseState);
      break;
    }
    case ButtonMode::bmNone:
      break;  // the step that was due stays the next one
  }
  timer_.intervalMs = kStatusIntervalMs;
  timer_.enable();
}

void StatusConversation::Timer1GetBaseState() {
  timer_.disable();
  if (link_.send(buildQueryBaseState())) {
    timer_.next(StatusStep::CheckBaseState, kStatusIntervalMs);
  } else {
    if (monitor_.baseNotice != BaseNotice::bnNoDevice) {
      ClearStatus();
      addMessage(kStatusMessageNoDevice);
      monitor_.baseNotice = BaseNotice::bnNoDevice;
      lastEvent_ = StatusEvent::NoticeShown;
    }
    timer_.next(StatusStep::GetBaseState, kStatusRetryMs);
  }
  timer_.enable();
}

void StatusConversation::Timer1CheckBaseState() {
  timer_.disable();
  DeviceReport reply{};
  const ReplyCheck check = pollReply(reply) ? checkBaseStateReply(reply) : ReplyCheck::WrongHeader;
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

  const BaseStateReply base = readBaseStateReply(reply);
  download_.deviceVersion = base.version;
  if (!VersionSufficient(base.version)) {
    lastEvent_ = StatusEvent::VersionRefused;
    view_.showVersionDialog(requiredVersion, base.version);
    if (closed_ || closeRequested_) {
      return;
    }
    timer_.next(StatusStep::Close);
    timer_.enable();
    return;
  }

  monitor_.runState = base.state;
  if (notRunning(monitor_.runState)) {
    ClearStatus();
    showStatusText(monitor_.runState);
    view_.addListLine(u"");
    view_.addListLine(u"");
    addListText(kStatusListReady);
    view_.addListLine(u"");
    view_.addListLine(listTextLine(texts_, kStatusListCounter) + format16("%d", base.counter));
    showPower(base.power);
    view_.setProgressPosition(100);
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
  if (!pollReply(reply) || !isContextReply(reply)) {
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
  if (monitor_.runState == kDeviceFinished) {
    monitor_.runState = kDeviceIdle;
  }

  if (monitor_.runState != kDeviceIdle) {
    showProgramList();
    view_.selectListLine(monitor_.currentItem - 1);
    setWRCEnabled(true);  // its mode does not change
    lastEvent_ = StatusEvent::ProgramListShown;
    timer_.next(StatusStep::GetRunState);
    timer_.enable();
    return;
  }

  if (firstProgramFrom(std::max(monitor_.currentItem - 1, 0)) >= 0) {
    view_.addListLine(u"");
    addListText(kStatusListRestart);
    setWRCEnabled(true);
    setWRCMode(ButtonMode::bmRestart, kWRCRestartText);
    lastEvent_ = StatusEvent::RestartOffered;
  }
  // Stopped, with or without the offer: with it, the button is the way on.
}

void StatusConversation::Timer1GetRunState() {
  timer_.disable();
  timer_.next(
      link_.send(buildQueryRunState()) ? StatusStep::CheckRunState : StatusStep::GetBaseState,
      kStatusIntervalMs);
  timer_.enable();
}

void StatusConversation::Timer1CheckRunState() {
  timer_.disable();
  DeviceReport reply{};
  if (!pollReply(reply)) {
    lostContact();
    timer_.enable();
    return;
  }
  switch (checkRunStateReply(reply)) {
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
  if (notRunning(st)) {
    setWRCMode(ButtonMode::bmNone, kWRCWaitText);
    setWRCEnabled(false);
    sound_.PlayWave(kWaveDown);
    lostContact();
    lastEvent_ = StatusEvent::RunEnded;
    timer_.enable();
    return;
  }

  if (st == kDeviceWaits) {
    if (st != monitor_.lastRunState) {
      monitor_.lastRunState = st;
      showStatusText(st);
      view_.clearBox(StatusBox::ListBox4);
      view_.clearBox(StatusBox::ListBox5);
      const int remaining = showTime(StatusBox::ListBox3, run.wholeRemaining);
      monitor_.wholeTotal = showTime(StatusBox::ListBox2, run.wholeTotal);
      showPower(run.power);
      view_.setProgressPosition(ShowProgress(remaining, monitor_.wholeTotal));
      setWRCMode(ButtonMode::bmContinue, kWRCContinueText);
      setWRCEnabled(true);
      sound_.PlayWave(kWaveBom);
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
    view_.setProgressPosition(ShowProgress(remaining, monitor_.wholeTotal));
  }

  if (run.currentItem != monitor_.currentItem) {
    monitor_.currentItem = run.currentItem;
    view_.selectListLine(monitor_.currentItem - 1);
  }
  lastEvent_ = StatusEvent::RunStateShown;
  ++runStatesShown_;
  timer_.next(StatusStep::GetRunState, kRunStatePauseMs);
  timer_.enable();
}

void StatusConversation::lostContact() {
  sound_.PlayWave(kWaveBom);
  lastEvent_ = StatusEvent::ContactLost;
  timer_.next(StatusStep::GetBaseState);
}

void StatusConversation::ClearStatus() {
  view_.clearList();
  for (StatusBox box : {StatusBox::ListBox2, StatusBox::ListBox3, StatusBox::ListBox4,
                        StatusBox::ListBox5, StatusBox::ListBox6}) {
    view_.clearBox(box);
  }
  view_.setPowerPosition(0);
  view_.setProgressPosition(0);
  monitor_.statusShown = -1;
  monitor_.baseNotice = BaseNotice::bnNone;
}

void StatusConversation::showPower(int value) {
  monitor_.lastPower = value;
  view_.setPowerPosition(ShowPower(value));
}

void StatusConversation::showStatusText(int state) {
  if (state == monitor_.statusShown) {
    return;
  }
  view_.setBoxLine(StatusBox::ListBox6, listTextLine(texts_, ShowStatusText(state)));
  monitor_.statusShown = state;
}

void StatusConversation::showProgramList() {
  view_.clearList();
  monitor_.baseNotice = BaseNotice::bnNone;
  for (const std::u16string& line : ShowProgramList(list_, texts_)) {
    view_.addListLine(line);
  }
}

int StatusConversation::showTime(StatusBox box, uint16_t seconds) {
  view_.setBoxLine(box, ShowTime(seconds));
  return seconds;
}

void StatusConversation::setWRCMode(ButtonMode mode, int textNumber) {
  monitor_.buttonMode = mode;
  auto text = [this](int k) {
    return k >= 0 && k < kDialogTextCount ? texts_.dialogTexts[static_cast<size_t>(k)]
                                          : std::u16string();
  };
  view_.setWRCButtonText(text(textNumber), text(textNumber + 1));
}

void StatusConversation::setWRCEnabled(bool enabled) {
  wrcEnabled_ = enabled;
  view_.setWRCButtonEnabled(enabled);
}

void StatusConversation::addListText(int k) {
  view_.addListLine(listTextLine(texts_, k));
}

void StatusConversation::addMessage(int k) {
  view_.addListLine(messageLine(texts_, k));
}

bool StatusConversation::pollReply(DeviceReport& reply) {
  return link_.send(buildPoll()) && link_.receive(reply);
}

int StatusConversation::firstProgramFrom(int k) const {
  const int count = std::clamp(list_.count, 0, kMaxControlItems);
  for (int i = std::max(k, 0); i < count; ++i) {
    if (list_.items[static_cast<size_t>(i)].kind == kKindProgram) {
      return i;
    }
  }
  return -1;
}

}  // namespace vamo
