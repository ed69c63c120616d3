/*
 * Runs the status conversation behind a modal dialog and shows what it reports. Each execute
 * builds a fresh Session, resets the controls and starts the conversation, whose reports arrive as
 * Update values that apply puts on the lists, bars and button. Some updates are questions: they
 * open the version or download dialog above this one, and answer passes the outcome back. Run
 * events take a second way, through Hearing, to the observer and then to the form's spoken
 * announcements.
 */
#include "gui/status_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/journal.h"
#include "app/world.h"
#include "conversations/status_conversation.h"
#include "gui/device_thread.h"
#include "gui/dialog_frame.h"
#include "gui/download_dialog.h"
#include "gui/focus_mark.h"
#include "gui/modal_runner.h"
#include "gui/qt_texts.h"
#include "gui/version_dialog.h"

namespace vamo {

namespace {

// The groups span x 8 to 377, which leaves 8 pixels on either side of this width.
constexpr int kClientWidth = 385;
constexpr int kClientHeight = 483;

// A list box that shows one line, without scroll bars.
QListWidget* oneLineBox(QWidget* parent, const char* name, int x, int y, int width) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setGeometry(x, y, width, 22);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setTextElideMode(Qt::ElideNone);
  // These boxes only display a value, so the Tab key passes them by.
  list->setFocusPolicy(Qt::NoFocus);
  return list;
}

QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int width) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(x, y, width, 22);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QGroupBox* group(QWidget* parent, const char* name, const char* title, QRect area) {
  auto* g = new QGroupBox(QString::fromLatin1(title), parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setGeometry(area);
  return g;
}

QProgressBar* bar(QWidget* parent, const char* name, int x, int y, int width) {
  auto* b = new QProgressBar(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, width, 20);
  // Fixed at 0 to 100; apply clamps the positions it sets to the same range.
  b->setRange(0, 100);
  b->setValue(0);
  b->setTextVisible(false);
  return b;
}

}  // namespace

// The run events of a conversation: to the form's observer as before, and, after the updates
// told before them, to the form's live label.
class TStatForm::Hearing final : public RunObserver {
 public:
  // The observer may be null; the form is held by a guarded pointer, since a posted announcement
  // can come due after the form is gone.
  Hearing(TStatForm& form, RunObserver* next) : form_(&form), next_(next) {}
  void runEvent(const RunEvent& event) override {
    if (next_ != nullptr) {
      // The observer is called directly, within the conversation's own call, before anything is
      // posted.
      next_->runEvent(event);
    }
    QPointer<TStatForm> form = form_;
    // The kind is copied because the event is only a reference, valid for this call. The form is
    // tested again when the task runs.
    postTo(form.data(), [form, kind = event.kind] {
      if (form) form->announceRunEvent(kind);
    });
  }

 private:
  QPointer<TStatForm> form_;
  RunObserver* next_;
};

// Keeps a conversation and its observer together for one opening. The order of the members
// matters: hearing is built first and destroyed last, so the pointer the conversation holds to it
// stays good for the conversation's whole life.
struct TStatForm::Session {
  Session(TStatForm& form, World& world, RunObserver* observer)
      : hearing(form, observer),
        conversation(world.link(), world.controlList, world.texts, world.values,
                     queuedUpdates(form)) {
    conversation.setRunObserver(&hearing);
  }
  Hearing hearing;
  StatusConversation conversation;
};

