#pragma once
// TDlForm: loads the control list into the device and, on Start, starts it. Its conversation
// runs on the device thread; the form applies the updates it is posted (the lines, the
// progress, the buttons, the sounds) and shows the conversation's questions modally (the
// message box, TVersionForm, TWForm), posting their answers back.
#include <QString>
#include <memory>

#include "conversations/run_events.h"
#include "conversations/update.h"
#include "gui/announce.h"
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
  // Who hears of the run events of each conversation from now on (on the device thread).
  void setRunObserver(RunObserver* observer) { observer_ = observer; }

  // One update of the conversation, on the window thread.
  void apply(const Update& update);

  QListWidget* ListBox1;
  QProgressBar* ProgressBar1;
  QPushButton* StartButton;
  QPushButton* CloseButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Session;
  // The questions, modally; each answers when the operator has, and not when the program
  // stopped meanwhile.
  void showMessage(const QString& text, const QString& caption);
  void showVersionDialog(const DeviceVersion& device);
  void askWarning();

  World& world_;
  RunObserver* observer_ = nullptr;
  ModalRunner& modals_;
  SoundPlayer& sounds_;
  TVersionForm& versionForm_;
  TWForm& warningForm_;
  Announcer announcer_{*this};  // each new line of the list
};

}  // namespace vamo
