#include "app/shell.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include "base/utf8_path.h"
#include "support/sample_world.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// Records what the shell hands the window; the flag "loads" when its file exists.
struct FakeView : ShellView {
  std::vector<std::pair<std::u16string, std::u16string>> errors;
  std::vector<fs::path> flags;
  std::array<std::u16string, kMainWindowLines> mainTexts;
  std::optional<ListOrder> order;
  std::vector<OuterSize> sizes;
  std::optional<OuterSize> area;  // the screen's room, where known
  std::vector<std::vector<ControlRect>> layouts;
  ProtocolTree tree;
  std::vector<std::u16string> programList;
  int programListFills = 0;
  bool programPage = true;  // the program page is the active page of ProgPC
  ProtocolDetails details;
  int detailFills = 0;
  ControlListView control;
  int controlFills = 0;
  std::optional<bool> deleteEnabled;
  std::optional<int> secondsEditor;
  std::optional<LanguageChoice> choice;
  int dialogTextApplications = 0;
  std::u16string downloadCaption;
  // The download dialog: what it found set when it opened, and how it leaves startPending.
  ProcessValues* values = nullptr;
  bool startAcknowledged = false;
  std::vector<std::pair<int32_t, uint8_t>> downloadsOpened;  // startItem, downloadMode
  std::vector<std::string> dialogs;

  void showError(const std::u16string& text, const std::u16string& caption) override {
    errors.emplace_back(text, caption);
  }
  bool loadFlag(const fs::path& file) override {
    flags.push_back(file);
    return fs::exists(file);
  }
  void setMainTexts(const std::array<std::u16string, kMainWindowLines>& lines) override {
    mainTexts = lines;
  }
  void setListOrder(ListOrder o) override { order = o; }
  void setOuterSize(OuterSize size) override { sizes.push_back(size); }
  std::optional<OuterSize> availableArea() const override { return area; }
  void applyLayout(const std::vector<ControlRect>& layout) override { layouts.push_back(layout); }
  void showProtocolTree(const ProtocolTree& shown) override { tree = shown; }
  void showProgramList(const std::vector<std::u16string>& lines) override {
    programList = lines;
    ++programListFills;
  }
  bool programPageShown() const override { return programPage; }
  void showProtocolDetails(const ProtocolDetails& d) override {
    details = d;
    ++detailFills;
  }
  void showControlList(const ControlListView& view) override {
    control = view;
    ++controlFills;
  }
  void setDeleteEnabled(bool enabled) override { deleteEnabled = enabled; }
  void setSecondsEditor(int seconds) override { secondsEditor = seconds; }
  std::optional<LanguageChoice> chooseLanguage() override { return choice; }
  void applyDialogTexts(const LanguageTexts& texts) override {
    ++dialogTextApplications;
    downloadCaption = texts.dialogTexts[2];
  }
  void showDownloadDialog() override {
    dialogs.emplace_back("download");
    if (values != nullptr) {
      downloadsOpened.emplace_back(values->download.startItem, values->download.downloadMode);
      values->download.startPending = !startAcknowledged;
    }
  }
  void showStatusDialog() override {
    dialogs.emplace_back("status");
    if (onStatus) onStatus();
  }
  bool showSelfTestWarning() override {
    dialogs.emplace_back("warning");
    return confirmSelfTest;
  }
  std::function<void()> onStatus;  // what the status dialog's context step does to the list
  bool confirmSelfTest = true;
};

// Opened as binary so that the CR LF line ends come back as they are on every platform.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The start's files as the entry's thread hands them over, read from that folder.
std::future<StartUpFiles> readyFiles(const fs::path& from) {
  std::promise<StartUpFiles> files;
  files.set_value(readStartUpFiles(from));
  return files.get_future();
}

// The order of the members matters: shell is built from world and view and so stands behind them.
// The sample files and world.dir are set in the constructor's body, after shell exists, so a Shell
// must not need them before startUp.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    test::writeSampleWorld(dir.path());
    world.dir = dir.path();
  }
  fs::path settingsFile() const { return dir.path() / "vamo.cff"; }

  test::TempDir dir;
  World world;
  FakeView view;
  Shell shell{world, view};
};

TEST_F(ShellTest, StartsWithoutSettingsAndWritesThemOnClose) {
  ASSERT_TRUE(shell.startUp());
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(view.order, ListOrder::Numerical);
  EXPECT_EQ(view.sizes, (std::vector<OuterSize>{{807, 590}}));
  EXPECT_EQ(view.flags, (std::vector<fs::path>{dir.path() / "Eng_flag.bmp"}));
  EXPECT_EQ(view.mainTexts[0], u"Eng 1");
  EXPECT_EQ(view.mainTexts[36], u"Eng 37");
  ASSERT_EQ(view.tree.rows.size(), 2u);
  EXPECT_EQ(view.tree.rows[1].children, 3);
  EXPECT_EQ(view.programList.front(), u"  1.  One [1:00]");
  EXPECT_EQ(view.control.lines, (std::vector<std::u16string>{u"--- end ---"}));
  EXPECT_TRUE(view.control.total.empty());
  EXPECT_FALSE(view.control.newEnabled || view.control.downloadEnabled ||
               view.control.deleteEnabled);
  EXPECT_TRUE(view.control.addEnabled);
  EXPECT_FALSE(fs::exists(settingsFile()));

  shell.close({900, 700}, false);
  EXPECT_EQ(readAll(settingsFile()), "Num\r\nEng\r\n78\r\n700\r\n900\r\n948\r\n");
  EXPECT_EQ(world.library.programCount, 0);  // released
  EXPECT_TRUE(world.protocols.nodeMap.empty());
}

