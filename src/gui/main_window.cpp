#include "gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "app/user_data.h"
#include "base/file_bytes.h"
#include "conversations/sound_player.h"
#include "format/bitmap_reader.h"
#include "gui/announce.h"
#include "gui/device_thread.h"
#include "gui/download_dialog.h"
#include "gui/focus_mark.h"
#include "gui/image_plugins.h"
#include "gui/journal_desk.h"
#include "gui/language_dialog.h"
#include "gui/modal_runner.h"
#include "gui/page_control.h"
#include "gui/qt_texts.h"
#include "gui/self_test_dialog.h"
#include "gui/status_dialog.h"
#include "gui/version_dialog.h"
#include "gui/warning_dialog.h"

#ifndef VAMO_VERSION
// Must be a quoted string, because the window title joins it to another literal at compile time.
#define VAMO_VERSION "0"
#endif

namespace vamo {

namespace {

// A flag of the largest side in 32 bits a pixel, with its headers.
constexpr size_t kMaxFlagFileBytes = 4096 + size_t{4} * kMaxBitmapSide * kMaxBitmapSide;

// A list can keep a current row after its selection was cleared, so the selection is asked first;
// currentRow alone would name a line that is no longer highlighted.
std::optional<int> selectedRow(const QListWidget* list) {
  if (list->selectedItems().isEmpty()) {
    return std::nullopt;
  }
  return list->currentRow();
}

// Lists fill in one go, without one redraw per line.
void fillList(QListWidget* list, const std::vector<std::u16string>& lines) {
  QStringList items;
  items.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::u16string& line : lines) {
    items.append(toQString(line));
  }
  // Clearing the list changes its current row. Without the block, currentRowChanged of the control
  // list would reach shell_.controlSelect in the middle of a refill.
  const QSignalBlocker block(list);
  list->setUpdatesEnabled(false);
  list->clear();
  list->addItems(items);
  list->setUpdatesEnabled(true);
}

// Paths stay in the platform's own form: bytes on POSIX, UTF-16 on Windows.
std::filesystem::path pathFromQString(const QString& text) {
#ifdef _WIN32
  return std::filesystem::path(text.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(text).toStdString());
#endif
}

QString qStringFromPath(const std::filesystem::path& path) {
#ifdef _WIN32
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

// The one local file a drag brings, or none.
std::optional<QString> droppedFile(const QMimeData* data) {
  // Two files, a web link or plain text all give nullopt. The size test must come before front(),
  // which needs a non-empty list.
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
      !data->urls().front().isLocalFile()) {
    return std::nullopt;
  }
  return data->urls().front().toLocalFile();
}

}  // namespace

// Creates a control under the given parent, which owns it, and files it in controls_ under its
// object name. The name is the key applyLayout looks up, so it must be unique and match the name
// in the layout.
template <typename T>
T* TKTForm::make(const char* name, QWidget* parent) {
  auto* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  controls_.insert(widget->objectName(), widget);
  return widget;
}

TKTForm::TKTForm(World& world, ModalRunner& modals, DeviceThread* device, SoundPlayer* sounds,
                 QWidget* parent)
    : QWidget(parent),
      world_(world),
      modals_(modals),
      shell_(world, *this),
      ownDevice_(device != nullptr ? nullptr : std::make_unique<DeviceThread>()),
      ownSounds_(sounds != nullptr ? nullptr : std::make_unique<SilentSoundPlayer>()),
      device_(device != nullptr ? device : ownDevice_.get()),
      sounds_(sounds != nullptr ? sounds : ownSounds_.get()) {
  setObjectName(QStringLiteral("KTForm"));
  setWindowTitle(QStringLiteral("vamo " VAMO_VERSION));
  installAccessibleFactories();
  journalDesk_ = std::make_unique<JournalDesk>(world_, *this);
  statusEvents_ = std::make_unique<LibraryTimedEvents>(world_.library, *journalDesk_);
  QPalette face = palette();
  face.setColor(QPalette::Window, QColor(64, 160, 208));
  setPalette(face);
  setAutoFillBackground(true);
  createControls();
  announcer_ = std::make_unique<Announcer>(*this);
  applyLayout(mainLayout({kMinWindowWidth, kMinWindowHeight}));
  updateMinimumSize();
  resize(kDesignedClientWidth, kDesignedClientHeight);
  connectHandlers();

  started_ = shell_.startUp();
  if (!started_) {
    return;
  }
  showAddHint();
  // The dialogs are built when first opened; the language list is read now, as at every start.
  languages_ = loadLanguageList(world_.file(kLanguageListFileName), world_.settings.code());
  nameForAssistiveTechnology();
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    const OuterSize outer = outerSize();
    move(area.x() + (area.width() - outer.width) / 2,
         area.y() + (area.height() - outer.height) / 2);
  }
}

TKTForm::~TKTForm() {
  // A thread of the window's own is joined before the dialogs it posts to go.
  if (ownDevice_) {
    ownDevice_->stop();
  }
  // Users go before what they use: the status dialog was given the download and version dialogs by
  // reference, and the download dialog the version and warning dialogs. The window's own device
  // thread is deleted last, since both conversation dialogs refer to it.
  stwForm_.reset();
  statForm_.reset();
  dlForm_.reset();
  wForm_.reset();
  versionForm_.reset();
  ownDevice_.reset();
}

