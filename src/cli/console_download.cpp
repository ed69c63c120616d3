/*
 * Runs a download conversation on the console, with the view printing what the conversation
 * reports and the driver stepping it in real time. Each update passes through show to standard
 * output or standard error. After each call the driver asks the after lambda for the next step: it
 * answers an open question, presses Start or Close, or leaves the conversation to go on by itself.
 * What the operator saw or chose is gathered in the result. A progress bar leaves its line open,
 * so endBar has to run before other output.
 */
#include "cli/console_download.h"

#include <iostream>

#include "base/u16.h"
#include "cli/console_session.h"
#include "conversations/conversation_driver.h"
#include "conversations/download_conversation.h"
#include "conversations/version_check.h"

namespace vamo::cli {

void ConsoleDownloadView::show(const Update& u) {
  switch (u.kind) {
    case UpdateKind::AddLine:
      addListLine(u.number, u.text);
      break;
    case UpdateKind::ProgressMaximum:
      setProgressMaximum(u.value);
      break;
    case UpdateKind::ProgressPosition:
      setProgressPosition(u.value);
      break;
    case UpdateKind::AskMessage:
      showMessage(u.number, u.text);
      break;
    case UpdateKind::AskVersion:
      showVersionDialog(u.required, u.device);
      break;
    case UpdateKind::AskWarning:
      endBar();
      std::cerr << name_ << ": the device is running a process" << std::endl;
      break;
    default:
      break;  // a console has no buttons to enable and no sounds to play
  }
}

// A line without text is shown by its number, so output stays usable when no language file was
// loaded.
void ConsoleDownloadView::addListLine(int textNumber, const std::u16string& text) {
  // "Press Start to begin." tells what to do only where Start is asked for.
  if (quiet_ || (textNumber == kListStartOffered && !startAsked_)) {
    return;
  }
  endBar();
  std::cout << (text.empty() ? "(list text " + std::to_string(textNumber) + ")" : toUtf8(text))
            << std::endl;
}

// Arms reset_, so that the next position is swallowed if it is 0.
void ConsoleDownloadView::setProgressMaximum(int maximum) {
  maximum_ = maximum;
  reset_ = true;
}

void ConsoleDownloadView::setProgressPosition(int position) {
  // The bar counts once the transfer has its size; its reset to 0 then is no frame sent.
  const bool reset = reset_ && position == 0;
  // Cleared by the first position whatever its value, so a later 0 is shown as real progress.
  reset_ = false;
  if (quiet_ || !maximum_ || reset) {
    return;
  }
  if (bar_) {
    constexpr int kWidth = 30;
    // At position 45 of 90 this is 30 * 45 / 90 = 15 marks and 15 dots; a maximum of 0 draws a
    // full bar instead of dividing by zero.
    const int filled = *maximum_ > 0 ? kWidth * position / *maximum_ : kWidth;
    std::cout << "\r[" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(kWidth - filled), '.') << "] " << position << "/"
              << *maximum_ << std::flush;
    barShown_ = true;
  } else {
    std::cout << "progress " << position << "/" << *maximum_ << std::endl;
  }
}

// The number is kept for the result even though the box is only printed; the holder's process is
// added only for the held-device message and only once a link is set.
void ConsoleDownloadView::showMessage(int messageNumber, const std::u16string& text) {
  endBar();
  message = messageNumber;
  std::cerr << name_ << ": " << (text.empty() ? fallbackMessage(messageNumber) : toUtf8(text))
            << (messageNumber == kMessageDeviceHeld && link_ ? deviceHolderNote(*link_) : "")
            << std::endl;
}

void ConsoleDownloadView::showVersionDialog(const DeviceVersion& required,
                                            const DeviceVersion& device) {
  endBar();
  versionRefused = true;
  std::cerr << name_ << ": the device's version is too low\n"
            << "  required version: " << toUtf8(FormatVersion(required)) << "\n"
            << "  device version:   " << toUtf8(FormatVersion(device)) << std::endl;
}