TStatForm::TStatForm(World& world, DeviceThread& device, ModalRunner& modals, SoundPlayer& sounds,
                     TVersionForm& versionForm, TDlForm& downloadForm, QWidget* parent)
    : ConversationDialog(device, parent),
      world_(world),
      modals_(modals),
      sounds_(sounds),
      versionForm_(versionForm),
      downloadForm_(downloadForm) {
  // The object names set here are what the language texts are matched by, so renaming a control
  // cuts it off from its texts. The English captions stand until texts are applied.
  setObjectName(QStringLiteral("StatForm"));
  setWindowTitle(QStringLiteral("Device Status"));
  setDialogFace(*this, kDialogFace, kClientWidth, kClientHeight);

  GroupBox1 = group(this, "GroupBox1", " Program ", QRect(8, 6, 369, 200));
  ListBox1 = new QuietListWidget(GroupBox1);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(8, 20, 353, 172);
  ListBox1->setTextElideMode(Qt::ElideNone);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  keepSelectionColours(*ListBox1);  // the current item stays marked while Wait has the focus

  // The two time groups side by side, a label and its box on each line.
  GroupBox2 = group(this, "GroupBox2", " Whole program ", QRect(8, 214, 180, 84));
  Label1 = label(GroupBox2, "Label1", "Total time:", 4, 22, 98);
  ListBox2 = oneLineBox(GroupBox2, "ListBox2", 106, 22, 66);
  Label2 = label(GroupBox2, "Label2", "Remaining time:", 4, 52, 98);
  ListBox3 = oneLineBox(GroupBox2, "ListBox3", 106, 52, 66);
  // The second group begins at 197, 9 pixels after the first ends at 188, and its boxes repeat the
  // first group's inner positions.
  GroupBox3 = group(this, "GroupBox3", " Actual item ", QRect(197, 214, 180, 84));
  Label3 = label(GroupBox3, "Label3", "Total time:", 4, 22, 98);
  ListBox4 = oneLineBox(GroupBox3, "ListBox4", 106, 22, 66);
  Label4 = label(GroupBox3, "Label4", "Remaining time:", 4, 52, 98);
  ListBox5 = oneLineBox(GroupBox3, "ListBox5", 106, 52, 66);

  Label5 = label(this, "Label5", "Status:", 8, 312, 82);
  ListBox6 = oneLineBox(this, "ListBox6", 96, 312, 281);
  Label6 = label(this, "Label6", "Power:", 8, 346, 82);
  PowerProgressBar = bar(this, "PowerProgressBar", 96, 347, 281);
  Label7 = label(this, "Label7", "Progress:", 8, 378, 82);
  ProgProgressBar = bar(this, "ProgProgressBar", 96, 379, 281);

  WRCButton = new QPushButton(QStringLiteral("Wait"), this);
  WRCButton->setObjectName(QStringLiteral("WRCButton"));
  WRCButton->setGeometry(16, 432, 121, 33);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setGeometry(248, 432, 121, 33);
  noDefaultButtons(*this);
  setClosingButtons({WRCButton, CloseButton});
  // Stays disabled until the conversation sends WRCEnabled.
  WRCButton->setEnabled(false);
  connect(CloseButton, &QPushButton::clicked, this, [this] { requestClose(); });
}

TStatForm::~TStatForm() = default;

// One opening from start to end. The dialog object is used again for later openings, so whatever
// belongs to a single conversation is set up and taken down here.
void TStatForm::execute() {
  auto session = std::make_shared<Session>(*this, world_, observer_);
  // Points at the conversation but shares ownership of the whole Session, so whoever keeps the
  // conversation also keeps the observer it calls.
  std::shared_ptr<Conversation> conversation(session, &session->conversation);
  StatusConversation* status = &session->conversation;
  // As the activation leaves it, so that nothing of the last opening shows meanwhile: Close at
  // once, WRCButton when the conversation enables it.
  for (QListWidget* list : {ListBox1, ListBox2, ListBox3, ListBox4, ListBox5, ListBox6}) {
    list->clear();
  }
  PowerProgressBar->setValue(0);
  ProgProgressBar->setValue(0);
  WRCButton->setEnabled(false);
  CloseButton->setEnabled(true);
  // Connected anew for each opening, as the lambda holds this opening's conversation.
  connect(WRCButton, &QPushButton::clicked, this,
          [this, status] { click([status] { status->WRCButtonClick(); }); });
  runConversation(
      conversation, [status] { status->FormActivate(); },
      [this](QDialog& d) { return modals_.runDialog(d); }, world_.link());
  // Without this the next opening would have two connections, and one click would also reach the
  // finished conversation through a stale pointer.
  WRCButton->disconnect(this);
}

// Maps the update's box number to its one-line box. Number 1 is left out, since the program list
// has updates of its own; callers skip the update on null.
QListWidget* TStatForm::box(int number) const {
  switch (number) {
    case 2:
      return ListBox2;
    case 3:
      return ListBox3;
    case 4:
      return ListBox4;
    case 5:
      return ListBox5;
    case 6:
      return ListBox6;
    default:
      return nullptr;
  }
}