void TKTForm::createControls() {
  ProgPC = make<PageControl>("ProgPC", this);
  ProtocolTS = ProgPC->addPage(QStringLiteral("ProtocolTS"), QStringLiteral("Protocols"));
  ProgTS = ProgPC->addPage(QStringLiteral("ProgTS"), QStringLiteral("KALDO Programs"));
  ProgPC->setActivePageIndex(0);

  ProtocolGB = make<QGroupBox>("ProtocolGB", ProtocolTS);
  ProtocolGB->setTitle(QStringLiteral(" Protocols "));
  ProtocolTW = make<QTreeWidget>("ProtocolTW", ProtocolGB);
  ProtocolTW->setHeaderHidden(true);
  ProtocolTW->setColumnCount(1);
  ProtocolTW->setUniformRowHeights(true);
  ProtocolProgGB = make<QGroupBox>("ProtocolProgGB", ProtocolTS);
  ProtocolProgGB->setTitle(QStringLiteral(" KALDO programs "));
  ProtocolProgLB = make<QListWidget>("ProtocolProgLB", ProtocolProgGB);
  ElectrodeGB = make<QGroupBox>("ElectrodeGB", ProtocolTS);
  ElectrodeGB->setTitle(QStringLiteral(" Electrodes "));
  LabelA = make<QLabel>("LabelA", ElectrodeGB);
  LabelA->setText(QStringLiteral("Input A"));
  LabelB = make<QLabel>("LabelB", ElectrodeGB);
  LabelB->setText(QStringLiteral("Input B"));
  LabelC = make<QLabel>("LabelC", ElectrodeGB);
  LabelC->setText(QStringLiteral("Output C"));
  ElectrodeALB = make<QListWidget>("ElectrodeALB", ElectrodeGB);
  ElectrodeBLB = make<QListWidget>("ElectrodeBLB", ElectrodeGB);
  ElectrodeCLB = make<QListWidget>("ElectrodeCLB", ElectrodeGB);

  ListGB = make<QGroupBox>("ListGB", ProgTS);
  ListGB->setTitle(QStringLiteral(" KALDO programs "));
  ProgLB = make<QListWidget>("ProgLB", ListGB);
  ProgLB->setUniformItemSizes(true);

  ControlGB = make<QGroupBox>("ControlGB", this);
  ControlGB->setTitle(QStringLiteral(" Control "));
  ControlLB = make<QuietListWidget>("ControlLB", ControlGB);
  TimeLabel = make<QLabel>("TimeLabel", ControlGB);
  TimeLabel->setText(QStringLiteral("Total time:"));
  TimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TimeLB = make<QListWidget>("TimeLB", ControlGB);
  for (QListWidget* oneLine : {ElectrodeALB, ElectrodeBLB, ElectrodeCLB, TimeLB}) {
    oneLine->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    oneLine->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Read-only: read in the tree by name and line, no stop on the way through with Tab.
    oneLine->setFocusPolicy(Qt::NoFocus);
  }
  // The lines are cut by the program's own rules; a list box clips, it doesn't elide.
  for (QListWidget* list : findChildren<QListWidget*>()) list->setTextElideMode(Qt::ElideNone);
  ProtocolTW->setTextElideMode(Qt::ElideNone);

  auto button = [this](const char* name, const char* text) {
    QPushButton* b = make<QPushButton>(name, this);
    b->setText(QString::fromLatin1(text));
    return b;
  };
  ACButton = button("ACButton", "<< Add to Control");
  DelButton = button("DelButton", "Delete");
  MinLabel = make<QLabel>("MinLabel", this);
  MinLabel->setText(QStringLiteral("Min:"));
  MinEdit = make<QSpinBox>("MinEdit", this);
  MinEdit->setRange(0, kMaxPauseMinutes);
  MinEdit->setValue(1);
  SecLabel = make<QLabel>("SecLabel", this);
  SecLabel->setText(QStringLiteral("Sec:"));
  SecEdit = make<QSpinBox>("SecEdit", this);
  SecEdit->setRange(0, kMaxSecondsEditorValue);
  SecEdit->setValue(0);
  APButton = button("APButton", "Add Pause");
  AWButton = button("AWButton", "Add Wait");
  NewButton = button("NewButton", "New Program");
  TestButton = button("TestButton", "Test");
  auto* flag = make<PressableLabel>("FlagImage", this);
  flag->pressed = [this] { shell_.switchLanguage(); };
  FlagImage = flag;
  FlagImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FlagImage->setCursor(Qt::PointingHandCursor);
  FlagImage->installEventFilter(this);
  DlButton = button("DlButton", "Download");
  OrderRG = make<QGroupBox>("OrderRG", this);
  OrderRG->setTitle(QStringLiteral(" List Order "));
  OrderRGItem0 = make<QRadioButton>("OrderRGItem0", OrderRG);
  OrderRGItem0->setText(QStringLiteral("Numerical"));
  OrderRGItem0->setChecked(true);
  OrderRGItem1 = make<QRadioButton>("OrderRGItem1", OrderRG);
  OrderRGItem1->setText(QStringLiteral("Alphabetical"));
  StatButton = button("StatButton", "Status");
  ExitButton = button("ExitButton", "Exit");
  ExitButton->setToolTip(QStringLiteral("Exits from the program."));

  // Every control is reached by Tab in the order the window reads; the flag opens the language
  // dialog with Space or Enter as it does with a click.
  ProgPC->tabBar()->setObjectName(QStringLiteral("ProgPCTabs"));
  FlagImage->setFocusPolicy(Qt::StrongFocus);
  QWidget* previous = nullptr;
  for (std::string_view name : mainWindowTabOrder()) {
    QWidget* next =
        findChild<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    if (next == nullptr) {
      continue;
    }
    if (previous != nullptr) {
      setTabOrder(previous, next);
    }
    previous = next;
  }
  for (QWidget* keys : {static_cast<QWidget*>(ControlLB), static_cast<QWidget*>(ProgLB),
                        static_cast<QWidget*>(ProtocolTW)}) {
    keys->installEventFilter(this);
  }
  createFindLine();
  createFavouriteMenus();
  // Enter presses the focused button, as Space does.
  for (QPushButton* b : findChildren<QPushButton*>()) b->installEventFilter(this);
  installFocusMarks();
  keepSelectionColours(*ControlLB);
  nameControls(*this, mainWindowNameSources());
}

