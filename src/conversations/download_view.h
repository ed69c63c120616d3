#pragma once
// What the download conversation needs of its dialog: the lines of ListBox1, ProgressBar1, the
// two buttons, closing, and the three modal questions. Every argument is a value, so that a
// window on another thread can post copies of them.
#include <string>

#include "conversations/process_values.h"

namespace vamo {

// The warning dialog's answer. Unanswered: the question was dropped because the application is
// quitting; the conversation then stops with nothing more sent.
enum class WarningAnswer { Abort, ContinueProcessing, Unanswered };

class DownloadView {
 public:
  virtual ~DownloadView() = default;

  // ListBox1: empty it; add listTexts textNumber, already resolved to text in the current
  // language (empty when the language file has no such line).
  virtual void clearList() = 0;
  virtual void addListLine(int textNumber, const std::u16string& text) = 0;

  // ProgressBar1.
  virtual void setProgressMaximum(int maximum) = 0;
  virtual void setProgressPosition(int position) = 0;

  virtual void setStartEnabled(bool enabled) = 0;
  virtual void setCloseEnabled(bool enabled) = 0;

  // The conversation asks its dialog to close (Timer1Close, Close, an acknowledged start, a
  // Continue processing). The dialog answers by having FormClose run.
  virtual void closeDialog() = 0;

  // Modal: return once the operator has dismissed them.
  // failDownload's box: messages messageNumber with caption messages 0, the error icon.
  virtual void showMessage(int messageNumber, const std::u16string& text,
                           const std::u16string& caption) = 0;
  // TVersionForm: ListBox1 the required version, ListBox2 the device's.
  virtual void showVersionDialog(const DeviceVersion& required, const DeviceVersion& device) = 0;
  // TWForm: the device runs a process; abort it or let it continue.
  virtual WarningAnswer askWarning() = 0;
};

}  // namespace vamo
