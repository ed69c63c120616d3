#pragma once
// The download dialog on the console: its view (list lines and progress on standard output, the
// message boxes and the version dialog on standard error, the warning dialog answered as told)
// and its conversation run by the driver in real time to its close, Start pressed as the
// operator asked.
// vamo-cli download runs it alone; the status's restart and the self test run it as the dialogs
// do.
#include <optional>
#include <string>

#include "compose/control_list.h"
#include "conversations/process_values.h"
#include "conversations/update.h"
#include "device/device_link.h"
#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo::cli {

enum class RunningChoice { Ask, Abort, Continue };

class ConsoleDownloadView {
 public:
  // startAsked: Start is asked for on the terminal, so the line that offers it applies.
  ConsoleDownloadView(std::string name, bool quiet, RunningChoice running, bool progressBar,
                      bool askOnTerminal, bool startAsked = true)
      : name_(std::move(name)),
        quiet_(quiet),
        running_(running),
        bar_(progressBar),
        ask_(askOnTerminal),
        startAsked_(startAsked) {}

  // What the conversation shows, as the console shows it.
  void show(const Update& update);
  // The warning's answer as the options or the terminal give it: continueProcessing, or
  // nothing after Ctrl-C (the close box: neither abort nor continue).
  std::optional<bool> answerWarning();

  // Ends a progress bar drawn on the terminal with its line end.
  void endBar();
  // The link whose holder the held-device message names.
  void setLink(const DeviceLink* link) { link_ = link; }

  std::optional<int> message;  // the message box shown, if any
  bool versionRefused = false;

 private:
  void addListLine(int textNumber, const std::u16string& text);
  void setProgressMaximum(int maximum);
  void setProgressPosition(int position);
  void showMessage(int messageNumber, const std::u16string& text);
  void showVersionDialog(const DeviceVersion& required, const DeviceVersion& device);

  std::string name_;
  bool quiet_;
  RunningChoice running_;
  bool bar_;
  bool ask_;
  bool startAsked_;
  bool barShown_ = false;
  bool aborted_ = false;
  std::optional<int> maximum_;
  bool reset_ = false;
  const DeviceLink* link_ = nullptr;
};

struct DownloadDialogOptions {
  std::string name = "vamo-cli download";  // the prefix of what goes to standard error
  bool quiet = false;
  RunningChoice running = RunningChoice::Ask;
  bool start = false;     // Start is pressed once offered (else asked on a terminal)
  bool terminal = false;  // questions may be asked on the terminal
  bool progressBar = false;
};

struct DownloadDialogResult {
  bool startAsked = false;     // Start was offered
  bool startDeclined = false;  // and not pressed: closed with the list loaded
  bool interrupted = false;    // Ctrl-C, the close box
  std::optional<int> message;
  bool versionRefused = false;
};

// The download dialog from its opening to its close, on the calling thread in real time. An
// InterruptGuard must be in place.
DownloadDialogResult runDownloadDialog(DeviceLink& link, ControlList& list,
                                       const ProgramLibrary& library, const LanguageTexts& texts,
                                       DownloadValues& values,
                                       const DownloadDialogOptions& options);

}  // namespace vamo::cli