// The Download button starts from the first item in mode 'P', whatever the last download or the
// status dialog's restart left, and opens the status dialog only after an acknowledged start.
TEST_F(ShellTest, DownloadButtonRunsTheDownloadThenTheStatusOnlyAfterAStart) {
  ASSERT_TRUE(shell.startUp());
  struct Case {
    bool acknowledged;
    std::vector<std::string> dialogs;
  };
  const Case cases[] = {
      {true, {"download", "status"}},
      {false, {"download"}},
  };
  for (const Case& c : cases) {
    // Both values are spoilt before each click, so a shell that merely left them alone would open
    // the dialog with 5 and X instead of 0 and P.
    world.values.download.startItem = 5;
    world.values.download.downloadMode = 'X';
    view.values = &world.values;
    view.startAcknowledged = c.acknowledged;
    view.dialogs.clear();
    view.downloadsOpened.clear();
    shell.DlButtonClick();
    EXPECT_EQ(view.dialogs, c.dialogs) << c.acknowledged;
    EXPECT_EQ(view.downloadsOpened, (std::vector<std::pair<int32_t, uint8_t>>{{0, 'P'}}));
  }
}

TEST_F(ShellTest, AfterTheStatusDialogTheWindowShowsTheListTheDeviceReported) {
  ASSERT_TRUE(shell.startUp());
  shell.addWait();
  view.values = &world.values;
  // Both buttons have to end in the status dialog here, and the download button gets there only
  // after an acknowledged start.
  view.startAcknowledged = true;
  // The device's list of two items replaces the composed one; selected is left as it was.
  view.onStatus = [this] {
    world.controlList.count = 2;
    world.controlList.items[0] = {'T', 0, 0, 0, 120};
    world.controlList.items[1] = {'P', 7, 0, 0, 0};
    // 9 lies past a list of two items. The shell must bring the selection to 2, the end line,
    // before it shows the list, or the window would select a line that isn't there.
    world.controlList.selected = 9;
  };
  for (const char* button : {"status", "download"}) {
    SCOPED_TRACE(button);
    world.controlList.selected = 1;
    const int fills = view.controlFills;
    if (std::string(button) == "status") {
      shell.StatButtonClick();
    } else {
      shell.DlButtonClick();
    }
    EXPECT_EQ(view.dialogs.back(), "status");
    EXPECT_EQ(world.controlList.selected, 2);
    // One fill for the whole click, made after the dialog has closed.
    EXPECT_EQ(view.controlFills, fills + 1);
    EXPECT_EQ(view.control.lines.size(), 3u);  // two items and the end line
    EXPECT_EQ(view.control.selectedLine, 2);
  }
}