void TKTForm::connectHandlers() {
  connect(ProtocolTW, &QTreeWidget::itemExpanded, this, &TKTForm::growBranch);
  connect(ProtocolTW, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { shell_.protocolClick(nodeOf(item)); });
  connect(ProtocolTW, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { shell_.protocolDoubleClick(nodeOf(item)); });
  connect(ProgLB, &QListWidget::itemDoubleClicked, this, [this] { addFromProgramList(); });
  connect(ACButton, &QPushButton::clicked, this, [this] {
    if (programPageShown()) {
      addFromProgramList();  // as Shell::addToControl does on this page
      return;
    }
    shell_.addToControl(LibraryPage::Protocols, selectedRow(ProgLB));
  });
  // The program list is filled while its page is the active one: at start it waits for its tab.
  ProgPC->onActivePageChanged([this](int index) {
    showAddHint();
    if (started_ && !closed_ && index == static_cast<int>(LibraryPage::Programs)) {
      shell_.programPageShown();
    }
  });
  connect(OrderRGItem0, &QRadioButton::clicked, this,
          [this] { shell_.orderClick(ListOrder::Numerical); });
  connect(OrderRGItem1, &QRadioButton::clicked, this,
          [this] { shell_.orderClick(ListOrder::Alphabetical); });
  connect(ControlLB, &QListWidget::currentRowChanged, this, [this](int row) {
    shell_.controlSelect(row >= 0 ? std::optional<int>(row) : std::nullopt);
  });
  // The selected line always shows: a click below the lines (or a Ctrl click on the line) clears
  // the list's selection but keeps its current line, which Delete removes. Like a native list
  // box, the highlight stays on it.
  connect(ControlLB->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (ControlLB->selectedItems().isEmpty() && ControlLB->currentItem() != nullptr) {
      ControlLB->currentItem()->setSelected(true);
    }
  });
  connect(APButton, &QPushButton::clicked, this,
          [this] { shell_.addPause(MinEdit->value(), SecEdit->value()); });
  connect(AWButton, &QPushButton::clicked, this, [this] { shell_.addWait(); });
  connect(DelButton, &QPushButton::clicked, this, [this] { shell_.deleteItem(); });
  connect(NewButton, &QPushButton::clicked, this, [this] { shell_.newProgram(); });
  connect(DlButton, &QPushButton::clicked, this, [this] { shell_.DlButtonClick(); });
  connect(StatButton, &QPushButton::clicked, this, [this] { shell_.StatButtonClick(); });
  connect(TestButton, &QPushButton::clicked, this, [this] { shell_.TestButtonClick(); });
  connect(ExitButton, &QPushButton::clicked, this, [this] { close(); });

  // The saved lists: the context menu of the control list (right button and the menu key),
  // Ctrl+O and Ctrl+S anywhere in the window, and a list file dropped on it.
  ControlLB->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ControlLB, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (QMenu* menu = controlListMenu()) {
      menu->popup(ControlLB->viewport()->mapToGlobal(at));
    }
  });
  connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this,
          [this] { openListDialog(); });
  // Undo and redo of the control list, with the keys of both platforms for redo.
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this,
          [this] { undoListChange(); });
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { redoListChange(); });
  }
  connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
          [this] { saveListDialog(); });
  setAcceptDrops(true);
}

