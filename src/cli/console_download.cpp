#include "cli/console_download.h"

#include <iostream>

#include "base/u16.h"
#include "cli/console_session.h"
#include "conversations/download_conversation.h"
#include "conversations/real_time_timer.h"
#include "conversations/sound_player.h"
#include "conversations/version_check.h"

namespace vamo::cli {

void ConsoleDownloadView::addListLine(int textNumber, const std::u16string& text) {
  if (quiet_) {
    return;
  }
  endBar();
  std::cout << (text.empty() ? "(list text " + std::to_string(textNumber) + ")" : toUtf8(text))
            << std::endl;
}

void ConsoleDownloadView::setProgressMaximum(int maximum) {
  maximum_ = maximum;
  reset_ = true;
}

void ConsoleDownloadView::setProgressPosition(int position) {
  // The bar counts once the transfer has its size; its reset to 0 then is no frame sent.
  const bool reset = reset_ && position == 0;
  reset_ = false;
  if (quiet_ || !maximum_ || reset) {
    return;
  }
  if (bar_) {
    constexpr int kWidth = 30;
    const int filled = *maximum_ > 0 ? kWidth * position / *maximum_ : kWidth;
    std::cout << "\r[" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(kWidth - filled), '.') << "] " << position << "/"
              << *maximum_ << std::flush;
    barShown_ = true;
  } else {
    std::cout << "progress " << position << "/" << *maximum_ << std::endl;
  }
}

void ConsoleDownloadView::showMessage(int messageNumber, const std::u16string& text,
                                      const std::u16string&) {
  endBar();
  message = messageNumber;
  std::cerr << name_ << ": " << (text.empty() ? fallbackMessage(messageNumber) : toUtf8(text))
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

WarningAnswer ConsoleDownloadView::askWarning() {
  endBar();
  std::cerr << name_ << ": the device is running a process" << std::endl;
  WarningAnswer answer = WarningAnswer::ContinueProcessing;
  if (running_ == RunningChoice::Abort && !aborted_) {
    answer = WarningAnswer::Abort;  // once: still running after it, it is left running
  } else if (running_ == RunningChoice::Ask && ask_ && !aborted_) {
    answer = askYes("Abort the process running in the device?") ? WarningAnswer::Abort
                                                                : WarningAnswer::ContinueProcessing;
    if (interrupted()) {
      answer = WarningAnswer::Unanswered;  // the close box: neither abort nor continue
    }
  }
  if (answer == WarningAnswer::Abort) {
    aborted_ = true;
    std::cerr << name_ << ": aborting it" << std::endl;
  } else if (answer == WarningAnswer::ContinueProcessing) {
    std::cerr << name_ << ": it goes on; nothing was loaded" << std::endl;
  }
  return answer;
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
  ConsoleDownloadView view(o.name, o.quiet, o.running, o.progressBar, o.terminal);
  SilentSoundPlayer sounds;  // a console has no sounds to play
  DownloadConversation conversation(link, list, library, texts, values, view, sounds);
  DownloadDialogResult result;

  // The dialog's timer: armed after every call into the conversation from the conversation's
  // interval, as a single-shot timer would be.
  conversation.FormActivate();
  RealTimeTimer timer;
  timer.arm();
  while (!conversation.closeRequested() && !interrupted()) {
    if (conversation.timerEnabled()) {
      if (!timer.sleepToDue(conversation.timerIntervalMs(), interrupted)) {
        break;
      }
      conversation.tick();
      timer.arm();
    } else if (conversation.startEnabled() && !result.startAsked) {
      result.startAsked = true;
      view.endBar();
      const bool press = o.start || (o.terminal && askYes("Start the device?"));
      if (interrupted()) {
        break;
      }
      if (press) {
        conversation.StartButtonClick();
        timer.arm();
      } else {
        result.startDeclined = true;
        conversation.CloseButtonClick();
      }
    } else if (conversation.closeEnabled()) {
      conversation.CloseButtonClick();  // the start was not acknowledged: only Close is left
    } else {
      break;  // nothing more can happen
    }
  }
  conversation.FormClose();
  view.endBar();
  result.interrupted = interrupted();
  result.message = view.message;
  result.versionRefused = view.versionRefused;
  return result;
}

}  // namespace vamo::cli
