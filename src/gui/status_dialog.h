#pragma once
// TStatForm: what the device is doing: the list it holds with its current item, the whole and
// item times, a status text, the power and the progress, and WRCButton to make it wait,
// continue or restart an interrupted list. Its conversation runs on the device thread; the form
// applies the updates it is posted and shows the version dialog and the restart's download
// dialog, posting their ends back.
#include <QString>
#include <memory>

#include "conversations/run_events.h"
#include "conversations/update.h"
#include "gui/announce.h"
#include "gui/conversation_dialog.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vamo {

class ModalRunner;
class SoundPlayer;
class TDlForm;
class TVersionForm;
struct World;

class TStatForm : public ConversationDialog {
 public:
  TStatForm(World& world, DeviceThread& device, ModalRunner& modals, SoundPlayer& sounds,
            TVersionForm& versionForm, TDlForm& downloadForm, QWidget* parent = nullptr);
  ~TStatForm() override;

  // Shows the dialog modally with a new status conversation; returns when it has closed
  // (FormClose has run on the device thread).
  void execute();
  // Who hears of the run events of each conversation from now on (on the device thread).
  void setRunObserver(RunObserver* observer) { observer_ = observer; }

  // One update of the conversation, on the window thread.
  void apply(const Update& update);

  QGroupBox* GroupBox1;
  QListWidget* ListBox1;
  QGroupBox* GroupBox2;
  QLabel* Label1;
  QListWidget* ListBox2;
  QLabel* Label2;
  QListWidget* ListBox3;
  QGroupBox* GroupBox3;
  QLabel* Label3;
  QListWidget* ListBox4;
  QLabel* Label4;
  QListWidget* ListBox5;
  QLabel* Label5;
  QListWidget* ListBox6;
  QLabel* Label6;
  QProgressBar* PowerProgressBar;
  QLabel* Label7;
  QProgressBar* ProgProgressBar;
  QPushButton* WRCButton;
  QPushButton* CloseButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Session;
  class Hearing;
  QListWidget* box(int number) const;
  // What the live label says of a line of ListBox1, of the run's end, a wait and a lost contact.
  void announceLine(const Update& update);
  void announceRunEvent(RunEventKind kind);
  void selectListLine(int line);
  // The questions, modally; each answers when it has ended, and not when the program stopped
  // meanwhile.
  void showVersionDialog(const DeviceVersion& device);
  void runRestartDownload();

  World& world_;
  RunObserver* observer_ = nullptr;
  ModalRunner& modals_;
  SoundPlayer& sounds_;
  TVersionForm& versionForm_;
  TDlForm& downloadForm_;
  Announcer announcer_{*this};
};

}  // namespace vamo