TEST_F(ShellTest, SelfTestGivesTheComposedListBackAndShowsItWhateverItsOutcome) {
  ASSERT_TRUE(shell.startUp());
  view.values = &world.values;
  // The status dialog reads the test item back from the device.
  view.onStatus = [this] {
    world.controlList.count = 1;
    world.controlList.items[0] = {'P', world.library.programCount + 1, 0, 0, 0};
  };
  struct Case {
    bool confirm, acknowledged;
    SelfTestOutcome outcome;
    std::vector<std::string> dialogs;
  };
  const Case cases[] = {
      {false, true, SelfTestOutcome::Cancelled, {"warning"}},
      {true, false, SelfTestOutcome::NotStarted, {"warning", "download"}},
      {true, true, SelfTestOutcome::Watched, {"warning", "download", "status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    // Every case starts from the same two items, a wait and a pause of one minute, because the one
    // before may have changed the list.
    shell.newProgram();
    shell.addWait();
    shell.addPause(1, 0);
    world.values.download.downloadMode = 'P';
    view.confirmSelfTest = c.confirm;
    view.startAcknowledged = c.acknowledged;
    view.dialogs.clear();
    view.downloadsOpened.clear();
    const int fills = view.controlFills;
    const std::u16string totalBefore = view.control.total;
    EXPECT_EQ(shell.TestButtonClick(), c.outcome);
    EXPECT_EQ(view.dialogs, c.dialogs);
    // A refused warning must leave no trace: the list, the download mode and the window stay as
    // they were, and no dialog beyond the warning opens.
    if (!c.confirm) {
      EXPECT_EQ(world.controlList.count, 2);
      EXPECT_EQ(world.values.download.downloadMode, 'P');
      EXPECT_EQ(view.controlFills, fills);
      continue;
    }
    // The self test is sent in mode X from item 0, through the same download dialog as a normal
    // run.
    EXPECT_EQ(view.downloadsOpened, (std::vector<std::pair<int32_t, uint8_t>>{{0, 'X'}}));
    EXPECT_EQ(world.controlList.count, 2);
    // The composed list is back with its selection on the end line, also when the start was not
    // acknowledged and no status dialog was opened.
    EXPECT_EQ(world.controlList.items[0].kind, kKindWait);
    EXPECT_EQ(world.controlList.items[1].seconds, 60);
    EXPECT_EQ(world.controlList.selected, 2);
    // The mode is not put back with the list. The next normal download is still right because the
    // Download button sets P itself.
    EXPECT_EQ(world.values.download.downloadMode, 'X');
    EXPECT_EQ(view.controlFills, fills + 1);
    EXPECT_EQ(view.control.lines.size(), 3u);  // the two items and the end line
    EXPECT_EQ(view.control.total, totalBefore);
  }
}

// The device's list read back by the status dialog is a step that undo takes back; a device
// that holds the self test's item gives nothing to compose from and leaves the composed list; the
// self test itself is no step, so undo never brings its item back.
TEST_F(ShellTest, UndoTakesBackAReadBackButNeverBringsTheTestItem) {
  ASSERT_TRUE(shell.startUp());
  view.values = &world.values;
  view.startAcknowledged = true;
  const int32_t testNumber = world.library.programCount + 1;
  ControlList device;
  view.onStatus = [&] { world.controlList = device; };
  shell.addWait();
  shell.addPause(0, 30);
  shell.controlSelect(0);
  const ControlList composed = world.controlList;
  const auto same = [](const ControlList& a, const ControlList& b) {
    if (a.count != b.count || a.selected != b.selected) return false;
    for (int i = 0; i < a.count; ++i)
      if (!(a.items[static_cast<size_t>(i)] == b.items[static_cast<size_t>(i)])) return false;
    return true;
  };

  device.count = 2;
  device.items[0] = {'P', 7, 0, 0, 420};
  device.items[1] = {'T', 0, 0, 0, 90};
  device.selected = 9;
  shell.StatButtonClick();
  EXPECT_EQ(world.controlList.items[0].program, 7);
  shell.undo();
  EXPECT_TRUE(same(world.controlList, composed));
  EXPECT_EQ(view.control.selectedLine, 0);
  shell.redo();
  EXPECT_EQ(world.controlList.items[0].program, 7);
  shell.undo();

  // The device still holds the test item: the Status button and the self test's own status
  // dialog leave the composed list, and neither is a step.
  device.count = 1;
  device.items[0] = {'P', testNumber, 0, 0, 240};
  shell.StatButtonClick();
  EXPECT_TRUE(same(world.controlList, composed));
  EXPECT_EQ(shell.TestButtonClick(), SelfTestOutcome::Watched);
  EXPECT_TRUE(same(world.controlList, composed));
  for (int i = 0; i < 5; ++i) {
    shell.undo();
    for (int k = 0; k < world.controlList.count; ++k)
      EXPECT_NE(world.controlList.items[static_cast<size_t>(k)].program, testNumber);
  }
  EXPECT_EQ(world.controlList.count, 0);
  EXPECT_FALSE(shell.editor().canUndo());
}

TEST_F(ShellTest, AJournalThatCannotBeWrittenIsSaidOnceAfterTheDeviceDialogs) {
  ASSERT_TRUE(shell.startUp());
  view.values = &world.values;
  view.startAcknowledged = true;
  // The download dialog's events reach the journal while it is open; its place is a folder.
  fs::create_directories(dir.path() / "journal-folder");
  // The journal is replaced after startUp, and its path is a folder, so each event written to it
  // fails.
  world.journal = Journal(dir.path() / "journal-folder");
  std::vector<size_t> errorsDuringStatus;
  view.onStatus = [&] {
    errorsDuringStatus.push_back(view.errors.size());
    world.journal.runEvent({RunEventKind::RunEnded, 0, world.controlList});
  };
  shell.addWait();
  shell.DlButtonClick();
  // The status dialog ran once and saw no error yet, although the download came before it. The
  // shell waits until both dialogs have closed before it shows the message.
  EXPECT_EQ(errorsDuringStatus, std::vector<size_t>{0});  // not while a device dialog is open
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].first,
            u"The run journal can't be written. The device goes on; its runs are not kept.");
  EXPECT_EQ(view.errors[0].first, world.texts.messages[kMessageJournalFailed]);
  EXPECT_EQ(view.errors[0].second, world.texts.messages[0]);
  // These calls write to the same unwritable place again, the self test with the status dialog's
  // event as well, and must add no second message.
  shell.StatButtonClick();
  EXPECT_EQ(shell.TestButtonClick(), SelfTestOutcome::Watched);
  EXPECT_EQ(view.errors.size(), 1u);  // once
}

