/*
 * Runs the status conversation on a console and turns its course into an exit code. Updates from
 * the conversation go through show into the view's fields, and print turns those fields into lines
 * according to the last event. After a call into the conversation, runStatusDialog first answers
 * an open question, running a restart's download if that is what was asked, and otherwise prints
 * and decides whether the command ends. The view, the conversation and the download share one
 * ProcessValues, which is how the button mode and the pending start pass between them.
 */
#include "cli/console_status.h"

#include <algorithm>
#include <functional>
#include <iostream>

#include "base/u16.h"
#include "cli/console_session.h"
#include "conversations/conversation_driver.h"
#include "conversations/version_check.h"

namespace vamo::cli {
namespace {

// A text that is already there stays as it is; an empty list text 10 becomes "(list text 10)".
void nameIfEmpty(std::u16string& text, const char* what, int k) {
  if (text.empty()) {
    text = fromAscii(std::string("(") + what + " " + std::to_string(k) + ")");
  }
}

// Drops leading spaces but keeps trailing ones; a text of nothing but spaces comes back empty.
std::string trimmed(const std::u16string& text) {
  const size_t from = text.find_first_not_of(u' ');
  return from == std::u16string::npos ? std::string() : toUtf8(text.substr(from));
}

// PressMode::None matches no button mode, so without a press asked for the answer is false.
bool modeReached(PressMode press, ButtonMode mode) {
  switch (press) {
    case PressMode::Wait:
      return mode == ButtonMode::bmWait;
    case PressMode::Continue:
      return mode == ButtonMode::bmContinue;
    case PressMode::Restart:
      return mode == ButtonMode::bmRestart;
    case PressMode::None:
      break;
  }
  return false;
}

const char* pressName(PressMode press) {
  switch (press) {
    case PressMode::Wait:
      return "wait";
    case PressMode::Continue:
      return "continue";
    case PressMode::Restart:
      return "restart";
    case PressMode::None:
      break;
  }
  return "";
}

// Why the dialog stopped before its button came to the mode asked for.
void explainPressNotReached(const std::string& name, PressMode press,
                            const StatusConversation& status) {
  // The last event picks the reason. An idle device gets its own wording for a restart, because
  // there the missing thing is an interrupted list, while wait and continue need a running one.
  const char* why =
      status.lastEvent() == StatusEvent::RestartOffered
          ? "the device is idle, and its interrupted list can be restarted"
      : status.lastEvent() == StatusEvent::IdleShown
          ? (press == PressMode::Restart ? "the device is idle, with no interrupted list to restart"
                                         : "the device is idle: it runs no list")
          : "the dialog stopped";
  std::cerr << name << ": --press " << pressName(press)
            << ": the run-control button never came to it; " << why << std::endl;
}

}  // namespace

void nameMissingTexts(LanguageTexts& texts) {
  for (int k : {0, 1, 3, 10, 11, 12, 13, 14, 15, 16, 17}) {
    nameIfEmpty(texts.listTexts[static_cast<size_t>(k)], "list text", k);
  }
  for (int k : {4, 5, 6}) {
    nameIfEmpty(texts.messages[static_cast<size_t>(k)], "message", k);
  }
  for (int k = 42; k <= 47; ++k) {
    nameIfEmpty(texts.dialogTexts[static_cast<size_t>(k)], "dialog text", k);
  }
}

ConsoleStatusView::ConsoleStatusView(DeviceLink& link, ControlList& list,
                                     const ProgramLibrary& library, const LanguageTexts& texts,
                                     ProcessValues& values, DownloadDialogOptions restart,
                                     bool bell)
    : link_(link),
      controlList_(list),
      library_(library),
      texts_(texts),
      values_(values),
      restart_(std::move(restart)),
      bell_(bell) {}

// Apart from the version dialog, nothing is printed here: the fields gather the updates of a whole
// call, and print shows them together afterwards.
void ConsoleStatusView::show(const Update& u) {
  auto boxOf = [this](int number) -> std::optional<std::u16string>& {
    // The number is clamped to the seven boxes, 0 to 6, so that one out of range cannot index past
    // the array: 9 would land on box 6.
    return boxes_[static_cast<size_t>(std::clamp(number, 0, static_cast<int>(boxes_.size()) - 1))];
  };
  switch (u.kind) {
    case UpdateKind::ClearList:
      list_.clear();
      break;
    case UpdateKind::AddLine:
      list_.push_back(u.text);
      break;
    case UpdateKind::SelectLine:
      selected_ = u.value;
      break;
    case UpdateKind::ClearBox:
      // A cleared box holds no value, which differs from a box holding an empty text: print leaves
      // out the current item's times when ListBox4 has no value.
      boxOf(u.number).reset();
      break;
    case UpdateKind::SetBoxLine:
      boxOf(u.number) = u.text;
      break;
    case UpdateKind::PowerPosition:
      power_ = u.value;
      break;
    case UpdateKind::ProgressPosition:
      progress_ = u.value;
      break;
    case UpdateKind::WRCText:
      caption_ = u.text;
      break;
    case UpdateKind::AskVersion:
      showVersionDialog(u.required, u.device);
      break;
    default:
      break;  // the bell stands for the one sound a console needs
  }
}

void ConsoleStatusView::showVersionDialog(const DeviceVersion& required,
                                          const DeviceVersion& device) {
  std::cerr << restart_.name << ": the device's version is too low\n"
            << "  required version: " << toUtf8(FormatVersion(required)) << "\n"
            << "  device version:   " << toUtf8(FormatVersion(device)) << std::endl;
}

// Runs to the end of the download before returning, so the status conversation stands still
// meanwhile. Its outcome is left in restartStarted and restartInterrupted, which runStatusDialog
// reads after a later call.
void ConsoleStatusView::runDownload() {
  // Items count from 1 on the console, as the device's current item does.
  std::cout << "restart: downloading the list to start at item " << values_.download.startItem + 1
            << std::endl;
  const DownloadDialogResult result =
      runDownloadDialog(link_, controlList_, library_, texts_, values_.download, restart_);
  // The start counts as made when the dialog has cleared startPending; the result itself is asked
  // just about the interruption.
  restartStarted = !values_.download.startPending;
  restartInterrupted = result.interrupted;
}

// Empty both for a cleared box and for one holding spaces, so a caller that must tell these apart
// looks at boxes_ itself.
std::string ConsoleStatusView::box(StatusBox b) const {
  const auto& text = boxes_[static_cast<size_t>(b)];
  return text ? trimmed(*text) : std::string();
}

void ConsoleStatusView::print(const StatusConversation& status, ButtonMode modeBefore) {
  // A reading is printed again only after something else was: a device that waits, or answers
  // the same, would otherwise fill the screen with one line.
  if (status.lastEvent() != StatusEvent::RunStateShown && status.lastEvent() != StatusEvent::None) {
    lastReading_.reset();
  }
  switch (status.lastEvent()) {
    case StatusEvent::NoticeShown: {
      // The held-device notice names the holder where it can.
      const bool held = values_.monitor.baseNotice == BaseNotice::bnHeld;
      for (const std::u16string& line : list_) {
        if (line.empty()) continue;
        std::cout << toUtf8(line);
        // The holder's note goes on the line equal to the held message, so the conversation and
        // this view must work from the same texts, with missing ones named beforehand.
        if (held && line == texts_.messages[static_cast<size_t>(kStatusMessageDeviceHeld)]) {
          std::cout << deviceHolderNote(link_);
        }
        std::cout << "\n";
      }
      break;
    }
    case StatusEvent::IdleShown:
      std::cout << box(StatusBox::ListBox6) << "\n";
      for (const std::u16string& line : list_) {
        if (!line.empty()) std::cout << toUtf8(line) << "\n";
      }
      std::cout << "power " << power_ << "\n";
      break;
    case StatusEvent::RestartOffered:
      // The offer is taken from the last line of the list; with an empty list a blank line is
      // printed.
      std::cout << (list_.empty() ? std::string() : toUtf8(list_.back())) << "\n";
      break;
    case StatusEvent::ProgramListShown:
      for (size_t i = 0; i < list_.size(); ++i) {
        // While selected_ is still -1 no line matches, and all are indented without a mark.
        std::cout << (static_cast<int>(i) == selected_ ? "> " : "  ") << toUtf8(list_[i]) << "\n";
      }
      break;
    case StatusEvent::RunStateShown: {
      std::string reading = box(StatusBox::ListBox6) + "  item " +
                            std::to_string(status.monitor().currentItem) + "  whole " +
                            box(StatusBox::ListBox3) + " of " + box(StatusBox::ListBox2);
      if (boxes_[static_cast<size_t>(StatusBox::ListBox4)]) {
        reading += "  this item " + box(StatusBox::ListBox5) + " of " + box(StatusBox::ListBox4);
      }
      reading += "  power " + std::to_string(power_) + "  progress " + std::to_string(progress_);
      // The whole line is compared, so a change of the power alone prints it again. After a reset
      // lastReading_ has no value and differs from any reading, so the next one is printed even if
      // it repeats the earlier text.
      if (reading != lastReading_) {
        std::cout << reading << "\n";
        lastReading_ = std::move(reading);
      }
      // Announced on the change into bmContinue, not while it lasts, so a long wait rings the bell
      // once. The test stands outside the comparison above: the announcement does not depend on
      // the reading being new.
      if (status.monitor().buttonMode == ButtonMode::bmContinue &&
          modeBefore != ButtonMode::bmContinue) {
        std::cout << "the device waits for the operator (" << toUtf8(caption_) << ")"
                  << (bell_ ? "\a" : "") << "\n";
      }
      break;
    }
    case StatusEvent::RunEnded:
      std::cout << "the run has ended\n";
      break;
    case StatusEvent::ContactLost:
      std::cout << "contact with the device was lost\n";
      break;
    case StatusEvent::EndWithoutRun:  // no run of this command's: nothing has ended
    case StatusEvent::VersionRefused:
    case StatusEvent::None:
      break;
  }
  // The lines above end in a plain newline; one flush here brings them out at once, also when the
  // output is a pipe.
  std::cout << std::flush;
}

// The count starts at the first call that finds the conversation asking. Asked first at 5000 ms
// with no valid reply, it is false at 14999 and true at 15000. A valid reply at 12000 moves the
// start there, and the limit to 22000.
bool BaseStateDeadline::expired(const StatusConversation& status, int64_t nowMs) {
  if (!status.askingBaseState() || status.validBaseStates() != validSeen_) {
    validSeen_ = status.validBaseStates();
    since_.reset();
  }
  if (!status.askingBaseState()) {
    return false;
  }
  if (!since_) {
    since_ = nowMs;
  }
  return nowMs - *since_ >= kBaseStateGiveUpMs;
}

int runStatusDialog(DeviceLink& link, ControlList& list, const ProgramLibrary& library,
                    const LanguageTexts& texts, ProcessValues& values, const StatusRunOptions& o) {
  ConsoleStatusView view(link, list, library, texts, values, o.restart, o.bell);
  StatusConversation status(link, list, texts, values, [&view](const Update& u) { view.show(u); });
  status.setRunObserver(o.observer);
  RealTimeClock clock;
  ConversationDriver driver(status, clock);
  BaseStateDeadline deadline;
  // Cleared when the click is handed to the driver; until then neither a shown run state nor the
  // end of a run ends the command.
  bool pressPending = o.press != PressMode::None;
  int shownAtPress = 0;
  std::optional<int> code;
  ButtonMode before = values.monitor.buttonMode;  // as the call that just ran found it

  // After every call into the conversation: its question answered, what it showed, and whether
  // the command ends.
  auto decide = [&]() -> DriverNext {
    // A question returns before the printing and the ending checks below; those follow after the
    // call that delivers the answer.
    if (status.question() == Question::Download) {
      view.runDownload();  // whatever its outcome, its end goes back to the conversation
      return DriverNext::deliver([&status] { status.answer(Question::Download); });
    }
    if (status.question() == Question::Version) {
      return DriverNext::deliver(
          [&status] { status.answer(Question::Version); });  // shown: dismissed
    }
    // Printing comes before the checks that end the command, so a notice or the last reading is
    // shown before the exit code is settled.
    view.print(status, before);
    // Tested ahead of the other endings, so Ctrl-C gives 130 even when a notice came with the same
    // call.
    if (interrupted() || view.restartInterrupted) {
      code = kInterrupted;
      return DriverNext::finish();
    }
    if (status.lastEvent() == StatusEvent::NoticeShown || status.closeRequested()) {
      code = 1;  // a base notice, or the version too low
      return DriverNext::finish();
    }
    if (deadline.expired(status, clock.nowMs())) {
      std::cout << toUtf8(messageLine(texts, kStatusMessageBadReply)) << std::endl;
      code = 1;  // no valid base state for too long, for whatever reason
      return DriverNext::finish();
    }
    // Without a value no restart was downloaded, and with true the dialog goes on to follow the
    // run; false alone ends the command.
    if (view.restartStarted && !*view.restartStarted) {
      code = 1;  // the restart's download failed or was not started
      return DriverNext::finish();
    }
    if (pressPending) {
      // The mode alone is not enough: the button must also be enabled, otherwise the press stays
      // pending for a later call.
      if (modeReached(o.press, values.monitor.buttonMode) && status.wrcEnabled()) {
        pressPending = false;
        // Taken before the click, so that only a run state shown after it counts as its effect:
        // with 4 shown at the press, the fifth ends the command with 0.
        shownAtPress = status.runStatesShown();
        return DriverNext::deliver([&status] { status.WRCButtonClick(); });
      }
      // Tested after the press, since a dialog that has stopped may still offer the wanted button
      // enabled.
      if (status.stopped()) {
        explainPressNotReached(o.restart.name, o.press, status);
        code = 1;
        return DriverNext::finish();
      }
      return {};
    }
    // Without --watch the end of a run ends the command too: the dialog would go back to the
    // base state, and a device whose base state still says running would bring it here again.
    const bool runEnded = !o.watch && status.lastEvent() == StatusEvent::RunEnded;
    // Once pressed, the next run state ends the command even with --watch.
    if (o.press != PressMode::None) {
      if (status.runStatesShown() > shownAtPress || status.stopped() || runEnded) {
        code = 0;
        return DriverNext::finish();
      }
      return {};
    }
    // Without a press, --watch goes on until the dialog stops; otherwise the first run state shown
    // is enough.
    if (status.stopped() || runEnded ||
        (!o.watch && status.lastEvent() == StatusEvent::RunStateShown)) {
      code = 0;
      return DriverNext::finish();
    }
    return {};
  };
  auto after = [&]() -> DriverNext {
    DriverNext next = decide();
    // Must follow decide, whose print compares the new button mode with the one before the call.
    before = values.monitor.buttonMode;
    return next;
  };

  // The last argument lets the driver look for Ctrl-C itself, not just after a call.
  switch (driver.run([&status] { status.FormActivate(); }, after, interrupted)) {
    case DriverEnd::Ended:
      break;
    case DriverEnd::Stopped:
      code = kInterrupted;
      break;
    case DriverEnd::Closing:
    case DriverEnd::Idle:
      code = 1;  // nothing more can happen
      break;
  }
  // The conversation is closed on all ends alike. The code has a value by then: decide sets it
  // before each finish, and the other ends set it in the switch.
  status.FormClose();
  return *code;
}

}  // namespace vamo::cli
