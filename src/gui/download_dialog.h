#pragma once
// TDlForm: loads the control list into the device and, on Start, starts it. Its conversation
// runs on the device thread; the form shows the lines, the progress and the buttons it is
// posted, and shows the conversation's modal questions (the message box, TVersionForm, TWForm).
#include <QString>
#include <memory>

#include "conversations/process_values.h"
#include "gui/conversation_dialog.h"

class QListWidget;
class QProgressBar;
class QPushButton;

namespace vamo {

class DownloadConversation;
class ModalRunner;
class SoundPlayer;
class TVersionForm;
class TWForm;
struct World;

class TDlForm : public ConversationDialog {
 public:
  TDlForm(World& world, DeviceThread& device, ModalRunner& modals, SoundPlayer& sounds,
          TVersionForm& versionForm, TWForm& warningForm, QWidget* parent = nullptr);
  ~TDlForm() override;

  // Shows the dialog modally with a new download of World's control list; returns when the
  // conversation has closed (FormClose has run on the device thread).
  void execute();

  // What the conversation posts; each runs on the window thread.
  void clearList();
  void addListLine(const QString& line);
  void setProgressMaximum(int maximum);
  void setProgressPosition(int position);
  void setStartEnabled(bool enabled);
  void setCloseEnabled(bool enabled);
  // The modal questions; false / nothing when the program stopped before the operator answered.
  bool showMessage(const QString& text, const QString& caption);
  bool showVersionDialog(const DeviceVersion& device);
  std::optional<bool> askWarning();

  QListWidget* ListBox1;
  QProgressBar* ProgressBar1;
  QPushButton* StartButton;
  QPushButton* CloseButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Session;

  World& world_;
  ModalRunner& modals_;
  SoundPlayer& sounds_;
  TVersionForm& versionForm_;
  TWForm& warningForm_;
};

}  // namespace vamo
