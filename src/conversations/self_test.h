#pragma once
// The self test: the accessories warning, then the one test item downloaded with the download
// marked as a test, then the status dialog after an acknowledged start. The caller (the main
// window's rules, vamo-cli) shows the three dialogs through SelfTestHost.
#include <cstdint>

#include "compose/control_list.h"
#include "conversations/process_values.h"

namespace vamo {

inline constexpr int32_t kSelfTestSeconds = 240;  // the device's built-in test step
inline constexpr uint8_t kSelfTestMode = 'X';

// TSTWForm without its window: startChosen is true only when it was left with Start; the close
// box and Escape count as Cancel.
class SelfTestWarning {
 public:
  void FormActivate() { startChosen_ = false; }
  void StartButtonClick() { startChosen_ = true; }
  void CancelButtonClick() {}
  bool startChosen() const { return startChosen_; }

 private:
  bool startChosen_ = false;
};

class SelfTestHost {
 public:
  virtual ~SelfTestHost() = default;
  // TSTWForm, modally: its startChosen.
  virtual bool showSelfTestWarning() = 0;
  // TDlForm, modally, on the control list as it stands; returns when it has closed.
  virtual void runDownloadDialog() = 0;
  // TStatForm, modally; returns when it has closed.
  virtual void runStatusDialog() = 0;
};

enum class SelfTestOutcome {
  Cancelled,   // the warning was not confirmed: nothing changed
  NotStarted,  // the download ended without the start acknowledged
  Watched,     // started, and the status dialog has been shown
};

// TestButtonClick. The list the operator composed (items, count, selected) is kept aside while
// the test item takes its place, and comes back when the test is over: at once when no status
// dialog follows, else after that dialog has closed, which sees the test item (the download
// left the list empty and its context step reads the device's list) as a restart from it does.
// downloadMode stays 'X'; the device goes on holding the test item.
SelfTestOutcome TestButtonClick(SelfTestHost& host, ControlList& list, DownloadValues& values,
                                int32_t programCount);

}  // namespace vamo
