/*
 * Turns the main window's events into changes of the World and hands the results to the ShellView
 * to paint. startUp goes first: it fills the settings, library and protocol table that the views
 * and the editor then work on. Edits of the control list go through editor_, whose answer is
 * passed on to showControlList; clicks in the library go through views_, which finds the programs
 * to add. Filling the program list has two halves, fillProgramList to record it and
 * programPageShown to carry it out, so that it waits while its page is hidden. Settings are saved
 * at close, favourites and recent lists as they change.
 */
#include "app/shell.h"

#include <system_error>
#include <utility>

#include "base/u16.h"
#include "base/utf8_path.h"
#include "format/recent_lists.h"

namespace vamo {

// The two list widths come from the layout at the minimum size, because startUp can fill the lists
// before the first resized call has measured anything.
Shell::Shell(World& world, ShellView& view)
    : world_(world),
      view_(view),
      views_(world.library, world.protocols, world.texts),
      editor_(world.controlList, world.library, world.texts) {
  const auto designed = mainLayout({kMinWindowWidth, kMinWindowHeight});
  programListWidth_ = rectOf(designed, "ProgLB").width;
  protocolListWidth_ = rectOf(designed, "ProtocolProgLB").width;
}

// With the due flag cleared, a programPageShown that still arrives returns at once instead of
// filling from released tables.
void Shell::releaseAndStop() {
  world_.releaseTables();
  programListDue_ = false;  // nothing left to fill it from
}

// Settings come first, since the window size, the list order and the language code are taken from
// them. A missing library, protocol file, language file or flag picture ends the start with false;
// a wrong protocol header or a language file without a byte order mark doesn't.
bool Shell::startUp() {
  StartUpFiles files = takeStartUpFiles(world_.startUpFiles, world_.dir);
  Settings& settings = world_.settings;
  settings = std::move(files.settings);
  view_.setListOrder(settings.listOrder);
  // The minimum is applied first, then the screen's limit if the view knows one. A stored 700 x
  // 900 becomes 807 x 900, and with 1280 x 800 available it ends as 807 x 800.
  OuterSize size = clampOuterSize({settings.windowWidth, settings.windowHeight});
  if (const std::optional<OuterSize> area = view_.availableArea()) {
    size = fitOuterSize(size, *area);
  }
  // The corrected size goes back into the settings, so they agree with what the view is told.
  settings.windowWidth = size.width;
  settings.windowHeight = size.height;
  view_.setOuterSize(size);

  std::optional<ProgramLibrary>& library = files.library;
  if (!library) {
    view_.showError(std::u16string(kNoLibraryText), std::u16string(kErrorCaption));
    return false;
  }
  world_.library = std::move(*library);
  world_.texts.reserveProgramNames(world_.library.programCount);

  ProtocolLoad& protocols = files.protocols;
  switch (protocols.status) {
    case ProtocolLoadStatus::CannotOpen:
      view_.showError(std::u16string(kNoProtocolText), std::u16string(kErrorCaption));
      releaseAndStop();
      return false;
    case ProtocolLoadStatus::WrongHeader: {
      // No language is loaded yet, so its message 3 and caption 0 are normally still empty.
      std::u16string text = messageLine(world_.texts, 3);
      std::u16string caption = messageLine(world_.texts, 0);
      if (text.empty()) {
        text = kWrongProtocolHeaderText;
      }
      if (caption.empty()) {
        caption = kErrorCaption;
      }
      view_.showError(text, caption);
      // Goes on with an empty table: the program page still works without protocols.
      world_.protocols = ProtocolTable{};
      break;
    }
    case ProtocolLoadStatus::Loaded:
      world_.protocols = std::move(protocols.table);
      break;
  }

  // Before the views are filled: their marks and their filter come from it.
  favourites_ = loadFavourites(world_.file(kFavouritesFileName));
  // NoByteOrderMark passes this check. In that case no program list has been recorded yet, and the
  // first resized call does it.
  const LanguageLoad language = loadLanguage(settings.code(), &files);
  if (language == LanguageLoad::CannotOpen || language == LanguageLoad::FlagFailed) {
    releaseAndStop();
    return false;
  }
  recentLists_ = loadRecentLists(world_.file(kRecentListsFileName));
  redisplayControlList();
  return true;
}

LanguageLoad Shell::loadLanguage(std::string_view code) {
  return loadLanguage(code, nullptr);
}

// With ahead set, its bytes and its parsed file are moved out, so the same StartUpFiles can serve
// only one call. Everything that can fail comes before applyLanguageFile, so a failed load leaves
// the old texts whole.
LanguageLoad Shell::loadLanguage(std::string_view code, StartUpFiles* ahead) {
  const std::optional<std::vector<uint8_t>> bytes =
      ahead != nullptr ? std::move(ahead->languageBytes) : readLanguageFile(world_.dir, code);
  if (!bytes) {
    view_.showError(std::u16string(kNoLanguageText), std::u16string(kErrorCaption));
    return LanguageLoad::CannotOpen;
  }
  // The file parsed ahead counts only if it was parsed for the same program capacity as the texts
  // have now; otherwise the bytes are parsed again with the current one.
  const LanguageFile file =
      ahead != nullptr && ahead->language && ahead->languageCapacity == world_.texts.programCapacity
          ? std::move(*ahead->language)
          : parseLanguageFile(*bytes, world_.texts.programCapacity);
  if (!file.hasByteOrderMark) {
    return LanguageLoad::NoByteOrderMark;
  }
  const std::filesystem::path flag = languageFlagPath(world_.dir, code);
  if (!view_.loadFlag(flag)) {
    // What the window system reports for a picture file it can't open.
    view_.showError(u"Cannot open file \"" + fromUtf8(utf8FromPath(flag.filename())) + u"\".",
                    std::u16string(kApplicationCaption));
    return LanguageLoad::FlagFailed;
  }
  applyLanguageFile(world_.texts, file);
  // A file whose main window part wasn't read leaves the window's present captions standing.
  if (file.mainWindowRead) {
    view_.setMainTexts(file.mainWindow);
  }
  // The tree, the index and the program list are rebuilt only after the new texts are in place, as
  // views_ works from world_.texts.
  view_.showProtocolTree(views_.buildProtocolTree());
  views_.buildNumericalIndex();
  fillProgramList();
  return LanguageLoad::Applied;
}

// The new code and character width are stored only once the load hasn't failed, so a failure
// leaves the settings on the old language. NoByteOrderMark counts as no failure here: the choice
// is stored although the texts stay.
void Shell::switchLanguage() {
  const std::optional<LanguageChoice> choice = view_.chooseLanguage();
  if (!choice) {
    return;
  }
  const LanguageLoad load = loadLanguage(choice->code);
  if (load == LanguageLoad::CannotOpen || load == LanguageLoad::FlagFailed) {
    return;
  }
  world_.settings.charWidth = choice->charWidth;
  world_.settings.setCode(choice->code);
  views_.clearSelectedVariant();
  showProtocolDetails();
  redisplayControlList();
  view_.applyDialogTexts(world_.texts);
}

// The layout is made for the corrected size, not the one reported. With the designed frame, 700 x
// 600 is raised to 807 x 600 and laid out for a client area of 791 x 562.
void Shell::resized(OuterSize outer, int frameWidth, int frameHeight) {
  const OuterSize size = clampOuterSize(outer);
  if (size != outer) {
    view_.setOuterSize(size);
  }
  const std::vector<ControlRect> layout = mainLayout(size, frameWidth, frameHeight);
  view_.applyLayout(layout);
  programListWidth_ = rectOf(layout, "ProgLB").width;
  protocolListWidth_ = rectOf(layout, "ProtocolProgLB").width;
  // The lines depend on the list's width alone here: the texts, the order and the character
  // width refill it when they change. The window's first show resizes it more than once.
  const ProgramListFill fill{world_.settings.listOrder, programListWidth_,
                             world_.settings.charWidth};
  // An empty programListFill_ differs from any fill, so the first resize after a start that
  // recorded none fills the list.
  if (programListFill_ != fill) {
    fillProgramList();
  }
  showProtocolDetails();
}

void Shell::close(OuterSize outer, bool minimisedOrMaximised) {
  Settings& settings = world_.settings;
  // The outer size of a minimised or maximised window isn't one to reopen with, so the next start
  // gets the minimum.
  if (minimisedOrMaximised) {
    settings.windowHeight = kMinWindowHeight;
    settings.windowWidth = kMinWindowWidth;
  } else {
    settings.windowHeight = outer.height;
    settings.windowWidth = outer.width;
  }
  releaseAndStop();
  saveSettings(world_.file(kSettingsFileName), settings);  // a failure leaves the old file
}

// Records what to fill for and marks it due. Several calls while the page is hidden cost one fill,
// made with the last recorded values.
void Shell::fillProgramList() {
  programListFill_ =
      ProgramListFill{world_.settings.listOrder, programListWidth_, world_.settings.charWidth};
  programListDue_ = true;
  if (view_.programPageShown()) {
    programPageShown();
  }
}

// Does nothing unless a fill is due, so changing pages back and forth doesn't rebuild the list.
void Shell::programPageShown() {
  if (!programListDue_ || !programListFill_) {
    return;
  }
  programListDue_ = false;
  const ProgramListFill& fill = *programListFill_;
  view_.showProgramList(views_.fillProgramList(fill.order, fill.width, fill.charWidth));
}

void Shell::showProtocolDetails() {
  view_.showProtocolDetails(views_.protocolDetails(protocolListWidth_, world_.settings.charWidth));
}

void Shell::protocolClick(std::optional<int> node) {
  if (views_.clickNode(node)) {
    showProtocolDetails();
  }
}

void Shell::protocolDoubleClick(std::optional<int> node) {
  // The click that comes with the double click has selected the node.
  protocolClick(node);
  // Without a selected variant, as after a double click on a node that selects none, the control
  // list stays as it is.
  if (views_.selectedVariant()) {
    view_.showControlList(editor_.replaceByPrograms(views_.selectedPrograms()));
  }
}

void Shell::programDoubleClick(std::optional<int> line) {
  const std::optional<int32_t> number = views_.programAtLine(line);
  if (number) {
    addProgramAndRemember(*number);
  }
}

// The editor's answer doesn't say here whether the program went in, so the count does: 12 before
// and 12 after means it was not added, and neither the recent programs nor their file change.
void Shell::addProgramAndRemember(int32_t number) {
  const int before = world_.controlList.count;
  view_.showControlList(editor_.addProgram(number));
  if (world_.controlList.count > before) {
    rememberRecentProgram(favourites_, number);
    saveFavourites();
  }
}

// The remembered numbers outlive a run, so one may name a program that the library loaded now
// lacks; it is then ignored.
void Shell::addRecentProgram(int32_t number) {
  if (world_.library.program(number) != nullptr) {
    addProgramAndRemember(number);
  }
}

bool Shell::toggleFavouriteProgram(int32_t number) {
  // The vamo:: is needed: inside the class the plain name finds the member function, which hides
  // the free one.
  const bool marked = vamo::toggleFavouriteProgram(favourites_, number);
  saveFavourites();
  return marked;
}

bool Shell::toggleFavouriteVariant(std::optional<int> node) {
  const std::vector<ProtocolNode>& map = world_.protocols.nodeMap;
  if (!node || *node < 0 || static_cast<size_t>(*node) >= map.size()) {
    return false;
  }
  // The number of marks shows whether the toggle changed anything; a node that leaves it the same
  // causes no write.
  const size_t before = favourites_.variants.size();
  const bool marked =
      vamo::toggleFavouriteVariant(favourites_, world_.protocols, map[static_cast<size_t>(*node)]);
  if (favourites_.variants.size() != before) {
    saveFavourites();
  }
  return marked;
}

void Shell::setFavouritesOnly(bool only) {
  favourites_.onlyFavourites = only;
  saveFavourites();
}

void Shell::saveFavourites() {
  vamo::saveFavourites(world_.file(kFavouritesFileName), favourites_);
}

// programLine matters only for the program page; the protocol page uses the variant selected in
// views_.
void Shell::addToControl(LibraryPage page, std::optional<int> programLine) {
  if (page == LibraryPage::Programs) {
    programDoubleClick(programLine);
  } else if (views_.selectedVariant()) {
    view_.showControlList(editor_.replaceByPrograms(views_.selectedPrograms()));
  }
}

void Shell::orderClick(ListOrder order) {
  // Set before the fill, which reads the order from the settings.
  world_.settings.listOrder = order;
  fillProgramList();
}

void Shell::addPause(int minutes, int seconds) {
  const ControlListView view = editor_.addPause(minutes, seconds);
  // Read back after the pause is added, so the field shows the seconds the editor now holds rather
  // than those passed in.
  view_.setSecondsEditor(editor_.secondsEditor());
  view_.showControlList(view);
}

void Shell::addWait() {
  view_.showControlList(editor_.addWait());
}

void Shell::deleteItem() {
  view_.showControlList(editor_.deleteItem());
}

void Shell::newProgram() {
  view_.showControlList(editor_.newProgram());
}

void Shell::undo() {
  view_.showControlList(editor_.undo());
}

void Shell::redo() {
  view_.showControlList(editor_.redo());
}

void Shell::controlSelect(std::optional<int> line) {
  view_.setDeleteEnabled(editor_.select(line));
}

// Stores an absolute path, so the entry still leads to the file when a later run starts in another
// directory. From /home/lists, "old/../a" becomes /home/lists/a; the ".." is resolved in the text
// alone, without following links. If the absolute path can't be formed, the path is kept as given.
void Shell::remember(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  rememberRecentList(recentLists_, ec ? file : absolute.lexically_normal());
  saveRecentLists(world_.file(kRecentListsFileName), recentLists_);  // a failure keeps the old
}

namespace {

// messages 26, "Item %1 names program %2.", with the numbers in their places; a text without
// a place for one says it after the text.
std::u16string itemNamesProgram(const LanguageTexts& texts, int item, int64_t program) {
  std::u16string text = messageLine(texts, kMessageItemNamesProgram);
  // The cast makes the argument match %lld on platforms where int64_t is a long.
  const std::pair<std::u16string_view, std::u16string> fills[] = {
      {u"%1", format16("%d", item)}, {u"%2", format16("%lld", static_cast<long long>(program))}};
  // Item 3 and program 250 give "Item 3 names program 250."; a text without marks, such as
  // "Unknown", becomes "Unknown 3 250". Only the first place of each mark is filled.
  for (const auto& [mark, number] : fills) {
    const size_t at = text.find(mark);
    if (at != std::u16string::npos) {
      text.replace(at, mark.size(), number);
    } else {
      text += u" " + number;
    }
  }
  return text;
}

}  // namespace

// The value of problem.refusal is itself the number of its message, so the ListRefusal values and
// the message table must stay in step.
void Shell::showListProblem(const ListFileProblem& problem, const std::filesystem::path& file) {
  std::u16string caption(messageLine(world_.texts, 0));
  if (caption.empty()) {
    caption = kErrorCaption;
  }
  // The message says what is wrong (for a program the library lacks, which item names which
  // number); the file's name below it says with which file.
  std::u16string text = messageLine(world_.texts, static_cast<int>(problem.refusal));
  if (problem.refusal == ListRefusal::UnknownProgram && problem.item > 0) {
    text += u"\n" + itemNamesProgram(world_.texts, problem.item, problem.program);
  }
  view_.showError(text + u"\n\n" + fromUtf8(utf8FromPath(file)), caption);
}

bool Shell::openList(const std::filesystem::path& file) {
  const ListFileRead read = readListFile(file, world_.library);
  if (read.problem) {
    showListProblem(*read.problem, file);
    return false;
  }
  // Reached only with a file read without a problem, so a refused one never touches the composed
  // list or the recent lists.
  view_.showControlList(editor_.replaceByItems(read.items));
  remember(file);
  return true;
}

bool Shell::saveList(const std::filesystem::path& file) {
  if (const std::optional<ListFileProblem> problem =
          writeListFile(file, listFileItems(world_.controlList), world_.texts)) {
    showListProblem(*problem, file);
    return false;
  }
  remember(file);
  return true;
}

void Shell::DlButtonClick() {
  DownloadValues& download = world_.values.download;
  // Set before the dialog opens, so values left from an earlier download don't decide where this
  // one starts.
  download.startItem = 0;
  download.downloadMode = 'P';
  view_.showDownloadDialog();
  // startPending still set after the dialog means the start was not acknowledged, so there is no
  // run to watch.
  if (!download.startPending) {
    watchStatus();
  }
  sayJournalFailure();
}

void Shell::StatButtonClick() {
  watchStatus();
  sayJournalFailure();
}

void Shell::sayJournalFailure() {
  if (world_.journal.takeFailure()) {
    showMessage(view_, world_.texts, kMessageJournalFailed,
                0);  // with the caption of every error box
  }
}

void Shell::watchStatus() {
  // Taken before the dialog, which may overwrite world_.controlList; it serves both to put the
  // list back and as the state undo returns to.
  const ControlState before = editor_.state();
  view_.showStatusDialog();
  // The context step may have put the device's list in place of the composed one and left the
  // insertion position beyond its end; the window shows the list as it now is, and undo takes
  // it back. A device that still holds the self test's item gives no list to compose from: a
  // Download of it would run the test again without its warning.
  bringSelectionIntoRange(world_.controlList);
  if (isSelfTestList(world_.controlList, world_.library.programCount)) {
    world_.controlList = before.list;
  }
  // Comes after the list has its final form, so the editor takes over the corrected list and not
  // the one the dialog left.
  editor_.replaced(before);
  redisplayControlList();
}

SelfTestOutcome Shell::TestButtonClick() {
  // Lends the view's three dialogs to the self test, which knows only SelfTestHost. It holds a
  // reference and lives just for this call.
  struct Host final : SelfTestHost {
    explicit Host(ShellView& v) : view(v) {}
    ShellView& view;
    bool showSelfTestWarning() override { return view.showSelfTestWarning(); }
    void runDownloadDialog() override { view.showDownloadDialog(); }
    void runStatusDialog() override { view.showStatusDialog(); }
  } host(view_);
  const SelfTestOutcome outcome =
      vamo::TestButtonClick(host, world_.controlList, world_.values.download,
                            world_.library.programCount, &world_.journal);
  if (outcome != SelfTestOutcome::Cancelled) {
    redisplayControlList();  // the composed list back, with its total
  }
  sayJournalFailure();
  return outcome;
}

// Asks the editor for a fresh view, for changes made to world_.controlList without going through
// one of its edits.
void Shell::redisplayControlList() {
  view_.showControlList(editor_.view());
}

}  // namespace vamo