QMenu* TKTForm::controlListMenu() {
  if (!started_) {
    return nullptr;
  }
  // The menu before goes once the event loop is back, never inside one of its own actions.
  if (listMenu_) {
    listMenu_->setObjectName(QString());  // the shown menu is the one of that name
    listMenu_->deleteLater();
  }
  listMenu_ = new QMenu(this);
  listMenu_->setObjectName(QStringLiteral("ControlListMenu"));
  // What an item starts (a file dialog, a message box, a window) runs once the menu has closed
  // and its activation has returned: a modal loop inside the activation would outlive a menu
  // that the platform's own dialog deletes meanwhile.
  const auto afterMenu = [this](QMenu* menu, const QString& text, std::function<void()> run) {
    return menu->addAction(text, this,
                           [this, run = std::move(run)] { QTimer::singleShot(0, this, run); });
  };
  QAction* open = afterMenu(listMenu_, toQString(world_.texts.dialogTexts[kOpenListText]),
                            [this] { openListDialog(); });
  open->setObjectName(QStringLiteral("OpenListItem"));
  open->setShortcut(QKeySequence::Open);
  QAction* save = afterMenu(listMenu_, toQString(world_.texts.dialogTexts[kSaveListText]),
                            [this] { saveListDialog(); });
  save->setObjectName(QStringLiteral("SaveListItem"));
  save->setShortcut(QKeySequence::Save);
  save->setEnabled(world_.controlList.count > 0);
  QAction* journal = afterMenu(listMenu_, toQString(world_.texts.dialogTexts[kJournalMenuText]),
                               [this] { journalDesk_->showJournal(); });
  journal->setObjectName(QStringLiteral("JournalItem"));
  listMenu_->addSeparator();
  QAction* undo = listMenu_->addAction(toQString(world_.texts.dialogTexts[kUndoText]), this,
                                       [this] { undoListChange(); });
  undo->setObjectName(QStringLiteral("UndoItem"));
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  undo->setEnabled(shell_.editor().canUndo());
  QAction* redo = listMenu_->addAction(toQString(world_.texts.dialogTexts[kRedoText]), this,
                                       [this] { redoListChange(); });
  redo->setObjectName(QStringLiteral("RedoItem"));
  redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  redo->setEnabled(shell_.editor().canRedo());
  const std::vector<std::filesystem::path>& recent = shell_.recentLists();
  if (!recent.empty()) {
    listMenu_->addSeparator();
  }
  int n = 0;
  for (const std::filesystem::path& file : recent) {
    QString shown = QDir::toNativeSeparators(qStringFromPath(file));
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* entry = afterMenu(listMenu_, QStringLiteral("&%1 %2").arg(++n).arg(shown),
                               [this, file] { shell_.openList(file); });
    entry->setObjectName(QStringLiteral("RecentList%1").arg(n));
  }
  if (extendListMenu_) {
    extendListMenu_(*listMenu_);
  }
  return listMenu_;
}

void TKTForm::undoListChange() {
  if (started_ && !closed_) {
    shell_.undo();
  }
}

void TKTForm::redoListChange() {
  if (started_ && !closed_) {
    shell_.redo();
  }
}

void TKTForm::showAddHint() {
  // The program page adds the selected program; the Protocols page replaces the list.
  ACButton->setToolTip(programPageShown()
                           ? addProgramHint_
                           : toQString(world_.texts.dialogTexts[kAddFromProtocolsHintText]));
}

QString TKTForm::listDialogFolder() const {
  const std::vector<std::filesystem::path>& recent = shell_.recentLists();
  if (!recent.empty()) {
    return qStringFromPath(recent.front().parent_path());
  }
  // Lists are the operator's documents: a folder of their own among them, made when first
  // needed; where it can't be, the data folder as before.
  if (const std::optional<std::filesystem::path> lists = savedListsDir()) {
    std::error_code ec;
    std::filesystem::create_directories(*lists, ec);
    if (std::filesystem::is_directory(*lists, ec)) {
      return qStringFromPath(*lists);
    }
  }
  return qStringFromPath(world_.dir);
}

QString TKTForm::listFilter() const {
  QString name = toQString(world_.texts.dialogTexts[kListFilterText]);
  name.remove(QLatin1Char('('));
  name.remove(QLatin1Char(')'));
  return name + QStringLiteral(" (*") + QString::fromLatin1(kListFileSuffix) +
         QStringLiteral(" *") + QString::fromLatin1(kEarlierListFileSuffix) + QLatin1Char(')');
}

void TKTForm::openListDialog() {
  if (!started_) {
    return;
  }
  // The menu text doubles as the dialog title; U+2026 is the ellipsis, which belongs in the menu
  // alone. A cancelled dialog returns an empty name.
  const QString file = QFileDialog::getOpenFileName(
      this, toQString(world_.texts.dialogTexts[kOpenListText]).remove(QChar(0x2026)),
      listDialogFolder(), listFilter());
  if (!file.isEmpty()) {
    shell_.openList(pathFromQString(file));
  }
}

void TKTForm::saveListDialog() {
  if (!started_ || world_.controlList.count <= 0) {
    return;
  }
  QFileDialog dialog(this, toQString(world_.texts.dialogTexts[kSaveListText]).remove(QChar(0x2026)),
                     listDialogFolder(), listFilter());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Appended to a name typed without a suffix. The + 1 passes over the first character of
  // kListFileSuffix, which the filter pattern keeps.
  dialog.setDefaultSuffix(QString::fromLatin1(kListFileSuffix + 1));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  shell_.saveList(pathFromQString(dialog.selectedFiles().front()));
}

