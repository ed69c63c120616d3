#pragma once
// The status dialog on the console: its view keeps what the dialog would show and prints what
// changed after every step (the notice or the idle display, the program list with the current
// item marked, the restart offer, a line for each run-state reply that shows something new),
// and its conversation runs in real time with the same 200/700/1000 ms ticks until it stops
// where the dialog's timer would stay disabled, or as the options ask.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/console_download.h"
#include "compose/control_list.h"
#include "conversations/process_values.h"
#include "conversations/status_conversation.h"
#include "conversations/update.h"
#include "device/device_link.h"
#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo::cli {

// The texts the language file leaves empty, as "(list text N)", "(message N)" and
// "(dialog text N)", so that a console without a language file still tells what it shows.
void nameMissingTexts(LanguageTexts& texts);

class ConsoleStatusView {
 public:
  // restart: how the restart's download dialog runs (Start pressed: the press was the
  // operator's request).
  ConsoleStatusView(DeviceLink& link, ControlList& list, const ProgramLibrary& library,
                    const LanguageTexts& texts, ProcessValues& values,
                    DownloadDialogOptions restart, bool bell);

  // Keeps what the dialog would show; the version dialog goes to standard error.
  void show(const Update& update);
  // The restart's download dialog, run to its end.
  void runDownload();

  // Prints what the last call into the conversation showed.
  void print(const StatusConversation& conversation, ButtonMode modeBefore);

  // The restart's download, when one ran: whether the device acknowledged its start.
  std::optional<bool> restartStarted;
  bool restartInterrupted = false;

 private:
  std::string box(StatusBox b) const;
  void showVersionDialog(const DeviceVersion& required, const DeviceVersion& device);

  DeviceLink& link_;
  ControlList& controlList_;
  const ProgramLibrary& library_;
  const LanguageTexts& texts_;
  ProcessValues& values_;
  DownloadDialogOptions restart_;
  bool bell_;

  std::vector<std::u16string> list_;
  int selected_ = -1;
  std::array<std::optional<std::u16string>, 7> boxes_{};
  int power_ = 0;
  int progress_ = 0;
  std::u16string caption_;
  std::optional<std::string> lastReading_;  // the run-state line printed last
};

// vamo-cli gives up on a device that has not given a valid base state for this long while it
// was asked for one (the dialog keeps asking): garbage only, wrong first bytes, and the like.
inline constexpr int64_t kBaseStateGiveUpMs = 10000;

// Watches the conversation after every call into it, at the time of the call.
class BaseStateDeadline {
 public:
  // True once the conversation has been asking for the base state for kBaseStateGiveUpMs
  // without a valid reply; a valid reply, or a step outside the base state's, starts it anew.
  bool expired(const StatusConversation& status, int64_t nowMs);

 private:
  std::optional<int64_t> since_;
  int validSeen_ = 0;
};

enum class PressMode { None, Wait, Continue, Restart };

struct StatusRunOptions {
  bool watch = false;
  PressMode press = PressMode::None;
  bool bell = false;  // the terminal's bell when the device starts waiting
  DownloadDialogOptions restart;
};

// The status dialog from its opening to its close: 0 when it ended as asked, 1 on a notice (or
// no valid base state within kBaseStateGiveUpMs), a version too low, a press that never came or
// a restart whose download did not start, 130 after Ctrl-C. An InterruptGuard must be in place.
int runStatusDialog(DeviceLink& link, ControlList& list, const ProgramLibrary& library,
                    const LanguageTexts& texts, ProcessValues& values,
                    const StatusRunOptions& options);

}  // namespace vamo::cli