TEST_F(ShellTest, TheSelfTestIsJournalledWithItsItemAndOutcome) {
  ASSERT_TRUE(shell.startUp());
  view.values = &world.values;
  world.journal =
      Journal(dir.path() / "journal.txt", [] { return std::string("2026-12-18 08:00:00"); });
  // Not acknowledged first, acknowledged second: the journal's values are then 0 and 1, which the
  // loop below compares with the index.
  for (bool acknowledged : {false, true}) {
    view.startAcknowledged = acknowledged;
    shell.TestButtonClick();
  }
  view.confirmSelfTest = false;
  shell.TestButtonClick();  // cancelled: nothing to keep
  const JournalContents journal = readJournal(dir.path() / "journal.txt");
  ASSERT_EQ(journal.entries.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const JournalEntry& e = journal.entries[static_cast<size_t>(i)];
    EXPECT_EQ(e.kind, RunEventKind::SelfTest);
    EXPECT_EQ(e.value, i);
    // The entry holds the test item and its own duration, not the list the operator had composed,
    // which is back in place by then.
    EXPECT_EQ(e.items, (std::vector<JournalItem>{{'P', world.library.programCount + 1}}));
    EXPECT_EQ(e.totalSeconds, kSelfTestSeconds);
  }
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(ShellTest, SettingsAreAppliedAndWrittenBack) {
  test::writeText(settingsFile(), "Alpha\r\nEng\r\n78\r\n100\r\n100\r\n1\r\n");
  ASSERT_TRUE(shell.startUp());
  EXPECT_EQ(view.order, ListOrder::Alphabetical);
  // The 100 x 100 from the file is below the minimum and is raised to it.
  EXPECT_EQ(view.sizes, (std::vector<OuterSize>{{807, 590}}));
  EXPECT_EQ(world.settings.productId, 65535);
  EXPECT_EQ(view.programList.front(), u" Seven (7) [7:00]");
  // The 1000 x 800 given here is that of the maximised window and is not kept. The file gets 807 x
  // 590, the size the window had before, so the next start doesn't open a normal window as large
  // as a maximised one.
  shell.close({1000, 800}, true);  // maximised
  EXPECT_EQ(readAll(settingsFile()), "Alpha\r\nEng\r\n78\r\n590\r\n807\r\n1\r\n");
}

// A size no screen holds would make a window that can't be drawn: it is applied at most as large
// as the screen has room for, never below the minimum; the file keeps it until close.
TEST_F(ShellTest, TheSizeAppliedFitsTheScreen) {
  struct Case {
    const char* height;
    const char* width;
    std::optional<OuterSize> area;
    OuterSize applied;
  };
  // Each row gives the height first, as in the file. In the second, 700 is raised to 807 and
  // 9999999 cut to 1040; in the fourth the minimum wins over a screen of 640 x 480; in the last
  // the screen is unknown and nothing is cut.
  const Case cases[] = {{"99999", "99999", OuterSize{1920, 1040}, {1920, 1040}},
                        {"9999999", "700", OuterSize{1920, 1040}, {807, 1040}},
                        {"700", "1000", OuterSize{1920, 1040}, {1000, 700}},
                        {"99999", "99999", OuterSize{640, 480}, {807, 590}},
                        {"99999", "99999", std::nullopt, {99999, 99999}}};
  for (const Case& c : cases) {
    const std::string file =
        std::string("Num\r\nEng\r\n78\r\n") + c.height + "\r\n" + c.width + "\r\n948\r\n";
    test::writeText(settingsFile(), file);
    World fresh;
    fresh.dir = dir.path();
    FakeView screen;
    screen.area = c.area;
    Shell s(fresh, screen);
    ASSERT_TRUE(s.startUp());
    EXPECT_EQ(screen.sizes, (std::vector<OuterSize>{c.applied})) << c.height << " x " << c.width;
    // Fitting changes only the window. The stored size is not overwritten at start-up, so it is
    // still there on a larger screen.
    EXPECT_EQ(readAll(settingsFile()), file);
  }
}

TEST_F(ShellTest, MissingFilesEndTheStartUpWithTheirMessage) {
  struct Case {
    const char* file;
    std::u16string_view text;
  };
  const Case cases[] = {
      {"vamo.mcb", kNoLibraryText}, {"ktprot2.spb", kNoProtocolText}, {"Eng.txt", kNoLanguageText}};
  // What stands in the file's place: nothing, a folder, or (where there are FIFOs) a FIFO that
  // nothing ever writes into, which is refused at once rather than waited on.
  std::vector<std::string> standIns = {"nothing", "folder"};
#ifndef _WIN32
  standIns.emplace_back("fifo");
#endif
  // Read on the spot, or ahead by the entry: the same message either way.
  for (const bool ahead : {false, true}) {
    for (const Case& c : cases) {
      for (const std::string& standIn : standIns) {
        SCOPED_TRACE(std::string(c.file) + " replaced by " + standIn);
        test::TempDir own;
        test::writeSampleWorld(own.path());
        fs::remove(own.path() / c.file);
        if (standIn == "folder") fs::create_directories(own.path() / c.file);
#ifndef _WIN32
        if (standIn == "fifo") {
          ASSERT_EQ(::mkfifo((own.path() / c.file).c_str(), 0600), 0);
        }
#endif
        World w;
        w.dir = own.path();
        if (ahead) {
          w.startUpFiles = readyFiles(own.path());
        }
        FakeView v;
        Shell s(w, v);
        EXPECT_FALSE(s.startUp()) << c.file;
        ASSERT_EQ(v.errors.size(), 1u) << c.file;
        EXPECT_EQ(v.errors[0].first, c.text);
        EXPECT_EQ(v.errors[0].second, u"Error");
        EXPECT_EQ(w.library.programCount, 0) << c.file;  // tables released
        EXPECT_FALSE(fs::exists(own.path() / "vamo.cff"));
      }
    }
  }
}

// The files the entry read ahead are the ones the start shows, when they are from its folder.
TEST_F(ShellTest, TheStartTakesTheFilesReadAheadFromItsFolderOnly) {
  ASSERT_TRUE(shell.startUp());  // on the spot, for comparison
  {
    World w;
    w.dir = dir.path();
    w.startUpFiles = readyFiles(dir.path());
    for (const char* file : {"vamo.cff", "vamo.mcb", "ktprot2.spb", "Eng.txt"}) {
      fs::remove(dir.path() / file);  // read already
    }
    FakeView v;
    Shell s(w, v);
    ASSERT_TRUE(s.startUp());
    EXPECT_TRUE(v.errors.empty());
    EXPECT_EQ(v.mainTexts, view.mainTexts);
    EXPECT_EQ(v.programList, view.programList);
    ASSERT_EQ(v.tree.rows.size(), view.tree.rows.size());
    EXPECT_EQ(w.library.programCount, world.library.programCount);
    EXPECT_EQ(w.texts.programNames.size(), world.texts.programNames.size());
  }
  // Read ahead from another folder, which lacks its library: the start reads its own.
  test::TempDir other;
  test::writeSampleWorld(other.path());
  fs::remove(other.path() / "vamo.mcb");
  test::TempDir own;
  test::writeSampleWorld(own.path());
  World w;
  w.dir = own.path();
  w.startUpFiles = readyFiles(other.path());
  FakeView v;
  Shell s(w, v);
  ASSERT_TRUE(s.startUp());
  EXPECT_TRUE(v.errors.empty());
  EXPECT_EQ(v.programList, view.programList);
}

// The operator's data folder may be named in any script; on Windows that is a UTF-16 path.
TEST_F(ShellTest, StartsAndClosesInAFolderWithANonAsciiName) {
  // The literal is split after the first escapes because a hex escape takes in every hex digit
  // that follows: the f of the next letters would otherwise become part of BC.
  const fs::path own = dir.path() / pathFromUtf8(
                                        "Pr\xC3\xBC"
                                        "fung \xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 "
                                        "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF");
  fs::create_directories(own);
  test::writeSampleWorld(own);
  test::writeText(own / "vamo.cff", "Alpha\r\nEng\r\n78\r\n600\r\n900\r\n948\r\n");
  World w;
  w.dir = own;
  FakeView v;
  Shell s(w, v);
  ASSERT_TRUE(s.startUp());
  EXPECT_TRUE(v.errors.empty());
  EXPECT_EQ(v.order, ListOrder::Alphabetical);
  EXPECT_EQ(v.flags, (std::vector<fs::path>{own / "Eng_flag.bmp"}));
  EXPECT_EQ(v.mainTexts[0], u"Eng 1");
  s.close({1000, 700}, false);
  EXPECT_EQ(readAll(own / "vamo.cff"), "Alpha\r\nEng\r\n78\r\n700\r\n1000\r\n948\r\n");
}

TEST_F(ShellTest, AFlagThatCannotBeLoadedEndsTheStartUp) {
  // The flag is loaded before the texts are applied, so a failure here leaves the window's
  // captions empty and not half changed.
  fs::remove(dir.path() / "Eng_flag.bmp");
  EXPECT_FALSE(shell.startUp());
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].first, u"Cannot open file \"Eng_flag.bmp\".");
  EXPECT_EQ(view.mainTexts[0], u"");  // nothing of the text file applied
}