void TKTForm::openHandedList(const std::filesystem::path& file) {
  handedList_ = file;  // a later one replaces one still waiting
  if (isMinimized()) {
    showNormal();
  }
  raise();
  activateWindow();
  QTimer::singleShot(0, this, [this] { openHandedListWhenFree(); });
}

void TKTForm::openHandedListWhenFree() {
  if (!handedList_ || !started_ || closed_) {
    return;
  }
  QWidget* blocking = QApplication::activeModalWidget();
  for (const auto& [dialog, id] : dialogs_) {
    if (dialog && dialog->isVisible()) {
      blocking = dialog;
    }
  }
  if (blocking != nullptr) {
    blocking->installEventFilter(this);  // looked at again when it hides
    handedListBlocker_ = blocking;
    return;
  }
  const std::filesystem::path file = *handedList_;
  handedList_.reset();
  shell_.openList(file);
}

// Only an accepted drag leads to a drop here, so the pointer already shows whether the window
// takes what is being dragged.
void TKTForm::dragEnterEvent(QDragEnterEvent* event) {
  if (started_ && droppedFile(event->mimeData())) {
    event->acceptProposedAction();
    return;
  }
  QWidget::dragEnterEvent(event);
}

void TKTForm::dropEvent(QDropEvent* event) {
  // The data is examined again, since the drop is an event of its own. The path is then copied
  // into the timer's lambda, because the event and its data are gone when that runs.
  const std::optional<QString> file = droppedFile(event->mimeData());
  if (!started_ || !file) {
    QWidget::dropEvent(event);
    return;
  }
  event->acceptProposedAction();
  // The drop ends first, so that the program the file came from isn't held by a refusal's box.
  QTimer::singleShot(0, this, [this, path = pathFromQString(*file)] { shell_.openList(path); });
}

// Like the other dialog getters, builds the dialog on first use, registers it for texts and
// returns the same one afterwards. Before a successful start-up it returns nullptr.
TVersionForm* TKTForm::versionForm() {
  if (!versionForm_ && started_) {
    versionForm_ = std::make_unique<TVersionForm>(this);
    addDialog(versionForm_.get(), DialogId::Version);
  }
  return versionForm_.get();
}

TWForm* TKTForm::wForm() {
  if (!wForm_ && started_) {
    wForm_ = std::make_unique<TWForm>(this);
    addDialog(wForm_.get(), DialogId::Warning);
  }
  return wForm_.get();
}

TDlForm* TKTForm::dlForm() {
  if (!dlForm_ && started_) {
    // The download dialog shows the other two.
    TVersionForm& version = *versionForm();
    TWForm& warning = *wForm();
    dlForm_ =
        std::make_unique<TDlForm>(world_, *device_, modals_, *sounds_, version, warning, this);
    dlForm_->setRunObserver(journalDesk_.get());
    addDialog(dlForm_.get(), DialogId::Download);
  }
  return dlForm_.get();
}

TStatForm* TKTForm::statForm() {
  if (!statForm_ && started_) {
    TVersionForm& version = *versionForm();
    TDlForm& download = *dlForm();
    statForm_ =
        std::make_unique<TStatForm>(world_, *device_, modals_, *sounds_, version, download, this);
    statForm_->setRunObserver(statusEvents_.get());
    addDialog(statForm_.get(), DialogId::Status);
  }
  return statForm_.get();
}

TSTWForm* TKTForm::stwForm() {
  if (!stwForm_ && started_) {
    stwForm_ = std::make_unique<TSTWForm>(this);
    addDialog(stwForm_.get(), DialogId::SelfTest);
  }
  return stwForm_.get();
}

TLangForm* TKTForm::langForm() {
  if (!langForm_ && started_) {
    // Gets a copy of languages_, so a later change to that list wouldn't show in a dialog already
    // built. It isn't passed to addDialog, because its texts stay the same in every language.
    langForm_ = std::make_unique<TLangForm>(languages_, this);
  }
  return langForm_.get();
}

// Sets the current texts at once, since the dialog may be built long after the language was
// chosen; later changes reach it through dialogs_. The vamo:: is needed because the member
// function of the same name hides the free one.
void TKTForm::addDialog(QWidget* dialog, DialogId id) {
  dialogs_.emplace_back(dialog, id);
  vamo::applyDialogTexts(*dialog, id, world_.texts);
}

FrameSize TKTForm::measuredFrame() const {
  // The offscreen platform draws no frame yet reports a thin one: it counts as none.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    return {0, 0};
  }
  // The frame is what the outer size has beyond the client area: 816 by 639 outside with 800 by
  // 600 inside gives 16 by 39.
  const QSize frame = frameGeometry().size() - size();
  return {frame.width(), frame.height()};
}

// Passes the frame as measured now to frame_, which answers with a client size when the window has
// to be adjusted and with nullopt when there is nothing to do.
void TKTForm::syncFrame() {
  const std::optional<ClientSize> kept = frame_.measured(measuredFrame(), {width(), height()});
  if (!kept) {
    return;
  }
  // The minimum is brought up to date before the resize, because Qt won't make a window smaller
  // than its minimum size and an old, larger one would hold it back.
  updateMinimumSize();
  // The size of a maximized, minimized or full-screen window belongs to that state, so only a
  // normal window is resized.
  if (!isMaximized() && !isMinimized() && !isFullScreen()) {
    resize(kept->width, kept->height);
  }
}

