#pragma once
// The download dialog's conversation with the device, without its window: the opening
// sequence, the timer steps that load the control list's image frame by frame, the checksum
// comparison with its resends, and the start. The dialog (a Qt form, vamo-cli's console, a
// test's recorder) shows the updates it is handed, and drives it by calling FormActivate once,
// tick() whenever the timer is due, the two clicks, the answers to its questions (the message
// box, the version dialog, the warning) and FormClose.
#include <array>
#include <string>

#include "compose/control_list.h"
#include "conversations/conversation_base.h"
#include "conversations/process_values.h"
#include "conversations/run_events.h"
#include "conversations/sound_player.h"
#include "device/device_link.h"
#include "device/download_image.h"
#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo {

// The step Timer1 runs next.
enum class DownloadStep {
  None,
  GetStartBase,
  ReStart,
  InfoHead,
  Control,
  Indexs,
  Therapies,
  GetControl,
  CheckResult,
  CheckStart,
  Close,
};

// The four sections of a download, in the order they are sent.
enum class DownloadSection { InfoHead = 0, Control = 1, Indexes = 2, Therapies = 3 };

inline constexpr int kDownloadIntervalMs = 200;
inline constexpr int kAbortWaitMs = 800;
inline constexpr int kMaxComparisons = 3;

// The numbers of the texts this dialog shows.
inline constexpr int kListCalling = 4;    // the dialog opens and calls the device
inline constexpr int kListBaseState = 5;  // each base-state read
inline constexpr int kListTransfer = 6;   // the transfer begins
inline constexpr int kListLoaded = 7;     // with 8: the device holds the download
inline constexpr int kListStartOffered = 8;
inline constexpr int kListNotStarted = 9;  // the start was not acknowledged
inline constexpr int kMessageCaption = 0;
inline constexpr int kMessageNotSent = 4;     // no device
inline constexpr int kMessageNoReply = 5;     // no reply or a wrong header
inline constexpr int kMessageEmptyState = 6;  // an empty base-state reply
inline constexpr int kMessageCompared = 7;    // the third comparison still differed
// kMessageDeviceHeld (10): another program holds the device

class DownloadConversation final : public ConversationBase<DownloadStep> {
 public:
  // Everything by reference: the conversation owns none of it. buildImage writes the program
  // items' firstStep, stepCount and seconds into list. The updates go to `updates`, in order.
  DownloadConversation(DeviceLink& link, ControlList& list, const ProgramLibrary& library,
                       const LanguageTexts& texts, DownloadValues& values, UpdateSink updates);

  // Who hears of the download's moments (started, loaded, refused, failed, the run started);
  // nobody by default.
  void setRunObserver(RunObserver* observer) { observer_ = observer; }

  // The opening sequence, run once when the dialog is shown.
  void FormActivate();

  // The buttons. A click on a button that is disabled, while a question waits, or after the
  // dialog asked to close, is dropped (it can only be a late, queued one).
  void StartButtonClick();
  void CloseButtonClick();

  // The steps, each run by tick() when due; public so that each can be named and tested.
  void Timer1GetStartBase();
  void Timer1ReStart();
  void Timer1InfoHead();
  void Timer1Control();
  void Timer1Indexs();
  void Timer1Therapies();
  void Timer1GetControl();
  void Timer1CheckResult();
  void Timer1CheckStart();
  void Timer1Close();

  // Picks the first pending section (skipping an empty index or therapy section) and sets the
  // timer's step; Timer1GetControl when none is left.
  void nextSection();
  // The error exit: message box with messages n; once it is dismissed, Timer1Close at the
  // current interval.
  void failDownload(int message);

  // State, for the dialog and for tests.
  bool sectionPending(DownloadSection s) const { return pending_[index(s)]; }
  int sectionCursor() const { return sectionCursor_; }
  int progressCount() const { return progressCount_; }
  int progressStart(DownloadSection s) const { return progressStart_[index(s)]; }
  int progressMaximum() const { return progressMaximum_; }
  int retryCount() const { return retryCount_; }
  bool startEnabled() const { return startEnabled_; }
  bool closeEnabled() const { return closeEnabled_; }
  const DownloadImage& image() const { return image_; }

 private:
  static constexpr size_t index(DownloadSection s) { return static_cast<size_t>(s); }

  void runStep(DownloadStep s) override;
  void tell(RunEventKind kind, int value = 0);
  // A list refused before it was loaded: told as a refusal, asked as failDownload asks it.
  void refuseDownload(int message);
  void showFailure(int message);
  // The rest of the step after a question: the box or the version dialog closes the dialog,
  // the warning's answer continues or aborts.
  void answered(Question asked, bool continueProcessing) override;
  // A download under way when the dialog closes was broken off: told so.
  void closing() override;

  void addListText(int k);
  void setStartEnabled(bool enabled);
  void setCloseEnabled(bool enabled);
  // Sends one request; false (after failDownload(4)) when no device opened.
  bool sendOrFail(const Request& request);
  // Receives one reply; false (after failDownload(5)) when no device opened.
  bool receiveOrFail(DeviceReport& reply);
  // After a load frame: the bar shows this frame's position, the count moves on.
  void frameSent();

  ControlList& list_;
  const ProgramLibrary& library_;
  const LanguageTexts& texts_;
  DownloadValues& values_;
  RunObserver* observer_ = nullptr;
  bool underWay_ = false;  // told started, and neither loaded, refused nor failed since

  DownloadImage image_;
  std::array<bool, 4> pending_{};
  std::array<int, 4> progressStart_{};
  int sectionCursor_ = 0;
  int progressCount_ = 0;
  int progressMaximum_ = 0;
  int retryCount_ = 0;
  bool startEnabled_ = false;
  bool closeEnabled_ = false;
};

}  // namespace vamo