TEST_F(ShellTest, WrongProtocolHeaderShowsAFixedTextAndGoesOn) {
  test::writeFile(dir.path() / "ktprot2.spb", test::protocolBytes({{{{1}}}}, "QVA", 1));
  ASSERT_TRUE(shell.startUp());
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].first, kWrongProtocolHeaderText);
  EXPECT_EQ(view.errors[0].second, u"Error");
  EXPECT_TRUE(view.tree.rows.empty());
  EXPECT_FALSE(view.programList.empty());
}

TEST_F(ShellTest, WrongProtocolHeaderUsesTheLanguageTextsWhenThereAreAny) {
  // Set before startUp, so the message about the header takes text 3 and caption 0 from what is in
  // memory at that moment. The fixed English text is only for when these are empty.
  world.texts.messages[0] = u"Fehler";
  world.texts.messages[3] = u"Falscher Kopf";
  test::writeFile(dir.path() / "ktprot2.spb", test::protocolBytes({}, "QVB"));
  ASSERT_TRUE(shell.startUp());
  EXPECT_EQ(view.errors.at(0),
            std::make_pair(std::u16string(u"Falscher Kopf"), std::u16string(u"Fehler")));
}

TEST_F(ShellTest, LanguageSwitchTakesEveryStep) {
  ASSERT_TRUE(shell.startUp());
  shell.protocolClick(0);
  shell.programDoubleClick(0);
  ASSERT_TRUE(shell.views().selectedVariant().has_value());
  const int detailFills = view.detailFills;

  view.choice = LanguageChoice{"Deu", 10};
  shell.switchLanguage();
  EXPECT_EQ(world.settings.code(), "Deu");
  EXPECT_EQ(world.settings.charWidth, 10);
  EXPECT_EQ(view.flags.back(), dir.path() / "Deu_flag.bmp");
  EXPECT_EQ(view.mainTexts[0], u"Deu 1");
  EXPECT_EQ(view.tree.rows[0].text, u"Einzeln");
  EXPECT_EQ(view.tree.childTexts[0], u"Erste");
  EXPECT_FALSE(shell.views().selectedVariant().has_value());
  EXPECT_EQ(view.detailFills, detailFills + 1);
  EXPECT_FALSE(view.details.hasVariant);
  EXPECT_EQ(view.control.lines, (std::vector<std::u16string>{u"  1  Eins", u"--- Ende ---"}));
  EXPECT_EQ(view.dialogTextApplications, 1);
  EXPECT_EQ(view.downloadCaption, u"Herunterladen");
  EXPECT_TRUE(view.errors.empty());

  shell.close({807, 590}, false);
  EXPECT_EQ(readAll(settingsFile()).substr(0, 14), "Num\r\nDeu\r\n10\r\n");
}

TEST_F(ShellTest, ProgramListIsCutWithThePreviousWidthUntilTheNextFill) {
  test::LanguageSpec longNames;
  longNames.names = {u"1 " + std::u16string(70, u'x')};
  test::writeFile(dir.path() / "Lng.txt", test::languageBytes(longNames));
  test::writeText(dir.path() / "Lng_flag.bmp", "BM");
  ASSERT_TRUE(shell.startUp());
  view.choice = LanguageChoice{"Lng", 1000};  // 481 pixels hold 4 characters at this width
  shell.switchLanguage();
  EXPECT_EQ(view.programList[0], u"  1.  " + std::u16string(60, u'x') + u"... [1:00]");
  // Choosing the order that is already set still fills the list, now with the width 1000, and only
  // then are the names cut to three letters and dots.
  shell.orderClick(ListOrder::Numerical);
  EXPECT_EQ(view.programList[0], u"  1.  xxx... [1:00]");
}

