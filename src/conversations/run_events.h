#pragma once
// What the operator may want to look back on or be called for: the moments of a download, a run
// and a self test, told by the conversations to one observer as they happen. The observer is
// called on the conversation's own thread and must not wait for anything.
#include "compose/control_list.h"

namespace vamo {

// The numbers are stored in the run journal: keep them, add new ones at the end. Items are
// counted from 1, as the operator counts the lines of the control list.
enum class RunEventKind {
  DownloadStarted = 1,     // the device is called for a download
  DownloadLoaded = 2,      // the device holds the control list
  DownloadRefused = 3,     // value: the message that refused the list before the device heard it
  DownloadFailed = 4,      // value: the message the download ended with
  RunStarted = 5,          // the device acknowledged the start; value: the item it started at
  RunEnded = 6,            // a watched run came to its end
  Waiting = 7,             // the device started waiting for the operator; value: the current item
  Continued = 8,           // the operator let it go on; value: the current item
  Restart = 9,             // the interrupted list is downloaded again; value: the item it starts at
  ContactLost = 10,        // the device stopped answering during a watched run
  SelfTest = 11,           // value: 1 when the test was started, 0 when its download ended without
  OperatorAborted = 12,    // the operator aborted the device's own process through the warning;
                           // value: the item the device was at when that is known, else 0
  DownloadBrokenOff = 13,  // the download dialog closed before the device held the list
};
inline constexpr int kLastRunEventKind = 13;

struct RunEvent {
  RunEventKind kind = RunEventKind::DownloadStarted;
  int value = 0;
  ControlList list;  // the control list as it stood (a copy)
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void runEvent(const RunEvent& event) = 0;
};

}  // namespace vamo
