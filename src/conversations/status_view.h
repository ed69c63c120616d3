#pragma once
// What the status conversation needs of its dialog: ListBox1 (the program list or the notices),
// the five one-line boxes, the two bars, WRCButton, closing, the version dialog and the restart's
// download dialog. Every argument is a value, so that a window on another thread can post copies.
#include <string>

#include "conversations/process_values.h"

namespace vamo {

// The one-line list boxes of the dialog, by their names.
enum class StatusBox {
  ListBox2 = 2,  // whole program, total time
  ListBox3 = 3,  // whole program, remaining time
  ListBox4 = 4,  // current item, total time
  ListBox5 = 5,  // current item, remaining time
  ListBox6 = 6,  // status text
};

class StatusView {
 public:
  virtual ~StatusView() = default;

  // ListBox1: empty it, add a line, select a line (-1, or a line it doesn't have: none).
  virtual void clearList() = 0;
  virtual void addListLine(const std::u16string& text) = 0;
  virtual void selectListLine(int line) = 0;

  // A one-line box: emptied, or emptied and given this one line.
  virtual void clearBox(StatusBox box) = 0;
  virtual void setBoxLine(StatusBox box, const std::u16string& text) = 0;

  // PowerProgressBar and ProgProgressBar, 0 to 100.
  virtual void setPowerPosition(int position) = 0;
  virtual void setProgressPosition(int position) = 0;

  // WRCButton.
  virtual void setWRCButtonText(const std::u16string& caption, const std::u16string& hint) = 0;
  virtual void setWRCButtonEnabled(bool enabled) = 0;

  // The conversation asks its dialog to close (Timer1Close, Close). The dialog answers by having
  // FormClose run.
  virtual void closeDialog() = 0;

  // Modal: TVersionForm with the required and the device's version; returns once it is closed.
  virtual void showVersionDialog(const DeviceVersion& required, const DeviceVersion& device) = 0;
  // Modal: the restart's download dialog on the control list as it stands, with startItem
  // already set; returns once that dialog has closed, whatever its outcome. False when it was
  // dropped because the application is quitting: the status conversation then stops.
  virtual bool runDownload() = 0;
};

}  // namespace vamo