// Continue is the default: it also holds for Ask without a terminal, and for any warning that
// comes after an abort was already given.
std::optional<bool> ConsoleDownloadView::answerWarning() {
  bool continueProcessing = true;
  if (running_ == RunningChoice::Abort && !aborted_) {
    continueProcessing = false;  // once: still running after it, it is left running
  } else if (running_ == RunningChoice::Ask && ask_ && !aborted_) {
    continueProcessing = !askYes("Abort the process running in the device?");
    // Ctrl-C makes askYes return false, which would read as a wish to continue; hence the check
    // before the answer is used.
    if (interrupted()) {
      return std::nullopt;  // the close box: neither abort nor continue
    }
  }
  if (!continueProcessing) {
    aborted_ = true;
    std::cerr << name_ << ": aborting it" << std::endl;
  } else {
    std::cerr << name_ << ": it goes on; nothing was loaded" << std::endl;
  }
  return continueProcessing;
}

void ConsoleDownloadView::endBar() {
  if (barShown_) {
    std::cout << std::endl;
    barShown_ = false;
  }
}

DownloadDialogResult runDownloadDialog(DeviceLink& link, ControlList& list,
                                       const ProgramLibrary& library, const LanguageTexts& texts,
                                       DownloadValues& values, const DownloadDialogOptions& o) {
  // The last argument is startAsked: the operator is asked for Start only when the options don't
  // press it and a terminal is there, and only then does the line offering Start make sense.
  ConsoleDownloadView view(o.name, o.quiet, o.running, o.progressBar, o.terminal,
                           !o.start && o.terminal);
  view.setLink(&link);
  DownloadConversation conversation(link, list, library, texts, values,
                                    [&view](const Update& u) { view.show(u); });
  DownloadDialogResult result;
  RealTimeClock clock;
  ConversationDriver driver(conversation, clock);

  // After every call: the question's answer, or the operator's press once nothing is due.
  auto after = [&]() -> DriverNext {
    if (interrupted()) {
      return DriverNext::finish();
    }
    switch (conversation.question()) {
      case Question::Warning: {
        const std::optional<bool> answer = view.answerWarning();
        if (!answer) {
          return DriverNext::finish();
        }
        // The answer is captured by value, because the optional it comes from is gone once this
        // lambda has returned.
        return DriverNext::deliver(
            [&conversation, cont = *answer] { conversation.answer(Question::Warning, cont); });
      }
      case Question::Message:
      case Question::Version: {
        const Question q = conversation.question();
        return DriverNext::deliver(
            [&conversation, q] { conversation.answer(q); });  // shown: dismissed
      }
      default:
        break;
    }
    if (conversation.closeRequested() || conversation.timerEnabled()) {
      return {};
    }
    // Start is offered once; if it is enabled again later, control falls through to the Close
    // check below.
    if (conversation.startEnabled() && !result.startAsked) {
      result.startAsked = true;
      view.endBar();
      // With neither the start option nor a terminal there is no press, which counts as declined
      // and closes the dialog.
      const bool press = o.start || (o.terminal && askYes("Start the device?"));
      if (interrupted()) {
        return DriverNext::finish();
      }
      if (press) {
        return DriverNext::deliver([&conversation] { conversation.StartButtonClick(); });
      }
      result.startDeclined = true;
      return DriverNext::deliver([&conversation] { conversation.CloseButtonClick(); });
    }
    if (conversation.closeEnabled()) {
      // The start was not acknowledged: only Close is left.
      return DriverNext::deliver([&conversation] { conversation.CloseButtonClick(); });
    }
    return {};  // nothing more can happen
  };
  driver.run([&conversation] { conversation.FormActivate(); }, after, interrupted);
  // Runs after an interrupt too, so the conversation is closed however the driver's run ended.
  conversation.FormClose();
  view.endBar();
  result.interrupted = interrupted();
  result.message = view.message;
  result.versionRefused = view.versionRefused;
  return result;
}

}  // namespace vamo::cli
