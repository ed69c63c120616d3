#include "gui/download_dialog.h"

#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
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

namespace {

// The conversation's view on the device thread: every call becomes a queued call to the form
// carrying copies, and the questions wait for the operator in a local event loop here.
class QueuedDownloadView final : public DownloadView {
 public:
  QueuedDownloadView(TDlForm& form, DeviceWorker& worker) : form_(&form), worker_(worker) {}

  void clearList() override {
    post([](TDlForm& f) { f.clearList(); });
  }
  void addListLine(int, const std::u16string& text) override {
    post([line = toQString(text)](TDlForm& f) { f.addListLine(line); });
  }
  void setProgressMaximum(int maximum) override {
    post([maximum](TDlForm& f) { f.setProgressMaximum(maximum); });
  }
  void setProgressPosition(int position) override {
    post([position](TDlForm& f) { f.setProgressPosition(position); });
  }
  void setStartEnabled(bool enabled) override {
    post([enabled](TDlForm& f) { f.setStartEnabled(enabled); });
  }
  void setCloseEnabled(bool enabled) override {
    post([enabled](TDlForm& f) { f.setCloseEnabled(enabled); });
  }
  // The worker sees closeRequested() when the step returns and runs FormClose.
  void closeDialog() override {}

  void showMessage(int, const std::u16string& text, const std::u16string& caption) override {
    askOrStop<bool>([text = toQString(text), caption = toQString(caption)](TDlForm& f, auto reply) {
      if (f.showMessage(text, caption)) reply(true);
    });
  }
  void showVersionDialog(const DeviceVersion&, const DeviceVersion& device) override {
    askOrStop<bool>([device](TDlForm& f, auto reply) {
      if (f.showVersionDialog(device)) reply(true);
    });
  }
  WarningAnswer askWarning() override {
    try {
      const bool cont = worker_.ask<bool>(form_.data(), [form = form_](auto reply) {
        if (!form) return;
        if (std::optional<bool> answer = form->askWarning()) reply(*answer);
      });
      return cont ? WarningAnswer::ContinueProcessing : WarningAnswer::Abort;
    } catch (const ConversationStopped&) {
      return WarningAnswer::Unanswered;
    }
  }

 private:
  template <typename Fn>
  void post(Fn fn) {
    QPointer<TDlForm> form = form_;
    postTo(form.data(), [form, fn = std::move(fn)] {
      if (form) fn(*form);
    });
  }
  // A dismissed box hands back nothing; a box the operator never dismissed (the program stops)
  // leaves the step to close with nothing more sent.
  template <typename Answer, typename Fn>
  void askOrStop(Fn fn) {
    worker_.ask<Answer>(form_.data(), [form = form_, fn = std::move(fn)](auto reply) {
      if (form) fn(*form, reply);
    });
  }

  QPointer<TDlForm> form_;
  DeviceWorker& worker_;
};

}  // namespace

struct TDlForm::Session {
  Session(TDlForm& form, World& world, DeviceWorker& worker, SoundPlayer& sounds)
      : view(form, worker),
        conversation(world.link(), world.controlList, world.library, world.texts,
                     world.values.download, view, sounds) {}
  QueuedDownloadView view;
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
  StartButton->setEnabled(false);
  CloseButton->setEnabled(false);
  connect(CloseButton, &QPushButton::clicked, this, [this] { requestClose(); });
}

TDlForm::~TDlForm() = default;

void TDlForm::execute() {
  DeviceWorker& worker = device().worker();
  auto session = std::make_shared<Session>(*this, world_, worker, sounds_);
  std::shared_ptr<Conversation> conversation(session, &session->conversation);
  DownloadConversation* download = &session->conversation;
  // As the opening sequence leaves it, so that nothing of the last download shows meanwhile.
  ListBox1->clear();
  ProgressBar1->setValue(0);
  StartButton->setEnabled(false);
  CloseButton->setEnabled(false);
  connect(StartButton, &QPushButton::clicked, this,
          [this, download] { click([download] { download->StartButtonClick(); }); });
  // Nothing is touched by this thread's rules until the conversation is over.
  runConversation(
      conversation, [download] { download->FormActivate(); },
      [this](QDialog& d) { return modals_.runDialog(d); });
  StartButton->disconnect(this);
}

void TDlForm::clearList() {
  ListBox1->clear();
}

void TDlForm::addListLine(const QString& line) {
  ListBox1->addItem(line);
  ListBox1->scrollToBottom();
}

void TDlForm::setProgressMaximum(int maximum) {
  // A range of 0 to 0 would make the bar a busy indicator.
  ProgressBar1->setRange(0, std::max(maximum, 1));
}

void TDlForm::setProgressPosition(int position) {
  ProgressBar1->setValue(std::clamp(position, ProgressBar1->minimum(), ProgressBar1->maximum()));
}

void TDlForm::setStartEnabled(bool enabled) {
  StartButton->setEnabled(enabled && !closing());
}

void TDlForm::setCloseEnabled(bool enabled) {
  CloseButton->setEnabled(enabled && !closing());
}

bool TDlForm::showMessage(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
  modals_.runDialog(box);
  return box.clickedButton() != nullptr;
}

bool TDlForm::showVersionDialog(const DeviceVersion& device) {
  versionForm_.clearAnswer();
  versionForm_.FormActivate(device);
  modals_.runDialog(versionForm_);
  return versionForm_.answered();
}

std::optional<bool> TDlForm::askWarning() {
  warningForm_.clearAnswer();
  modals_.runDialog(warningForm_);
  return warningForm_.continueProcessing();
}

void TDlForm::showEvent(QShowEvent* event) {
  ConversationDialog::showEvent(event);
  centreOnOwner(*this);
}

}  // namespace vamo
