#pragma once
// TKTForm, the main window: the library pages on the left, the control list and the buttons on
// the right. It paints what the shell hands it and passes every click on to the shell.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/form_texts.h"
#include "app/journal.h"
#include "app/language_choice.h"
#include "app/shell.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QKeyEvent;
class QListWidget;
class QPoint;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace vamo {

class Announcer;
class DeviceThread;
class JournalDesk;
class ModalRunner;
class PageControl;
class SoundPlayer;
class TDlForm;
class TLangForm;
class TSTWForm;
class TStatForm;
class TVersionForm;
class TWForm;

class TKTForm : public QWidget, private ShellView {
 public:
  // Runs the start-up; started() tells whether the application may go on.
  // The device dialogs talk through the device thread and play their sounds on the player; a
  // window without them (most window tests) gets its own thread and plays nothing.
  TKTForm(World& world, ModalRunner& modals, DeviceThread* device = nullptr,
          SoundPlayer* sounds = nullptr, QWidget* parent = nullptr);
  ~TKTForm() override;

  bool started() const { return started_; }
  Shell& shell() { return shell_; }
  // Where the device dialogs' run events go: the journal, the calls, the journal window.
  JournalDesk& journalDesk() { return *journalDesk_; }
  // The dialogs made after the main window register here, so that a language switch puts the
  // new texts on them too.
  void addDialog(QWidget* dialog, DialogId id);
  // The outer size as the settings file keeps it (the designed frame where there is none).
  OuterSize outerSize() const;
  // Each dialog is built when it is first opened (or asked for here), with the texts of the
  // language then current; nullptr before a successful start-up.
  TLangForm* langForm();
  TDlForm* dlForm();
  TStatForm* statForm();
  TSTWForm* stwForm();
  TVersionForm* versionForm();
  TWForm* wForm();
  // The library views' context menu: "Favourite" for the line it opened on, "Favourites only",
  // the recently added programs and the favourites not found; nullptr before a start-up.
  QMenu* libraryMenu(QWidget* view, const QPoint& at);
  // The control list's context menu: "Open list…", "Save list as…", "Journal…" and the recent
  // lists, built anew each time in the language then current.
  QMenu* controlListMenu();
  // More entries at the control list's menu's end each time it is built (vamo-demo's
  // simulated device).
  void setListMenuExtension(std::function<void(QMenu&)> extend) {
    extendListMenu_ = std::move(extend);
  }
  // A note after the title ("vamo 1.2 — simulated device"), in the language current now and at
  // each switch.
  void setTitleNote(std::function<QString(const LanguageTexts&)> note);
  // Ctrl+O and Ctrl+S: the file dialogs, then the shell.
  void openListDialog();
  void saveListDialog();
  // A list file that a later start of the program handed over (a list opened from the file
  // manager) or that this start was given: it opens as "Open list…" opens the file, once no
  // device dialog (nor any other modal window) is open; a refused file is said in its box. The
  // window comes to the front.
  void openHandedList(const std::filesystem::path& file);
  // Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z, and their entries in the control list's menu.
  void undoListChange();
  void redoListChange();

  // The find line over the library pages: Ctrl+F, or a letter or digit typed in the program list
  // or the protocol tree (which then stands first in it). Hidden while no find is open.
  void openFind(const QString& typed = QString());
  // Escape: the find is cleared, the views show every line again with the selection they had.
  void closeFind();
  QLineEdit* FindEdit = nullptr;

  PageControl* ProgPC;
  QWidget* ProtocolTS;
  QWidget* ProgTS;
  QGroupBox* ProtocolGB;
  QTreeWidget* ProtocolTW;
  QGroupBox* ProtocolProgGB;
  QListWidget* ProtocolProgLB;
  QGroupBox* ElectrodeGB;
  QLabel* LabelA;
  QLabel* LabelB;
  QLabel* LabelC;
  QListWidget* ElectrodeALB;
  QListWidget* ElectrodeBLB;
  QListWidget* ElectrodeCLB;
  QGroupBox* ListGB;
  QListWidget* ProgLB;
  QGroupBox* ControlGB;
  QListWidget* ControlLB;
  QLabel* TimeLabel;
  QListWidget* TimeLB;
  QPushButton* ACButton;
  QPushButton* DelButton;
  QLabel* MinLabel;
  QSpinBox* MinEdit;  // with MinUD
  QLabel* SecLabel;
  QSpinBox* SecEdit;  // with SecUD
  QPushButton* APButton;
  QPushButton* AWButton;
  QPushButton* NewButton;
  QPushButton* TestButton;
  QLabel* FlagImage;
  QPushButton* DlButton;
  QGroupBox* OrderRG;
  QRadioButton* OrderRGItem0;
  QRadioButton* OrderRGItem1;
  QPushButton* StatButton;
  QPushButton* ExitButton;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void openHandedListWhenFree();
  QString listDialogFolder() const;
  QString listFilter() const;
  void createControls();
  void connectHandlers();
  FrameSize measuredFrame() const;
  // Takes the window manager's frame once it is known, keeping the outer size.
  void syncFrame();
  void updateMinimumSize();
  template <typename T>
  T* make(const char* name, QWidget* parent);
  // The library node a line of the protocol tree stands for.
  std::optional<int> nodeOf(QTreeWidgetItem* item) const;
  void growBranch(QTreeWidgetItem* item);
  // ACButton's hint for the active page.
  void showAddHint();
  // The names assistive technology reads beyond the texts' own: the lists' pages, the flag's
  // language.
  void nameForAssistiveTechnology();
  // The program list's double click, Enter and "<< Add to Control" on its page.
  void addFromProgramList();

