#pragma once
// The rules of the main window: start-up in its fixed order, loading and switching languages,
// resizing, closing, and the handlers of the composition area. The window implements ShellView
// and paints what it is handed; it decides nothing itself.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/language_choice.h"
#include "app/main_layout.h"
#include "app/message_sink.h"
#include "app/world.h"
#include "compose/control_editor.h"
#include "compose/favourite_marks.h"
#include "compose/library_views.h"
#include "conversations/self_test.h"

namespace vamo {

class ShellView : public MessageSink {
 public:
  // Puts the picture into FlagImage; false when it can't be loaded.
  virtual bool loadFlag(const std::filesystem::path& file) = 0;
  virtual void setMainTexts(const std::array<std::u16string, kMainWindowLines>& lines) = 0;
  virtual void setListOrder(ListOrder order) = 0;
  virtual void setOuterSize(OuterSize size) = 0;
  // The outer size the screen has room for, where the window system tells.
  virtual std::optional<OuterSize> availableArea() const { return std::nullopt; }
  virtual void applyLayout(const std::vector<ControlRect>& layout) = 0;
  virtual void showProtocolTree(const ProtocolTree& tree) = 0;
  virtual void showProgramList(const std::vector<std::u16string>& lines) = 0;
  // Whether the program page is the active page of ProgPC: its list is filled only then.
  virtual bool programPageShown() const = 0;
  virtual void showProtocolDetails(const ProtocolDetails& details) = 0;
  virtual void showControlList(const ControlListView& view) = 0;
  virtual void setDeleteEnabled(bool enabled) = 0;
  virtual void setSecondsEditor(int seconds) = 0;
  // The language dialog, shown modally.
  virtual std::optional<LanguageChoice> chooseLanguage() = 0;
  // Every dialog that exists puts its texts on itself.
  virtual void applyDialogTexts(const LanguageTexts& texts) = 0;
  // The download dialog, shown modally; returns once its conversation has closed.
  virtual void showDownloadDialog() = 0;
  // The status dialog, shown modally.
  virtual void showStatusDialog() = 0;
  // The self-test warning TSTWForm, shown modally: true when it was left with Start.
  virtual bool showSelfTestWarning() = 0;
};

enum class LanguageLoad {
  Applied,
  NoByteOrderMark,  // nothing applied, yet not a failure
  CannotOpen,       // "Not find language information file" has been shown
  FlagFailed,       // the picture couldn't be loaded: nothing applied
};

inline constexpr std::u16string_view kErrorCaption = u"Error";
inline constexpr std::u16string_view kNoLibraryText = u"Not find data file";
inline constexpr std::u16string_view kNoProtocolText = u"Not find protocol information file";
inline constexpr std::u16string_view kNoLanguageText = u"Not find language information file";
// The protocol file is read before any language: its wrong-header box falls back to these.
inline constexpr std::u16string_view kWrongProtocolHeaderText =
    u"The protocol information file has a wrong header.";
inline constexpr std::u16string_view kApplicationCaption = u"vamo";
// The page of ProgPC that "<< Add to Control" works on.
enum class LibraryPage { Protocols = 0, Programs = 1 };

class Shell {
 public:
  Shell(World& world, ShellView& view);

  // Creation of the main window; false when the application must end (nothing to write then).
  bool startUp();
  // Reads the language file of this code and applies it, with the flag picture.
  LanguageLoad loadLanguage(std::string_view code);
  // FlagImageClick.
  void switchLanguage();
  // FormResize: the outer size the window has now.
  void resized(OuterSize outer, int frameWidth = kDesignedFrameWidth,
               int frameHeight = kDesignedFrameHeight);
  // FormClose: writes the settings file (outer size, or the minimum when minimised or
  // maximised) after releasing the tables.
  void close(OuterSize outer, bool minimisedOrMaximised);

  // The library pages.
  void protocolClick(std::optional<int> node);
  void protocolDoubleClick(std::optional<int> node);
  void programDoubleClick(std::optional<int> line);
  void addToControl(LibraryPage page, std::optional<int> programLine);
  void orderClick(ListOrder order);
  // The program page became the active page: a list that is due is filled now.
  void programPageShown();

  // The Control group box.
  void addPause(int minutes, int seconds);
  void addWait();
  void deleteItem();
  void newProgram();
  void controlSelect(std::optional<int> line);
  // Ctrl+Z and Ctrl+Y: the list before the last change (an edit, an opened list, the device's
  // list read back by the status dialog), and forward again.
  void undo();
  void redo();
  // Saved lists. Opening replaces the list as a variant's double click does; a refused file is
  // said in a message box and changes nothing. Both put the file first among the recent lists.
  bool openList(const std::filesystem::path& file);
  bool saveList(const std::filesystem::path& file);
  // Favourites and the programs added last, kept per user beside the recent lists; every change
  // is written at once (a failure keeps the file as it was).
  const Favourites& favourites() const { return favourites_; }
  // The program of a library line, or the variant of a tree node; true when it is marked now.
  bool toggleFavouriteProgram(int32_t number);
  bool toggleFavouriteVariant(std::optional<int> node);
  void setFavouritesOnly(bool only);
  // A recently added program, added again at the control list's selection as a double click on
  // its line adds it.
  void addRecentProgram(int32_t number);
  // The lists opened or saved last, newest first.
  const std::vector<std::filesystem::path>& recentLists() const { return recentLists_; }
  // The Download button: a download from the first item, then the status dialog when the
  // device acknowledged the start.
  void DlButtonClick();
  // The Status button: the status dialog.
  void StatButtonClick();
  // The Test button: the self test.
  SelfTestOutcome TestButtonClick();

  // Redisplay, also for the parts that replace the list directly.
  void redisplayControlList();

  const LibraryViews& views() const { return views_; }
  const ControlEditor& editor() const { return editor_; }
  int programListWidth() const { return programListWidth_; }

 private:
  // The start's language: from the files read ahead (nullptr: read on the spot).
  LanguageLoad loadLanguage(std::string_view code, StartUpFiles* ahead);
  void fillProgramList();
  void showProtocolDetails();
  void releaseAndStop();
  void remember(const std::filesystem::path& file);
  // A program added to the control list goes first among the recently added.
  void addProgramAndRemember(int32_t number);
  void saveFavourites();
  void showListProblem(const ListFileProblem& problem, const std::filesystem::path& file);
  // The status dialog, then the control list it may have replaced, its selection in range.
  void watchStatus();
  // Once no device dialog is open: a journal that could not be written, said the first time.
  void sayJournalFailure();

  World& world_;
  ShellView& view_;
  LibraryViews views_;
  ControlEditor editor_;
  int programListWidth_;
  int protocolListWidth_;
  // What the program list is filled for: a resize that keeps it refills nothing. While the
  // program page is hidden the list is only due, and filled when the page shows.
  struct ProgramListFill {
    ListOrder order;
    int width;
    int charWidth;
    bool operator==(const ProgramListFill&) const = default;
  };
  std::optional<ProgramListFill> programListFill_;
  bool programListDue_ = false;
  std::vector<std::filesystem::path> recentLists_;
  Favourites favourites_;
};

}  // namespace vamo
