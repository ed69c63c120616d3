// The run events as the windows take them: written to the journal on the window thread, shown
// in the journal window, and calling the operator only while the program is not active.
#include "gui/journal_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <fstream>
#include <thread>

#include "app/world.h"
#include "gui/journal_desk.h"
#include "support/data_files.h"
#include "window_test_support.h"

namespace vamo {
namespace {

struct RecordingDesktop : Desktop {
  bool active = false;
  std::vector<QWidget*> alerts;
  std::vector<QWidget*> alertsEnded;
  void endAlert(QWidget* window) override { alertsEnded.push_back(window); }
  std::vector<std::pair<QString, QString>> notifications;
  bool programActive() const override { return active; }
  void alert(QWidget* window) override { alerts.push_back(window); }
  void notify(const QString& title, const QString& text) override {
    notifications.emplace_back(title, text);
  }
};

// A program item, number 12 with 600 seconds, and a wait item with no time. The journal shows this
// list as "12, Wait" with a total of 10:00, so a change here changes the rows expected below.
ControlList twoItems() {
  ControlList list;
  list.count = 2;
  list.items[0] = {kKindProgram, 12, 0, 0, 600};
  list.items[1] = {kKindWait, 0, 0, 0, 0};
  return list;
}

// Waits for the window's reader thread to hand over what was asked of it.
void settle(const JournalWindow& window) {
  while (window.reading()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

QString cell(const QTableView* table, int row, int column) {
  return table->model()->index(row, column).data().toString();
}

class JournalDeskTest : public ::testing::Test {
 protected:
  JournalDeskTest() {
    world.texts.listTexts[3] = u"Wait";
    world.journal =
        Journal(dir.path() / "journal.txt", [] { return std::string("2026-12-18 08:00:00"); });
    window.setWindowTitle(QStringLiteral("vamo"));
  }
  // Told on a thread of its own, as the device thread does, then taken on this one.
  void tellFromAnotherThread(const RunEvent& event) {
    std::thread([&] { desk.runEvent(event); }).join();
    QCoreApplication::processEvents();
    if (JournalWindow* shown = desk.journalWindow()) {
      settle(*shown);
    }
  }

  QApplication& app = test::application();  // before any widget
  test::TempDir dir;
  World world;
  QWidget window;
  RecordingDesktop desktop;
  JournalDesk desk{world, window, &desktop};
};

TEST_F(JournalDeskTest, ARunEndingWhileTheProgramIsInactiveCallsTheOperator) {
  struct Case {
    RunEventKind kind;
    bool active;
    const char16_t* call;  // nullptr: no call
  };
  // Three kinds call the operator while the program is inactive. The same three stay silent while
  // it is active, and the last four stay silent even while it is inactive.
  const Case cases[] = {
      {RunEventKind::RunEnded, false, u"The control list has ended."},
      {RunEventKind::Waiting, false, u"The device is waiting for the operator."},
      {RunEventKind::ContactLost, false, u"The device does not answer any more."},
      {RunEventKind::RunEnded, true, nullptr},
      {RunEventKind::Waiting, true, nullptr},
      {RunEventKind::ContactLost, true, nullptr},
      {RunEventKind::DownloadLoaded, false, nullptr},
      {RunEventKind::RunStarted, false, nullptr},
      {RunEventKind::Continued, false, nullptr},
      {RunEventKind::DownloadFailed, false, nullptr},
  };
  // The journal is not emptied between the cases, so the expected number of entries grows with
  // each one: 1 after the first case, 10 after the last.
  size_t written = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    desktop.active = c.active;
    // Emptied before each event, so that a call left from the previous case can't pass for one of
    // this case.
    desktop.alerts.clear();
    desktop.notifications.clear();
    tellFromAnotherThread({c.kind, 1, twoItems()});
    if (c.call != nullptr) {
      EXPECT_EQ(desktop.alerts, std::vector<QWidget*>{&window});
      // An assertion that ends the test, since the next lines read element 0.
      ASSERT_EQ(desktop.notifications.size(), 1u);
      EXPECT_EQ(desktop.notifications[0].first, QStringLiteral("vamo"));
      EXPECT_EQ(desktop.notifications[0].second, QString::fromUtf16(c.call));
    } else {
      EXPECT_TRUE(desktop.alerts.empty());
      EXPECT_TRUE(desktop.notifications.empty());
    }
    // Every event is journalled, called for or not.
    EXPECT_EQ(readJournal(dir.path() / "journal.txt").entries.size(), ++written);
  }
}

TEST_F(JournalDeskTest, TheCallIsInTheCurrentLanguage) {
  // The message is looked up in world.texts when the event is taken. With this entry unset, as in
  // the test before, the built-in English sentence is used.
  world.texts.messages[kMessageCallRunEnded] = u"Die Steuerliste ist zu Ende.";
  tellFromAnotherThread({RunEventKind::RunEnded, 0, twoItems()});
  ASSERT_EQ(desktop.notifications.size(), 1u);
  EXPECT_EQ(desktop.notifications[0].second, QStringLiteral("Die Steuerliste ist zu Ende."));
}

TEST_F(JournalDeskTest, TheJournalWindowShowsEachEntryAsItIsWritten) {
  desktop.active = true;
  tellFromAnotherThread({RunEventKind::DownloadStarted, 0, twoItems()});
  JournalWindow* shown = desk.showJournal();
  ASSERT_NE(shown, nullptr);
  settle(*shown);
  QTableView* table = shown->table();
  const QAbstractItemModel* rows = table->model();
  EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("Run journal"));
  ASSERT_EQ(rows->rowCount(), 1);
  EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Time"));
  EXPECT_EQ(rows->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Total"));
  EXPECT_EQ(cell(table, 0, 0), QStringLiteral("2026-12-18 08:00:00"));
  EXPECT_EQ(cell(table, 0, 1), QStringLiteral("Download started"));
  EXPECT_EQ(cell(table, 0, 3), QStringLiteral("12, Wait"));
  EXPECT_EQ(cell(table, 0, 4), QStringLiteral("10:00"));
  EXPECT_FALSE(rows->flags(rows->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(shown->note()->isHidden());

  tellFromAnotherThread({RunEventKind::Restart, 2, twoItems()});
  ASSERT_EQ(rows->rowCount(), 2);
  EXPECT_EQ(cell(table, 1, 1), QStringLiteral("Restart"));
  EXPECT_EQ(cell(table, 1, 2), QStringLiteral("Item 2"));

  // A language switch: the captions and the rows read anew.
  world.texts.dialogTexts[kJournalFirstColumnText] = u"Zeit";
  world.texts.dialogTexts[journalEventText(RunEventKind::Restart)] = u"Neustart";
  desk.applyTexts();
  EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Zeit"));
  EXPECT_EQ(cell(table, 1, 1), QStringLiteral("Neustart"));
  EXPECT_EQ(desk.showJournal(), shown);  // one window, brought up again
  settle(*shown);
  EXPECT_EQ(rows->rowCount(), 2);  // and nothing read twice
  shown->close();
}

// It opens on the newest entry, selected and in view, and with every column in view at its
// opening size, however long the lists and messages of the entries are.
TEST_F(JournalDeskTest, TheWindowOpensOnTheNewestEntryWithEveryColumnInView) {
  desktop.active = true;
  ControlList full;
  full.count = kMaxControlItems;
  for (int i = 0; i < kMaxControlItems; ++i) {
    full.items[static_cast<size_t>(i)] = {kKindProgram, 100 + i, 0, 0, 600};
  }
  world.texts.messages[5] = std::u16string(110, u'M');
  for (int i = 0; i < 200; ++i) {
    world.journal.runEvent({i % 2 == 0 ? RunEventKind::DownloadFailed : RunEventKind::Restart,
                            i % 2 == 0 ? 5 : i, full});
  }
  JournalWindow* shown = desk.showJournal();
  settle(*shown);
  QCoreApplication::processEvents();
  QTableView* table = shown->table();
  const int last = table->model()->rowCount() - 1;
  ASSERT_EQ(last, 199);
  EXPECT_EQ(table->currentIndex().row(), last);
  EXPECT_TRUE(table->selectionModel()->isRowSelected(last, {}));
  const QRect viewport = table->viewport()->rect();
  EXPECT_TRUE(viewport.contains(table->visualRect(table->model()->index(last, 0))));
  const QHeaderView* header = table->horizontalHeader();
  for (int c = 0; c < table->model()->columnCount(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_GT(header->sectionSize(c), 0);
    EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), viewport.width());
  }
  // The time, the event and the total are whole; the list and the details give way.
  const QFontMetrics metrics(table->font());
  EXPECT_GE(header->sectionSize(0), metrics.horizontalAdvance(cell(table, last, 0)));
  EXPECT_GE(header->sectionSize(4), metrics.horizontalAdvance(cell(table, last, 4)));
  // The operator's choice stays while it is open; opened again, it is on the newest once more.
  table->setCurrentIndex(table->model()->index(3, 0));
  world.journal.runEvent({RunEventKind::RunEnded, 0, full});
  shown->readAppended();
  settle(*shown);
  EXPECT_EQ(table->currentIndex().row(), 3);
  shown->close();
  EXPECT_EQ(desk.showJournal(), shown);
  settle(*shown);
  EXPECT_EQ(table->currentIndex().row(), table->model()->rowCount() - 1);
  EXPECT_EQ(cell(table, table->currentIndex().row(), 1), QStringLiteral("Run ended"));
  shown->close();
}

// The task bar's call ends once any window of the program becomes active, a dialog too, not
// only the window that called.
TEST_F(JournalDeskTest, AnyWindowOfTheProgramThatBecomesActiveEndsTheCall) {
  tellFromAnotherThread({RunEventKind::RunEnded, 0, twoItems()});
  ASSERT_EQ(desktop.alerts.size(), 1u);
  EXPECT_TRUE(desktop.alertsEnded.empty());
  QDialog dialog(&window);
  dialog.show();
  dialog.activateWindow();
  QCoreApplication::processEvents();
  // Where the platform gives no focus (offscreen), the application's own change stands for it.
  if (desktop.alertsEnded.empty()) {
    emit qGuiApp->focusWindowChanged(dialog.windowHandle());
  }
  ASSERT_EQ(desktop.alertsEnded.size(), 1u);
  EXPECT_EQ(desktop.alertsEnded[0], &window);
  // Once ended it is not ended again.
  emit qGuiApp->focusWindowChanged(dialog.windowHandle());
  EXPECT_EQ(desktop.alertsEnded.size(), 1u);
  dialog.close();
}

// A window that keeps the newest three: the older ones are said to be printed by vamo-cli, the
// damaged lines counted, and appended entries push the oldest out.
TEST_F(JournalDeskTest, TheWindowKeepsTheNewestEntriesAndSaysWhereTheOlderAre) {
  const std::filesystem::path file = dir.path() / "journal.txt";
  for (int i = 1; i <= 4; ++i) {
    world.journal.runEvent({RunEventKind::Waiting, i, twoItems()});
  }
  std::ofstream(file, std::ios::app | std::ios::binary) << std::string(100000, 'x') << "\n";
  JournalWindow three(world.texts, nullptr, 3);
  three.follow(file);
  settle(three);
  const QTableView* table = three.table();
  ASSERT_EQ(table->model()->rowCount(), 3);
  EXPECT_EQ(cell(table, 0, 2), QStringLiteral("Item 2"));
  EXPECT_FALSE(three.note()->isHidden());
  EXPECT_EQ(three.note()->text(),
            QStringLiteral("Only the newest entries are shown; vamo-cli journal prints them all.\n"
                           "Damaged lines left out: 1"));
  world.journal.runEvent({RunEventKind::Waiting, 5, twoItems()});
  world.journal.runEvent({RunEventKind::Waiting, 6, twoItems()});
  three.readAppended();
  settle(three);
  ASSERT_EQ(table->model()->rowCount(), 3);
  EXPECT_EQ(cell(table, 0, 2), QStringLiteral("Item 4"));
  EXPECT_EQ(cell(table, 2, 2), QStringLiteral("Item 6"));

  // A journal of its three alone says nothing above the table.
  std::filesystem::remove(file);
  for (int i = 7; i <= 9; ++i) {
    world.journal.runEvent({RunEventKind::Waiting, i, twoItems()});
  }
  three.readAppended();
  settle(three);
  EXPECT_EQ(cell(table, 0, 2), QStringLiteral("Item 7"));
  EXPECT_TRUE(three.note()->isHidden());
}

TEST_F(JournalDeskTest, AJournalThatCannotBeWrittenLeavesTheCallsAndTheWindowAsTheyAre) {
  world.journal = Journal(std::nullopt);
  tellFromAnotherThread({RunEventKind::RunEnded, 0, twoItems()});
  EXPECT_EQ(desktop.alerts.size(), 1u);
  EXPECT_TRUE(world.journal.failed());
  JournalWindow* shown = desk.showJournal();
  settle(*shown);
  EXPECT_EQ(shown->table()->model()->rowCount(), 0);
  shown->close();
}

}  // namespace
}  // namespace vamo
