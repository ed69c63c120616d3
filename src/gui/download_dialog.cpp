/*
 * Shows the download dialog and carries its conversation's updates to the widgets and the
 * operator's answers back. execute() makes a new session for each run and blocks until the
 * conversation has closed; meanwhile updates arrive one by one in apply() on the window thread.
 * Most change a widget, while the Ask kinds open another modal dialog and post its answer back
 * through answer(). The form and its widgets are reused from run to run, so execute() resets them
 * first and removes the run's own connection at the end.
 */
#include "gui/download_dialog.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/world.h"
#include "conversations/download_conversation.h"
#include "gui/device_thread.h"
#include "gui/dialog_frame.h"
#include "gui/modal_runner.h"
#include "gui/qt_texts.h"
#include "gui/version_dialog.h"
#include "gui/warning_dialog.h"

namespace vamo {

// One run's conversation, wired so that its updates are queued to the form. It is built on the
// window thread, but its steps run on the device thread.
struct TDlForm::Session {
  Session(TDlForm& form, World& world)
      : conversation(world.link(), world.controlList, world.library, world.texts,
                     world.values.download, queuedUpdates(form)) {}
  DownloadConversation conversation;
};

TDlForm::TDlForm(World& world, DeviceThread& device, ModalRunner& modals, SoundPlayer& sounds,
                 TVersionForm& versionForm, TWForm& warningForm, QWidget* parent)
    : ConversationDialog(device, parent),
      world_(world),
      modals_(modals),
      sounds_(sounds),
      versionForm_(versionForm),
      warningForm_(warningForm) {
  setObjectName(QStringLiteral("DlForm"));
  setWindowTitle(QStringLiteral("Download"));
  setDialogFace(*this, kDialogFace, 277, 303);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(26, 16, 225, 177);
  ListBox1->setTextElideMode(Qt::ElideNone);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(26, 208, 225, 25);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  StartButton = new QPushButton(QStringLiteral("Start"), this);
  StartButton->setObjectName(QStringLiteral("StartButton"));
  StartButton->setGeometry(26, 256, 89, 33);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setGeometry(162, 256, 89, 33);
  noDefaultButtons(*this);
  setClosingButtons({StartButton, CloseButton});
  // Both buttons wait for the conversation's StartEnabled and CloseEnabled updates, so nothing can
  // be started before it is ready.
  StartButton->setEnabled(false);
  CloseButton->setEnabled(false);
  connect(CloseButton, &QPushButton::clicked, this, [this] { requestClose(); });
}

TDlForm::~TDlForm() = default;

void TDlForm::execute() {
  auto session = std::make_shared<Session>(*this, world_);
  session->conversation.setRunObserver(observer_);
  // An aliasing pointer: it points at the conversation but shares ownership of the whole session,
  // so the session lives until the last posted call has let go of it.
  std::shared_ptr<Conversation> conversation(session, &session->conversation);
  DownloadConversation* download = &session->conversation;
  // As the opening sequence leaves it, so that nothing of the last download shows meanwhile.
  ListBox1->clear();
  ProgressBar1->setValue(0);
  StartButton->setEnabled(false);
  CloseButton->setEnabled(false);
  // Connected for each run because the slot captures this run's conversation; the Close button
  // needs no such pointer and is connected once in the constructor.
  connect(StartButton, &QPushButton::clicked, this,
          [this, download] { click([download] { download->StartButtonClick(); }); });
  // Nothing is touched by this thread's rules until the conversation is over.
  runConversation(
      conversation, [download] { download->FormActivate(); },
      [this](QDialog& d) { return modals_.runDialog(d); }, world_.link());
  // Without this the next run would add a second connection, and one press of Start would also
  // call the conversation of the finished run through a stale pointer.
  StartButton->disconnect(this);
}

void TDlForm::apply(const Update& u) {
  switch (u.kind) {
    case UpdateKind::ClearList:
      ListBox1->clear();
      break;
    case UpdateKind::AddLine:
      ListBox1->addItem(toQString(u.text));
      ListBox1->scrollToBottom();
      announcer_.say(toQString(u.text));
      break;
    // A maximum of 0 gives the range 0 to 1, so the bar stays empty and still.
    case UpdateKind::ProgressMaximum:
      // A range of 0 to 0 would make the bar a busy indicator.
      ProgressBar1->setRange(0, std::max(u.value, 1));
      break;
    case UpdateKind::ProgressPosition:
      // QProgressBar ignores a value outside its range and would stay where it was; clamped, 120
      // of 100 shows a full bar.
      ProgressBar1->setValue(std::clamp(u.value, ProgressBar1->minimum(), ProgressBar1->maximum()));
      break;
    case UpdateKind::StartEnabled:
      // An enabling update may have been queued before the close began and arrive after it;
      // closing() keeps the button disabled then.
      StartButton->setEnabled(u.value != 0 && !closing());
      break;
    case UpdateKind::CloseEnabled:
      CloseButton->setEnabled(u.value != 0 && !closing());
      break;
    case UpdateKind::Sound:
      sounds_.PlayWave(u.sound);
      break;
    case UpdateKind::AskMessage:
      showMessage(toQString(u.text), toQString(u.text2));
      break;
    case UpdateKind::AskVersion:
      showVersionDialog(u.device);
      break;
    case UpdateKind::AskWarning:
      askWarning();
      break;
    default:
      break;  // the close comes as the conversation's end
  }
}

void TDlForm::showMessage(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
  modals_.runDialog(box);
  // No button is recorded when code ends the box rather than the operator, and then no answer is
  // posted. Escape counts as OK, the box's only button.
  if (box.clickedButton() != nullptr) {
    answer(Question::Message);
  }
}

void TDlForm::showVersionDialog(const DeviceVersion& device) {
  // The form is shared between questions, so an answer left from an earlier one would otherwise
  // pass for this one's.
  versionForm_.clearAnswer();
  versionForm_.FormActivate(device);
  modals_.runDialog(versionForm_);
  if (versionForm_.answered()) {
    answer(Question::Version);
  }
}

void TDlForm::askWarning() {
  warningForm_.clearAnswer();
  modals_.runDialog(warningForm_);
  // Three outcomes: true and false are both posted as answers, while an empty value means that the
  // operator gave none, and nothing is sent.
  if (std::optional<bool> continueProcessing = warningForm_.continueProcessing()) {
    answer(Question::Warning, *continueProcessing);
  }
}

void TDlForm::keyPressEvent(QKeyEvent* event) {
  // While Close is disabled (a list is being loaded) Escape breaks nothing off; the close box
  // still closes the dialog.
  if (event->matches(QKeySequence::Cancel) && !CloseButton->isEnabled()) {
    // Accepting the event and returning keeps it from QDialog, whose own handling of Escape would
    // call reject() and so request the close.
    event->accept();
    return;
  }
  ConversationDialog::keyPressEvent(event);
}

void TDlForm::showEvent(QShowEvent* event) {
  ConversationDialog::showEvent(event);
  // Placed at each show rather than once in the constructor, so the dialog follows a main window
  // moved since the last download.
  centreOnOwner(*this);
}

}  // namespace vamo