TEST_F(ShellTest, AResizeRefillsTheProgramListOnlyWhenItsLinesWouldChange) {
  test::LanguageSpec longNames;
  longNames.names = {u"1 " + std::u16string(70, u'x')};
  test::writeFile(dir.path() / "Lng.txt", test::languageBytes(longNames));
  test::writeText(dir.path() / "Lng_flag.bmp", "BM");
  ASSERT_TRUE(shell.startUp());
  // A first resize to the minimum size sets the state the later fills are counted from.
  shell.resized({807, 590});
  const int fills = view.programListFills;
  shell.resized({807, 590});  // the same list width: the same lines
  // More height shows more lines but changes none of them, so the list is not filled.
  shell.resized({807, 700});
  EXPECT_EQ(view.programListFills, fills);
  view.choice = LanguageChoice{"Lng", 1000};  // the switch fills with the previous width
  shell.switchLanguage();
  shell.resized({807, 700});  // the new character width cuts the lines anew
  // One fill comes from the switch and one from the resize, although the window's size is the same
  // as before: the shell compares the lines, not the size.
  EXPECT_EQ(view.programListFills, fills + 2);
  EXPECT_EQ(view.programList[0], u"  1.  xxx... [1:00]");
}

TEST_F(ShellTest, AHiddenProgramListIsFilledWhenItsPageShowsWithTheLinesItWouldShow) {
  test::LanguageSpec longNames;
  longNames.names = {u"1 " + std::u16string(70, u'x')};
  test::writeFile(dir.path() / "Lng.txt", test::languageBytes(longNames));
  test::writeText(dir.path() / "Lng_flag.bmp", "BM");
  // A second window on the same data whose program page is always shown gives the lines.
  World shownWorld;
  shownWorld.dir = dir.path();
  FakeView shownView;
  Shell shown{shownWorld, shownView};
  view.programPage = false;
  ASSERT_TRUE(shell.startUp());
  ASSERT_TRUE(shown.startUp());
  EXPECT_EQ(view.programListFills, 0);
  struct Step {
    const char* what;
    std::function<void(Shell&, FakeView&)> change;
    int fills;  // on the page's show
  };
  const Step steps[] = {
      {"the start", [](Shell&, FakeView&) {}, 1},
      {"nothing", [](Shell&, FakeView&) {}, 0},
      {"the same width",
       [](Shell& s, FakeView&) {
         s.resized({807, 700});
       },
       0},
      {"the order", [](Shell& s, FakeView&) { s.orderClick(ListOrder::Alphabetical); }, 1},
      {"the language",
       [](Shell& s, FakeView& v) {
         v.choice = LanguageChoice{"Lng", 1000};
         s.switchLanguage();
       },
       1},
      {"the width",
       [](Shell& s, FakeView&) {
         s.resized({1007, 700});
       },
       1},
      {"a width and back",
       [](Shell& s, FakeView&) {
         s.resized({907, 700});
         s.resized({1007, 700});
       },
       1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(shown, shownView);
    const int before = view.programListFills;
    step.change(shell, view);
    EXPECT_EQ(view.programListFills, before);  // nothing computed while the page is hidden
    view.programPage = true;
    shell.programPageShown();
    EXPECT_EQ(view.programListFills, before + step.fills);
    EXPECT_EQ(view.programList, shownView.programList);
    shell.programPageShown();  // a second show finds nothing due
    EXPECT_EQ(view.programListFills, before + step.fills);
    view.programPage = false;
  }
  EXPECT_EQ(view.programList[0], u" xxxxx... (1) [1:00]");
}

TEST_F(ShellTest, FailedSwitchesLeaveEverythingAsItWas) {
  ASSERT_TRUE(shell.startUp());
  shell.protocolClick(0);
  struct Case {
    std::optional<LanguageChoice> choice;
    size_t errors;
  };
  // German keeps its text file but loses its picture. This tests that the texts are not taken over
  // before the picture is known to load.
  fs::remove(dir.path() / "Deu_flag.bmp");
  const Case cases[] = {
      {std::nullopt, 0},               // Cancel, or OK with nothing selected
      {LanguageChoice{"Fra", 70}, 1},  // no text file
      {LanguageChoice{"Deu", 60}, 1},  // no flag picture
  };
  for (const Case& c : cases) {
    view.errors.clear();
    view.choice = c.choice;
    shell.switchLanguage();
    EXPECT_EQ(view.errors.size(), c.errors);
    EXPECT_EQ(world.settings.code(), "Eng");
    EXPECT_EQ(world.settings.charWidth, 78);
    EXPECT_EQ(world.texts.protocolNames[0], u"Single");
    EXPECT_EQ(view.mainTexts[0], u"Eng 1");
    // The selected variant is still there, so the switch must not clear anything until it is sure
    // to succeed.
    EXPECT_TRUE(shell.views().selectedVariant().has_value());
    EXPECT_EQ(view.dialogTextApplications, 0);
  }
  // The errors are cleared in each round, so this one belongs to the last case.
  EXPECT_EQ(view.errors.at(0).first, u"Cannot open file \"Deu_flag.bmp\".");
}

TEST_F(ShellTest, SwitchToAFileWithoutByteOrderMarkChangesOnlyCodeAndWidth) {
  // The text is valid apart from the missing mark at its start. None of it is used, but this is no
  // failure: no step is undone, the selection is cleared and the dialogs get their texts again,
  // which are the English ones.
  test::writeFile(dir.path() / "Nob.txt", test::utf16Bytes(u"#C\r\nNo 1\r\n"));
  ASSERT_TRUE(shell.startUp());
  shell.protocolClick(0);
  view.choice = LanguageChoice{"Nob", 50};
  shell.switchLanguage();
  EXPECT_EQ(world.settings.code(), "Nob");
  EXPECT_EQ(world.settings.charWidth, 50);
  EXPECT_EQ(view.mainTexts[0], u"Eng 1");
  EXPECT_EQ(world.texts.protocolNames[0], u"Single");
  EXPECT_FALSE(shell.views().selectedVariant().has_value());
  EXPECT_EQ(view.dialogTextApplications, 1);
}

TEST_F(ShellTest, ChoosingTheLanguageInForceReloadsIt) {
  ASSERT_TRUE(shell.startUp());
  shell.protocolClick(0);
  view.choice = LanguageChoice{"Eng", 78};
  shell.switchLanguage();
  // One load at start-up and one for the switch: the shell takes no short cut when the code is the
  // same, so a changed text file can be read again.
  EXPECT_EQ(view.flags.size(), 2u);
  EXPECT_FALSE(shell.views().selectedVariant().has_value());
}

TEST_F(ShellTest, ResizingSnapsBackAndRefillsTheLists) {
  ASSERT_TRUE(shell.startUp());
  shell.protocolClick(0);
  const int fills = view.programListFills;
  // Below the minimum the shell sets the window's size itself, and the layout is made for the
  // corrected size, not for the 700 x 500 it was told.
  shell.resized({700, 500});
  EXPECT_EQ(view.sizes.back(), (OuterSize{807, 590}));
  EXPECT_EQ(rectOf(view.layouts.back(), "ProgLB"), (Rect{8, 16, 481, 481}));
  shell.resized({1007, 690});
  // 200 more than the designed 481, as the window is 200 wider than its minimum.
  EXPECT_EQ(shell.programListWidth(), 681);
  // The snapped-back size keeps the list's width and so its lines; the wider one refills it.
  EXPECT_EQ(view.programListFills, fills + 1);
  EXPECT_TRUE(view.details.hasVariant);  // the details are shown anew
}

TEST_F(ShellTest, ASavedListOpensAgainAfterARestartFromTheRecentLists) {
  ASSERT_TRUE(shell.startUp());
  shell.protocolDoubleClick(3);  // 2, 12, 5
  shell.addPause(1, 30);
  shell.addWait();
  const ControlListView composed = view.control;
  const fs::path file = dir.path() / "Daily.json";
  ASSERT_TRUE(shell.saveList(file));
  EXPECT_TRUE(view.errors.empty());
  ASSERT_EQ(shell.recentLists().size(), 1u);
  EXPECT_EQ(shell.recentLists().front(), file);
  shell.close({807, 590}, false);
  // The settings file stays the six lines it was.
  const std::string settings = readAll(settingsFile());
  // The recent lists are therefore kept somewhere other than in the settings file.
  EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 6);

  // A new World and Shell share only the folder with the first ones, so what they know of the list
  // comes from files.
  World next;
  next.dir = dir.path();
  FakeView nextView;
  Shell again(next, nextView);
  ASSERT_TRUE(again.startUp());
  ASSERT_EQ(again.recentLists(), std::vector<fs::path>{file});
  ASSERT_TRUE(again.openList(again.recentLists().front()));
  EXPECT_EQ(nextView.control.lines, composed.lines);
  EXPECT_EQ(nextView.control.total, composed.total);
  EXPECT_EQ(nextView.control.selectedLine, 5);
  EXPECT_TRUE(nextView.control.downloadEnabled);
}

