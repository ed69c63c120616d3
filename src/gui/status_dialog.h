#pragma once
// TStatForm: what the device is doing: the list it holds with its current item, the whole and
// item times, a status text, the power and the progress, and WRCButton to make it wait,
// continue or restart an interrupted list. Its conversation runs on the device thread; the form
// shows what it is posted and shows the version dialog and the restart's download dialog.
#include <QString>
#include <memory>

#include "conversations/process_values.h"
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

  // What the conversation posts; each runs on the window thread. Boxes are 2 to 6 (ListBox2 to
  // ListBox6).
  void clearList();
  void addListLine(const QString& line);
  void selectListLine(int line);
  void clearBox(int box);
  void setBoxLine(int box, const QString& line);
  void setPowerPosition(int position);
  void setProgressPosition(int position);
  void setWRCButtonText(const QString& caption, const QString& hint);
  void setWRCButtonEnabled(bool enabled);
  // The modal steps: false when the program stopped before the operator answered.
  bool showVersionDialog(const DeviceVersion& device);
  bool runRestartDownload();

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
  QListWidget* box(int number) const;

  World& world_;
  ModalRunner& modals_;
  SoundPlayer& sounds_;
  TVersionForm& versionForm_;
  TDlForm& downloadForm_;
};

}  // namespace vamo