// Carries out one update on the controls. The fields that count depend on the kind: number picks a
// box, value is a line, position or switch, and text is what to show.
void TStatForm::apply(const Update& u) {
  switch (u.kind) {
    case UpdateKind::ClearList:
      ListBox1->clear();
      break;
    case UpdateKind::AddLine:
      ListBox1->addItem(toQString(u.text));
      announceLine(u);
      break;
    case UpdateKind::SelectLine:
      selectListLine(u.value);
      break;
    case UpdateKind::ClearBox:
      if (QListWidget* list = box(u.number)) {
        list->clear();
      }
      break;
    case UpdateKind::SetBoxLine:
      if (QListWidget* list = box(u.number)) {
        // Cleared first, so that the box holds exactly one line.
        list->clear();
        list->addItem(toQString(u.text));
        if (list == ListBox6) {
          announcer_.say(toQString(u.text));  // each new status text
        }
      }
      break;
    case UpdateKind::PowerPosition:
      // A value of 130 shows as 100 and -5 as 0; unclamped, QProgressBar would ignore a value
      // outside its range and keep the old position.
      PowerProgressBar->setValue(std::clamp(u.value, 0, 100));
      break;
    case UpdateKind::ProgressPosition:
      ProgProgressBar->setValue(std::clamp(u.value, 0, 100));
      break;
    case UpdateKind::WRCText:
      WRCButton->setText(toQString(u.text));
      WRCButton->setToolTip(toQString(u.text2));
      break;
    case UpdateKind::WRCEnabled:
      // An enabling update that arrives while the dialog is closing must not make the button
      // usable again.
      WRCButton->setEnabled(u.value != 0 && !closing());
      break;
    case UpdateKind::Sound:
      sounds_.PlayWave(u.sound);
      break;
    case UpdateKind::AskVersion:
      showVersionDialog(u.device);
      break;
    case UpdateKind::AskDownload:
      runRestartDownload();
      break;
    default:
      break;  // the close comes as the conversation's end
  }
}

// Chooses which lines added to the program list are also spoken. Lines with a known list number
// are recognised by it; those with a negative number are compared by their text with four messages
// in the current language.
void TStatForm::announceLine(const Update& u) {
  // The notices and the idle display's word are said; the lines of the program list are read
  // in the list, and the counter is not news.
  const QString text = toQString(u.text);
  const auto isMessage = [this, &text](int k) {
    return text == toQString(messageLine(world_.texts, k));
  };
  // The ready text is said plainly; the notices in the next branch pass true as well, as the run
  // events do.
  if (u.number == kStatusListReady) {
    announcer_.say(text);
  } else if (u.number == kStatusListLowPower || u.number == kStatusListRestart ||
             (u.number < 0 &&
              (isMessage(kStatusMessageNoDevice) || isMessage(kStatusMessageDeviceHeld) ||
               isMessage(kStatusMessageBadReply) || isMessage(kStatusMessageNoData)))) {
    announcer_.say(text, true);
  }
}

// Speaks the message for a run that ended, waits or lost contact. Other kinds return before
// anything is said, so message is never -1 when it is used.
void TStatForm::announceRunEvent(RunEventKind kind) {
  int message = -1;
  switch (kind) {
    case RunEventKind::RunEnded:
      message = kMessageCallRunEnded;
      break;
    case RunEventKind::Waiting:
      message = kMessageCallWaiting;
      break;
    case RunEventKind::ContactLost:
      message = kMessageCallContactLost;
      break;
    default:
      return;
  }
  announcer_.say(toQString(messageLine(world_.texts, message)), true);
}

// Marks a line of the program list and scrolls to it. With 5 lines, 0 to 4 select; 5 or -1 takes
// the mark away.
void TStatForm::selectListLine(int line) {
  if (line >= 0 && line < ListBox1->count()) {
    ListBox1->setCurrentRow(line);
    ListBox1->scrollToItem(ListBox1->item(line));
  } else {
    // Current row and selection are separate states in Qt, so both are reset.
    ListBox1->setCurrentRow(-1);
    ListBox1->clearSelection();
  }
}

void TStatForm::showVersionDialog(const DeviceVersion& device) {
  // The form is shared between openings; an answer left from an earlier one would otherwise count
  // for this question.
  versionForm_.clearAnswer();
  versionForm_.FormActivate(device);
  modals_.runDialog(versionForm_);
  // The dialog's result code is not used: the conversation is answered only when the form itself
  // recorded an answer.
  if (versionForm_.answered()) {
    answer(Question::Version);
  }
}

void TStatForm::runRestartDownload() {
  // Above this dialog, on the control list as it stands; returns once its FormClose has run.
  downloadForm_.execute();
  // Sent after each return of the download dialog, however it ended, because the conversation
  // asked and has to learn that the dialog is done.
  answer(Question::Download);
}

void TStatForm::showEvent(QShowEvent* event) {
  // The base class handles the event first; the dialog is then centred again at each showing, as
  // its owner may have moved since the last.
  ConversationDialog::showEvent(event);
  centreOnOwner(*this);
}

}  // namespace vamo