void TKTForm::updateMinimumSize() {
  const ClientSize minimum = frame_.minimumClient();
  setMinimumSize(minimum.width, minimum.height);
}

OuterSize TKTForm::outerSize() const {
  return frame_.outerOf({width(), height()});
}

void TKTForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The constructor's own resize and any that follow the close are left out, so the shell hears
  // only of sizes between the two.
  if (!started_ || closed_) {
    return;
  }
  // Comes before the frame and outer size are read, so that the shell gets values based on the
  // latest measurement.
  syncFrame();
  const FrameSize frame = frame_.frame();
  shell_.resized(outerSize(), frame.width, frame.height);
}

// The window manager's frame becomes known after the window is shown, with a move or a resize.
void TKTForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (started_ && !closed_) {
    syncFrame();
  }
}

void TKTForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_ && !closed_) {
    syncFrame();
  }
}

void TKTForm::closeEvent(QCloseEvent* event) {
  if (started_ && !closed_) {
    // Set before the shell is told, so that a second close event doesn't run shell_.close again
    // and resizes caused by closing are ignored. The flag passed on tells the shell that the size
    // is that of a minimized or maximized window.
    closed_ = true;
    shell_.close(outerSize(), isMinimized() || isMaximized());
  }
  event->accept();
}