TEST_F(ShellTest, ARefusedListIsSaidWithItsFileAndChangesNothing) {
  ASSERT_TRUE(shell.startUp());
  shell.addWait();
  const ControlListView before = view.control;
  const int fills = view.controlFills;
  const fs::path file = dir.path() / "other.json";
  test::writeText(file,
                  "{\"format\": \"vamo control list\", \"version\": 1, \"items\": "
                  "[{\"kind\": \"wait\"}, {\"kind\": \"program\", \"number\": 99}]}");
  EXPECT_FALSE(shell.openList(file));
  ASSERT_EQ(view.errors.size(), 1u);
  // No sample language fills message 15: its built-in English shows, with the caption of
  // messages 0, and which item names which number.
  EXPECT_EQ(view.errors[0].first,
            u"The saved control list names a program that is not in the library.\n"
            u"Item 2 names program 99.\n\n" +
                fromUtf8(utf8FromPath(file)));
  // A language may put the numbers in its own order.
  world.texts.messages[kMessageItemNamesProgram] = u"Programm %2 (Eintrag %1)";
  EXPECT_FALSE(shell.openList(file));
  ASSERT_EQ(view.errors.size(), 2u);
  EXPECT_NE(view.errors[1].first.find(u"\nProgramm 99 (Eintrag 2)\n"), std::u16string::npos);
  EXPECT_EQ(view.errors[0].second, world.texts.messages[0]);
  EXPECT_EQ(view.controlFills, fills);
  EXPECT_EQ(view.control.lines, before.lines);
  EXPECT_EQ(world.controlList.count, 1);
  EXPECT_TRUE(shell.recentLists().empty());  // a refused file is not remembered

  EXPECT_FALSE(shell.saveList(dir.path() / "no folder" / "x.json"));
  EXPECT_EQ(view.errors.back().first.substr(0, 35), u"The control list could not be saved");
}