  // The find (main_window_find.cpp). The views hide the lines that don't match, so that every
  // line keeps its place and with it the program or the node it stands for.
  void createFindLine();
  void placeFindLine();
  void applyFindTexts();
  void applyFind();
  void applyFindToProgramList(bool selectFirst);
  void applyFindToTree(bool selectFirst);
  // The keys the find takes: a letter or digit in a view opens it; Enter, Up, Down and Escape in
  // the find line. True when the key was taken.
  bool findKeyPressed(QObject* watched, const QKeyEvent& key);
  void findEnter();
  // A language switch: the names change, the find goes without giving anything back.
  void dropFind();
  // Whether a line or a node may show beside the find: all of them, or with "Favourites only"
  // the favourites alone (main_window_favourites.cpp).
  bool favouriteShown(std::optional<int32_t> program) const;
  bool favouriteNodeShown(int node) const;

  // Favourites and the recently added (main_window_favourites.cpp): the menus of the program
  // list, the protocol tree and the protocol's program list, Ctrl+D and Ctrl+Shift+D.
  void createFavouriteMenus();
  // The program or the node a view's line stands for.
  std::optional<int32_t> programOfLine(QWidget* view, int row) const;
  // Marks or unmarks the program, or else the node.
  void toggleFavouriteOf(std::optional<int32_t> program, std::optional<int> node);
  void toggleFavouriteHere();
  void toggleFavouritesOnly();
  // The mark beside the favourites' names, and what assistive technology reads for them.
  void markFavourites();
  void markTreeBranch(QTreeWidgetItem* row);
  void markNode(QTreeWidgetItem* item, int node);

  // ShellView
  void showError(const std::u16string& text, const std::u16string& caption) override;
  bool loadFlag(const std::filesystem::path& file) override;
  void setMainTexts(const std::array<std::u16string, kMainWindowLines>& lines) override;
  void setListOrder(ListOrder order) override;
  void setOuterSize(OuterSize size) override;
  std::optional<OuterSize> availableArea() const override;
  void applyLayout(const std::vector<ControlRect>& layout) override;
  void showProtocolTree(const ProtocolTree& tree) override;
  void showProgramList(const std::vector<std::u16string>& lines) override;
  bool programPageShown() const override;
  void showProtocolDetails(const ProtocolDetails& details) override;
  void showControlList(const ControlListView& view) override;
  void setDeleteEnabled(bool enabled) override;
  void setSecondsEditor(int seconds) override;
  std::optional<LanguageChoice> chooseLanguage() override;
  void applyDialogTexts(const LanguageTexts& texts) override;
  void showDownloadDialog() override;
  void showStatusDialog() override;
  bool showSelfTestWarning() override;

  World& world_;
  ModalRunner& modals_;
  Shell shell_;
  std::unique_ptr<DeviceThread> ownDevice_;
  std::unique_ptr<SoundPlayer> ownSounds_;
  std::unique_ptr<JournalDesk> journalDesk_;
  // The status dialog's events on their way to the desk, their programs timed from the library.
  std::unique_ptr<LibraryTimedEvents> statusEvents_;
  DeviceThread* device_;
  SoundPlayer* sounds_;
  QHash<QString, QWidget*> controls_;
  LanguageList languages_;  // read once at start-up
  // Each top-level row's node and its number of children, kept here rather than in every
  // line's item, which would cost two allocations a line. A branch's lines are made when it
  // first opens: most branches are never opened. Their texts are the same in every branch.
  struct TreeBranch {
    int node = 0;
    int children = 0;
  };
  std::vector<TreeBranch> treeRows_;
  QStringList treeChildTexts_;
  std::unique_ptr<TLangForm> langForm_;
  std::unique_ptr<TVersionForm> versionForm_;
  std::unique_ptr<TWForm> wForm_;
  std::unique_ptr<TDlForm> dlForm_;
  std::unique_ptr<TStatForm> statForm_;
  std::unique_ptr<TSTWForm> stwForm_;
  std::vector<std::pair<QPointer<QWidget>, DialogId>> dialogs_;  // a destroyed dialog drops out
  WindowFrame frame_;
  QPointer<QMenu> listMenu_;
  QPointer<QMenu> libraryMenu_;
  std::optional<std::filesystem::path> handedList_;  // waits for the open dialog to close
  QPointer<QWidget> handedListBlocker_;              // that dialog
  QString addProgramHint_;                // ACButton's hint of section C, for the program page
  std::unique_ptr<Announcer> announcer_;  // a refused add
  std::function<void(QMenu&)> extendListMenu_;
  std::function<QString(const LanguageTexts&)> titleNote_;
  // The names folded for the find, made when first needed after each language load.
  std::unique_ptr<LibraryFinder> finder_;
  FindMatches findMatches_;
  // What Escape gives back: the views' selection and open branches when the find opened.
  struct FindReturn {
    int programRow = -1;
    std::optional<std::pair<int, int>> treeItem;  // top-level row, child (-1: the row itself)
    std::vector<char> expanded;                   // per top-level row
    QPointer<QWidget> focus;
  };
  std::optional<FindReturn> findReturn_;
  bool started_ = false;
  bool closed_ = false;
};

}  // namespace vamo