bool TKTForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched == handedListBlocker_) {
    watched->removeEventFilter(this);
    handedListBlocker_.clear();
    QTimer::singleShot(0, this, [this] { openHandedListWhenFree(); });
  }
  if (watched == FlagImage && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    shell_.switchLanguage();
    return true;
  }
  if (event->type() == QEvent::KeyPress &&
      findKeyPressed(watched, *static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (key->modifiers() & ~Qt::KeypadModifier) {
      return QWidget::eventFilter(watched, event);
    }
    if (watched == FlagImage && (enter || key->key() == Qt::Key_Space)) {
      shell_.switchLanguage();
      return true;
    }
    // Delete removes the selected item as the Delete button does, when that is enabled.
    if (watched == ControlLB && key->key() == Qt::Key_Delete) {
      if (DelButton->isEnabled()) {
        shell_.deleteItem();
      }
      return true;
    }
    if (enter && qobject_cast<QPushButton*>(watched) != nullptr) {
      auto* button = static_cast<QPushButton*>(watched);
      if (button->isEnabled()) {
        button->click();
      }
      return true;
    }
    // Enter on a program adds it as its double click does.
    if (watched == ProgLB && enter) {
      addFromProgramList();
      return true;
    }
    // Enter in the tree opens or closes a branch, and on any other node does what a click does
    // (it shows the variant's details, which "<< Add to Control" then takes); so does Space on
    // every node. No key replaces the list as a double click does: no key may do that by
    // accident. The arrows alone move the tree's selection without changing the details.
    if (watched == ProtocolTW && (enter || key->key() == Qt::Key_Space)) {
      QTreeWidgetItem* item = ProtocolTW->currentItem();
      const bool branch =
          item != nullptr && (item->childCount() > 0 ||
                              item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
      if (enter && branch) {
        item->setExpanded(!item->isExpanded());
      } else if (item != nullptr) {
        item->setSelected(true);
        shell_.protocolClick(nodeOf(item));
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TKTForm::showError(const std::u16string& text, const std::u16string& caption) {
  // The box belongs to the active window, so that an error raised while a dialog is open appears
  // over that dialog and not behind it.
  QWidget* owner = QApplication::activeWindow();
  modals_.showError(owner != nullptr ? owner : this, toQString(text), toQString(caption));
}

// Shows the picture in FlagImage and returns true, or returns false and leaves the earlier picture
// in place when the file can't be read or decoded.
bool TKTForm::loadFlag(const std::filesystem::path& file) {
  // The flags are plain BMP files, read by our own reader: Qt's image readers would load every
  // image plugin to find out what the file is. Anything else it leaves to them.
  const std::optional<std::vector<uint8_t>> bytes = readFileBytes(file, kMaxFlagFileBytes);
  if (!bytes) {
    return false;
  }
  if (const std::optional<Bitmap> bitmap = decodeBitmap(*bytes)) {
    QImage image(bitmap->width, bitmap->height, QImage::Format_RGB32);
    for (int y = 0; y < bitmap->height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
      // The source pixels lie row after row without gaps, so in a picture 16 wide row 2 starts at
      // 2 * 16 = 32. The target row comes from scanLine, as a QImage keeps its own row layout.
      const uint32_t* from =
          bitmap->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap->width);
      for (int x = 0; x < bitmap->width; ++x) {
        // The top byte is forced to 0xFF, as Format_RGB32 expects: 0x00123456 is stored as
        // 0xFF123456.
        row[x] = 0xFF000000u | from[x];
      }
    }
    FlagImage->setPixmap(QPixmap::fromImage(image));
    return true;
  }
  // Has to come before loadFromData: with the plugin folders hidden, a format that only a plugin
  // reads would fail. They stay visible from here on.
  releaseImagePlugins();
  QPixmap picture;
  if (!picture.loadFromData(bytes->data(), static_cast<uint>(bytes->size()))) {
    return false;
  }
  FlagImage->setPixmap(picture);
  return true;
}

void TKTForm::setMainTexts(const std::array<std::u16string, kMainWindowLines>& lines) {
  applyTexts(*this, mainWindowTextTargets(), [&lines](int number) -> std::u16string_view {
    return lines[static_cast<size_t>(number)];
  });
  // The electrodes' labels are dialog texts, already taken from the same file.
  QLabel* const electrodeLabels[] = {LabelA, LabelB, LabelC};
  for (size_t i = 0; i < std::size(electrodeLabels); ++i) {
    electrodeLabels[i]->setText(
        toQString(world_.texts.dialogTexts[static_cast<size_t>(kElectrodeLabelTexts[i])]));
  }
  nameControls(*this, mainWindowNameSources());
  for (const TextTarget& target : mainWindowTextTargets()) {
    if (target.control == "ACButton" && target.role == TextRole::Hint) {
      addProgramHint_ = toQString(lines[static_cast<size_t>(target.number)]);
    }
  }
  showAddHint();
  nameForAssistiveTechnology();
}

void TKTForm::nameForAssistiveTechnology() {
  // The two lists of the same group title say the page they stand on.
  const auto onPage = [this](QListWidget* list, QGroupBox* group, LibraryPage page) {
    list->setAccessibleName(group->title().trimmed() + QStringLiteral(", ") +
                            ProgPC->tabBar()->tabText(static_cast<int>(page)).trimmed());
  };
  onPage(ProtocolProgLB, ProtocolProgGB, LibraryPage::Protocols);
  onPage(ProgLB, ListGB, LibraryPage::Programs);
  // The flag says the language in force; its hint tells what a press does.
  const std::string code = world_.settings.code();
  for (const LanguageEntry& entry : languages_.entries) {
    if (entry.code == code) {
      FlagImage->setAccessibleName(toQString(entry.displayName));
      break;
    }
  }
  FlagImage->setAccessibleDescription(FlagImage->toolTip());
  applyFindTexts();
}

void TKTForm::addFromProgramList() {
  // A full control list refuses the program without a visible sign: the live label says so.
  const std::optional<int> line = selectedRow(ProgLB);
  const bool full = world_.controlList.count >= kMaxControlItems;
  shell_.programDoubleClick(line);
  if (full && line) {
    announcer_->say(toQString(messageLine(world_.texts, kMessageListFull)), true);
  }
}

void TKTForm::setListOrder(ListOrder order) {
  // Checking one button unchecks the other, so both are kept silent while the order is set from
  // code.
  const QSignalBlocker block0(OrderRGItem0);
  const QSignalBlocker block1(OrderRGItem1);
  (order == ListOrder::Alphabetical ? OrderRGItem1 : OrderRGItem0)->setChecked(true);
}

// The size given includes the frame, while resize takes the client area, so frame_ converts it
// first.
void TKTForm::setOuterSize(OuterSize size) {
  const ClientSize client = frame_.clientFor(size);
  resize(client.width, client.height);
}

std::optional<OuterSize> TKTForm::availableArea() const {
  const QScreen* s = screen();
  if (s == nullptr) {
    return std::nullopt;
  }
  const QSize area = s->availableGeometry().size();
  return OuterSize{area.width(), area.height()};
}

void TKTForm::applyLayout(const std::vector<ControlRect>& layout) {
  for (const ControlRect& c : layout) {
    QWidget* control =
        controls_.value(QString::fromLatin1(c.name.data(), static_cast<qsizetype>(c.name.size())));
    if (control != nullptr) {
      control->setGeometry(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    }
  }
  placeFindLine();
}

std::optional<int> TKTForm::nodeOf(QTreeWidgetItem* item) const {
  if (item == nullptr) {
    return std::nullopt;
  }
  QTreeWidgetItem* parent = item->parent();
  const int row = ProtocolTW->indexOfTopLevelItem(parent != nullptr ? parent : item);
  const int child = parent != nullptr ? parent->indexOfChild(item) : -1;
  if (row < 0 || static_cast<size_t>(row) >= treeRows_.size() || (parent && child < 0)) {
    return std::nullopt;
  }
  const TreeBranch& branch = treeRows_[static_cast<size_t>(row)];
  return child < branch.children ? std::optional<int>(branch.node + child + 1) : std::nullopt;
}

void TKTForm::showProtocolTree(const ProtocolTree& tree) {
  dropFind();  // the names it found by are gone
  // One item and one text a line; a branch's lines wait until it opens (growBranch).
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(tree.rows.size()));
  std::vector<TreeBranch> rows;
  rows.reserve(tree.rows.size());
  for (const ProtocolTree::Row& row : tree.rows) {
    rows.push_back({row.node, row.children});
    auto* item = new QTreeWidgetItem;
    item->setText(0, toQString(row.text));
    if (row.children > 0) {
      item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    items.append(item);
  }
  QStringList childTexts;
  childTexts.reserve(static_cast<qsizetype>(tree.childTexts.size()));
  for (const std::u16string& text : tree.childTexts) {
    childTexts.append(toQString(text));
  }
  const QSignalBlocker block(ProtocolTW);
  ProtocolTW->setUpdatesEnabled(false);
  ProtocolTW->clear();
  treeRows_ = std::move(rows);
  treeChildTexts_ = std::move(childTexts);
  ProtocolTW->addTopLevelItems(items);
  ProtocolTW->setUpdatesEnabled(true);
  markFavourites();
  applyFindToTree(false);  // "Favourites only" on the new rows
}

void TKTForm::growBranch(QTreeWidgetItem* item) {
  if (item == nullptr || item->parent() != nullptr || item->childCount() > 0) {
    return;
  }
  const int row = ProtocolTW->indexOfTopLevelItem(item);
  if (row < 0 || static_cast<size_t>(row) >= treeRows_.size()) {
    return;
  }
  const int children = treeRows_[static_cast<size_t>(row)].children;
  if (children == 0) {
    return;
  }
  QList<QTreeWidgetItem*> leaves;
  leaves.reserve(children);
  for (int v = 0; v < children; ++v) {
    auto* leaf = new QTreeWidgetItem;
    leaf->setText(0, v < treeChildTexts_.size() ? treeChildTexts_[v] : QString());
    leaves.append(leaf);
  }
  item->addChildren(leaves);
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  markTreeBranch(item);
}

void TKTForm::showProgramList(const std::vector<std::u16string>& lines) {
  fillList(ProgLB, lines);
  applyFindToProgramList(true);  // a find open meanwhile shows on the new lines too
  markFavourites();
}

bool TKTForm::programPageShown() const {
  return ProgPC->activePageIndex() == static_cast<int>(LibraryPage::Programs);
}

void TKTForm::showProtocolDetails(const ProtocolDetails& details) {
  fillList(ProtocolProgLB, details.programLines);
  markFavourites();
  QListWidget* electrodes[] = {ElectrodeALB, ElectrodeBLB, ElectrodeCLB};
  for (size_t i = 0; i < 3; ++i) {
    fillList(electrodes[i], details.hasVariant ? std::vector<std::u16string>{details.electrodes[i]}
                                               : std::vector<std::u16string>{});
  }
}

void TKTForm::showControlList(const ControlListView& view) {
  fillList(ControlLB, view.lines);
  if (QListWidgetItem* end = ControlLB->item(ControlLB->count() - 1)) {
    // The end line's dashes are read as what they stand for.
    end->setData(Qt::AccessibleTextRole, toQString(world_.texts.dialogTexts[kEndOfListText]));
  }
  {
    const QSignalBlocker block(ControlLB);
    ControlLB->setCurrentRow(view.selectedLine);
  }
  fillList(TimeLB, view.total.empty() ? std::vector<std::u16string>{}
                                      : std::vector<std::u16string>{view.total});
  NewButton->setEnabled(view.newEnabled);
  DlButton->setEnabled(view.downloadEnabled);
  DelButton->setEnabled(view.deleteEnabled);
  ACButton->setEnabled(view.addEnabled);
  APButton->setEnabled(view.addEnabled);
  AWButton->setEnabled(view.addEnabled);
}

void TKTForm::setDeleteEnabled(bool enabled) {
  DelButton->setEnabled(enabled);
}

void TKTForm::setSecondsEditor(int seconds) {
  // The spin box holds the value within 0 to kMaxSecondsEditorValue, the range set when it was
  // made.
  SecEdit->setValue(seconds);
}

std::optional<LanguageChoice> TKTForm::chooseLanguage() {
  TLangForm* form = langForm();
  if (form == nullptr) {
    return std::nullopt;
  }
  // The form is reused and Cancel leaves its choice as it was, so without this a cancelled dialog
  // would return the language chosen the time before.
  form->clearChoice();
  modals_.runDialog(*form);
  return form->choice();
}

void TKTForm::setTitleNote(std::function<QString(const LanguageTexts&)> note) {
  titleNote_ = std::move(note);
  setWindowTitle(QStringLiteral("vamo " VAMO_VERSION) +
                 (titleNote_ ? titleNote_(world_.texts) : QString()));
}

void TKTForm::applyDialogTexts(const LanguageTexts& texts) {
  if (titleNote_) {
    setTitleNote(titleNote_);
  }
  for (const auto& [dialog, id] : dialogs_) {
    if (dialog) {
      vamo::applyDialogTexts(*dialog, id, texts);
    }
  }
  showAddHint();
  journalDesk_->applyTexts();
  nameForAssistiveTechnology();
}

void TKTForm::showDownloadDialog() {
  if (TDlForm* form = dlForm()) {
    form->execute();
  }
}

void TKTForm::showStatusDialog() {
  if (TStatForm* form = statForm()) {
    form->execute();
  }
}

// Returns whether the operator chose to start the self test; before a successful start-up there is
// no dialog to ask with, and the answer is false.
bool TKTForm::showSelfTestWarning() {
  TSTWForm* form = stwForm();
  if (form == nullptr) {
    return false;
  }
  modals_.runDialog(*form);
  return form->startChosen();
}

}  // namespace vamo
