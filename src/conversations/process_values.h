#pragma once
// The values the device dialogs hand each other across the whole run of the application: what
// the download was asked to do and how it ended, and what the status monitor keeps between its
// openings. One instance lives in World; the main window, the dialogs, the self test and
// vamo-cli all reach it through a reference.
#include <cstdint>

#include "device/device_states.h"

namespace vamo {

struct DownloadValues {
  bool startPending =
      false;              // set when a download opens, cleared only by the start acknowledgement
  int32_t startItem = 0;  // the control item StartRun starts at
  uint8_t downloadMode = 'P';     // 'P' or 'X' (self test), the first byte of the info head's name
  DeviceVersion deviceVersion{};  // written by every valid base-state reply
  bool continueProcessing = false;  // the warning dialog's answer
};

enum class ButtonMode { bmNone = 0, bmWait = 1, bmContinue = 2, bmRestart = 3 };
enum class BaseNotice { bnNone, bnNoDevice, bnNoData, bnBadReply, bnHeld };

// The status monitor's state; each activation resets only some of it.
struct MonitorState {
  int32_t runState = 0;
  int32_t currentItem = -1;
  int32_t lastRunState = -1;
  int32_t statusShown = -1;
  ButtonMode buttonMode = ButtonMode::bmNone;
  int32_t emptyReplies = 0;  // empty run-state replies and ones that did not come, in a row
  BaseNotice baseNotice = BaseNotice::bnNone;
  bool storedRun = false;   // only idle base-state replies change it
  int32_t lastPower = 256;  // no low-power test meets it before a power value has come
  int32_t wholeTotal = 0;
};

struct ProcessValues {
  DownloadValues download;
  MonitorState monitor;
};

}  // namespace vamo