TEST_F(ShellTest, CompositionThroughTheViews) {
  ASSERT_TRUE(shell.startUp());
  shell.addToControl(LibraryPage::Protocols, std::nullopt);  // no variant: nothing
  EXPECT_EQ(world.controlList.count, 0);
  shell.protocolDoubleClick(1);  // parent of three variants: nothing
  EXPECT_EQ(world.controlList.count, 0);
  shell.protocolDoubleClick(3);  // Triple, second variant: 2, 12, 5
  EXPECT_EQ(world.controlList.count, 3);
  EXPECT_EQ(view.details.programLines.size(), 3u);
  shell.controlSelect(0);
  EXPECT_EQ(view.deleteEnabled, true);
  shell.addToControl(LibraryPage::Programs, 0);  // program 1 in front of item 0
  EXPECT_EQ(world.controlList.items[0].program, 1);
  shell.addPause(0, 0);
  EXPECT_EQ(view.secondsEditor, 1);
  shell.addWait();
  shell.deleteItem();
  EXPECT_EQ(world.controlList.count, 5);
  EXPECT_EQ(view.control.lines.size(), 6u);
  shell.addToControl(LibraryPage::Protocols, std::nullopt);  // the variant replaces the list
  EXPECT_EQ(world.controlList.count, 3);
  shell.newProgram();
  EXPECT_EQ(view.control.lines.size(), 1u);
}

#ifndef _WIN32
mode_t modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// FIFOs in the places of the settings and the recent lists: the start takes the defaults and no
// recent lists without a word, and the close and a save go on without them, leaving the FIFOs
// as they were; nothing waits for a writer or a reader that never comes.
TEST_F(ShellTest, FifosInThePlacesOfTheOperatorsFilesHoldNothingUp) {
  ASSERT_EQ(::mkfifo(settingsFile().c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir.path() / "vamo.rcl").c_str(), 0600), 0);
  ASSERT_TRUE(shell.startUp());
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(view.order, ListOrder::Numerical);
  EXPECT_EQ(view.sizes, (std::vector<OuterSize>{{807, 590}}));
  EXPECT_TRUE(shell.recentLists().empty());
  shell.addWait();
  ASSERT_TRUE(shell.saveList(dir.path() / "Daily.json"));
  EXPECT_TRUE(view.errors.empty());  // the recent lists that could not be written say nothing
  shell.close({900, 700}, false);
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(fs::symlink_status(settingsFile()).type(), fs::file_type::fifo);
  EXPECT_EQ(fs::symlink_status(dir.path() / "vamo.rcl").type(), fs::file_type::fifo);
}

// A list in the place of which stands a FIFO, or one whose mode doesn't let it be written, is
// refused with the message for a file that can't be read or a list that could not be saved,
// and is left as it was. A new list is made as documents are (0666 less the umask), a replaced
// one keeps its mode; the settings and the recent lists are made for their owner alone.
TEST_F(ShellTest, ListsThatAreNoFilesOrReadOnlyAreRefusedAndModesKept) {
  const mode_t oldMask = ::umask(022);
  ASSERT_TRUE(shell.startUp());
  shell.addWait();
  const fs::path fifo = dir.path() / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(shell.openList(fifo));
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].first, u"The file can't be read.\n\n" + fromUtf8(utf8FromPath(fifo)));
  EXPECT_FALSE(shell.saveList(fifo));
  EXPECT_EQ(view.errors.back().first,
            u"The control list could not be saved.\n\n" + fromUtf8(utf8FromPath(fifo)));
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);

  const fs::path locked = dir.path() / "locked.json";
  test::writeText(locked, "kept");
  ASSERT_EQ(::chmod(locked.c_str(), 0400), 0);
  EXPECT_FALSE(shell.saveList(locked));
  EXPECT_EQ(view.errors.back().first,
            u"The control list could not be saved.\n\n" + fromUtf8(utf8FromPath(locked)));
  EXPECT_EQ(readAll(locked), "kept");
  EXPECT_EQ(modeOf(locked), 0400u);
  EXPECT_TRUE(shell.recentLists().empty());  // nothing refused is remembered

  const fs::path shared = dir.path() / "shared.json";
  test::writeText(shared, "old");
  ASSERT_EQ(::chmod(shared.c_str(), 0660), 0);
  EXPECT_TRUE(shell.saveList(shared));
  EXPECT_EQ(modeOf(shared), 0660u);
  EXPECT_TRUE(shell.saveList(dir.path() / "new.json"));
  EXPECT_EQ(modeOf(dir.path() / "new.json"), 0644u);
  shell.close({807, 590}, false);
  EXPECT_EQ(modeOf(settingsFile()), 0600u);
  EXPECT_EQ(modeOf(dir.path() / "vamo.rcl"), 0600u);
  ::umask(oldMask);
}
#endif

TEST(ShowMessage, TextAndCaptionByNumber) {
  LanguageTexts texts;
  texts.messages[0] = u"Error!";
  texts.messages[5] = u"No reply";
  FakeView sink;
  showMessage(sink, texts, 5, 0);
  // Numbers on both sides of the table are tried, 100 and -1. The message is still shown, with
  // empty texts.
  showMessage(sink, texts, 100, -1);  // outside the table: empty texts
  ASSERT_EQ(sink.errors.size(), 2u);
  EXPECT_EQ(sink.errors[0], std::make_pair(std::u16string(u"No reply"), std::u16string(u"Error!")));
  EXPECT_EQ(sink.errors[1], std::make_pair(std::u16string(), std::u16string()));
}

}  // namespace
}  // namespace vamo
