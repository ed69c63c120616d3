#include "gui/status_dialog.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>

#include "conversations/sound_player.h"
#include "device/device_link.h"
#include "device/hid_backend.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"
#include "gui/device_thread.h"
#include "gui/download_dialog.h"
#include "gui/journal_desk.h"
#include "gui/main_window.h"
#include "gui/page_control.h"
#include "gui/self_test_dialog.h"
#include "gui/simulated_device_menu.h"
#include "gui/version_dialog.h"
#include "window_test_support.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

struct RecordingSounds : SoundPlayer {
  std::mutex m;
  std::vector<std::string> played;
  void PlayWave(const std::string& name) override {
    std::lock_guard lock(m);
    played.push_back(name);
  }
  std::vector<std::string> copy() {
    std::lock_guard lock(m);
    return played;
  }
};

QStringList linesOf(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
  return lines;
}

QString lineOf(const QListWidget* list) {
  return list->count() == 1 ? list->item(0)->text() : QString();
}

// Plays the operator: answers the self-test warning, presses Start in the download dialog, and
// while the status dialog is open hands it to `watch` at every turn of its event loop until
// watch says it is done; then closes it as the operator would, with Close.
struct OperatorModals : ModalRunner {
  std::vector<QString> dialogs;
  std::vector<std::pair<QString, QString>> errors;
  bool confirmSelfTest = true;
  std::function<bool(TStatForm&)> watch = [](TStatForm&) { return true; };
  // Runs as the status dialog is about to open, before its conversation begins.
  std::function<void()> beforeStatus;

  void showError(QWidget*, const QString& text, const QString& caption) override {
    errors.emplace_back(text, caption);
  }
  int runDialog(QDialog& dialog) override {
    dialogs.push_back(dialog.objectName());
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      errors.emplace_back(box->text(), box->windowTitle());
      box->button(QMessageBox::Ok)->click();
      return 0;
    }
    if (auto* version = dynamic_cast<TVersionForm*>(&dialog)) {
      version->CloseButton->click();
      return version->result();
    }
    if (auto* warning = dynamic_cast<TSTWForm*>(&dialog)) {
      QTimer::singleShot(0, warning, [this, warning] {
        if (confirmSelfTest) {
          QTest::mouseClick(warning->StartButton, Qt::LeftButton);
        } else {
          QTest::keyClick(warning, Qt::Key_Escape);
        }
      });
      return warning->exec();
    }
    QTimer turn;
    turn.setInterval(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The timer's handlers run inside exec() below, after the branches have ended: the flags
    // live out here and the dialogs are captured by value.
    bool pressed = false;
    bool done = false;
    if (auto* download = dynamic_cast<TDlForm*>(&dialog)) {
      QObject::connect(&turn, &QTimer::timeout, [&, download] {
        if (!pressed && download->StartButton->isEnabled()) {
          pressed = true;
          QTest::mouseClick(download->StartButton, Qt::LeftButton);
        }
        if (std::chrono::steady_clock::now() > deadline) download->reject();  // never hang
      });
    } else if (auto* status = dynamic_cast<TStatForm*>(&dialog)) {
      if (beforeStatus) beforeStatus();
      QObject::connect(&turn, &QTimer::timeout, [&, status] {
        // Nothing while the restart's download dialog is up above it.
        if (done || QApplication::activeModalWidget() != status) return;
        if (watch(*status) || std::chrono::steady_clock::now() > deadline) {
          done = true;
          QTest::mouseClick(status->CloseButton, Qt::LeftButton);
        }
      });
    } else {
      return 0;
    }
    turn.start();
    return dialog.exec();
  }
};

class StatusWindowTest : public ::testing::Test {
 protected:
  StatusWindowTest() {
    test::application();
    for (const auto& entry : fs::directory_iterator(fs::path(VAMO_SAMPLE_DATA_DIR))) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    world.dir = dir.path();
    world.useBackend(std::make_unique<SimulatedBackend>(sim));
  }
  ~StatusWindowTest() override {
    form.reset();
    device.reset();
  }
  TKTForm& open() {
    form = std::make_unique<TKTForm>(world, modals, device.get(), &sounds);
    form->show();
    form->ProgPC->setActivePageIndex(1);  // the lists are composed from the program page
    return *form;
  }
  // The device as the test touches it, only while no device dialog is open.
  void abortTheRun() {
    SimulatedBackend backend(sim);
    DeviceLink hand(backend, world.settings.productId);
    hand.send(buildAbortProcess());
  }

  test::TempDir dir;
  std::unique_ptr<DeviceThread> device = std::make_unique<DeviceThread>(0.01);
  SimulatedDevice sim{SimulatedDeviceConfig{}, [this] { return device->clock().nowMs(); }};
  World world;
  OperatorModals modals;
  RecordingSounds sounds;
  std::unique_ptr<TKTForm> form;
};

TEST_F(StatusWindowTest, FormAndItsTexts) {
  TKTForm& f = open();
  ASSERT_TRUE(f.started());
  TStatForm& s = *f.statForm();
  EXPECT_EQ(s.size(), QSize(385, 483));
  EXPECT_EQ(s.palette().color(QPalette::Window), QColor(64, 160, 208));
  EXPECT_EQ(s.windowTitle(), QStringLiteral("Device Status"));
  EXPECT_EQ(s.GroupBox1->title(), QStringLiteral(" Program "));
  EXPECT_EQ(s.GroupBox2->title(), QStringLiteral(" Whole program "));
  EXPECT_EQ(s.GroupBox3->title(), QStringLiteral(" Actual item "));
  EXPECT_EQ(s.Label1->text(), QStringLiteral("Total time:"));
  EXPECT_EQ(s.Label3->text(), QStringLiteral("Total time:"));
  EXPECT_EQ(s.Label4->text(), QStringLiteral("Remaining time:"));
  EXPECT_EQ(s.Label7->text(), QStringLiteral("Progress:"));
  EXPECT_EQ(s.ListBox6->toolTip(), QStringLiteral("What the device is doing."));
  EXPECT_EQ(s.PowerProgressBar->maximum(), 100);
  EXPECT_EQ(s.ProgProgressBar->maximum(), 100);
  EXPECT_FALSE(s.WRCButton->autoDefault());
  EXPECT_FALSE(s.CloseButton->autoDefault());
  // Every control inside the client area.
  for (QWidget* w : s.findChildren<QWidget*>()) {
    if (w->parentWidget() != &s) continue;
    EXPECT_TRUE(QRect(QPoint(0, 0), s.size()).contains(w->geometry()))
        << w->objectName().toStdString();
  }

  TSTWForm& w = *f.stwForm();
  EXPECT_EQ(w.size(), QSize(523, 185));
  EXPECT_EQ(w.palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Self test warning"));
  EXPECT_EQ(w.Label1->text(), QStringLiteral("Insert the required accessories to the device."));
  EXPECT_TRUE(w.Label1->font().bold());
  EXPECT_EQ(w.Label1->font().pixelSize(), 16);
  EXPECT_EQ(w.Label1->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_FALSE(w.StartButton->font().bold());
  EXPECT_EQ(w.StartButton->font().pixelSize(), 16);
  EXPECT_EQ(w.StartButton->palette().color(QPalette::ButtonText), QColor(Qt::white));
  EXPECT_EQ(w.StartButton->toolTip(), QStringLiteral("Starts the self test."));
  EXPECT_FALSE(w.StartButton->autoDefault());
}

// A list composed in the window goes into the device, starts, and the status dialog follows it
// to its end, the wait continued with the button.
TEST_F(StatusWindowTest, DownloadThenTheStatusDialogFollowsTheRunToItsEnd) {
  TKTForm& f = open();
  f.shell().addPause(0, 3);
  f.shell().addWait();
  f.shell().addPause(0, 2);
  QStringList statusTexts;
  bool continued = false;
  QStringList programList;
  modals.watch = [&](TStatForm& s) {
    const QString text = lineOf(s.ListBox6);
    if (!text.isEmpty() && (statusTexts.isEmpty() || statusTexts.back() != text)) {
      statusTexts.append(text);
    }
    if (programList.isEmpty() && s.ListBox1->count() == 3) programList = linesOf(s.ListBox1);
    if (!continued && s.WRCButton->isEnabled() && s.WRCButton->text() == "Continue") {
      continued = true;
      QTest::mouseClick(s.WRCButton, Qt::LeftButton);
    }
    // The end: the idle display of the finished device.
    return continued && text == "Idle" && s.ListBox1->count() == 5;
  };
  QTest::mouseClick(f.DlButton, Qt::LeftButton);

  EXPECT_TRUE(modals.errors.empty());
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "StatForm"}));
  EXPECT_TRUE(continued);
  EXPECT_EQ(programList, (QStringList{"Pause  0:03", "Wait for the operator", "Pause  0:02"}));
  EXPECT_EQ(statusTexts,
            (QStringList{"In a pause", "Waiting for the operator", "In a pause", "Idle"}));
  TStatForm& s = *f.statForm();
  EXPECT_EQ(linesOf(s.ListBox1),
            (QStringList{"", "", "The device is ready.", "", "Operating counter: 1"}));
  EXPECT_EQ(s.ProgProgressBar->value(), 100);
  EXPECT_FALSE(s.WRCButton->isEnabled());
  EXPECT_EQ(s.WRCButton->text(), QStringLiteral("Wait"));
  EXPECT_EQ(sounds.copy(), (std::vector<std::string>{"bom.wav", "up.wav", "bom.wav", "up.wav",
                                                     "down.wav", "bom.wav"}));
  EXPECT_EQ(sim.state(), kStateFinished);
  EXPECT_FALSE(world.link().linkOpen());
  // The main window shows the list the status dialog read back.
  EXPECT_EQ(f.ControlLB->count(), 4);
}

// The run journal and the calls of a whole run through both dialogs and the device thread: every
// moment is journalled; the wait and the end call the operator only while the program is not
// active.
TEST_F(StatusWindowTest, ARunJournalledAndCallingTheOperatorOnlyWhileTheProgramIsInactive) {
  struct RecordingDesktop : Desktop {
    bool active = false;
    QStringList calls;
    bool programActive() const override { return active; }
    void alert(QWidget*) override { calls.append(QStringLiteral("alert")); }
    void notify(const QString&, const QString& text) override { calls.append(text); }
  } desktop;
  world.journal = Journal(dir.path() / "journal.txt");
  TKTForm& f = open();
  f.journalDesk().useDesktop(desktop);
  f.shell().addPause(0, 2);
  f.shell().addWait();
  f.shell().addPause(0, 1);
  bool continued = false;
  modals.watch = [&](TStatForm& s) {
    if (!continued && s.WRCButton->isEnabled() && s.WRCButton->text() == "Continue") {
      continued = true;
      QTest::mouseClick(s.WRCButton, Qt::LeftButton);
    }
    return continued && lineOf(s.ListBox6) == "Idle";
  };
  for (bool active : {false, true}) {
    SCOPED_TRACE(active);
    desktop.active = active;
    desktop.calls.clear();
    continued = false;
    const size_t before = readJournal(dir.path() / "journal.txt").entries.size();
    QTest::mouseClick(f.DlButton, Qt::LeftButton);
    ASSERT_TRUE(continued);
    const JournalContents journal = readJournal(dir.path() / "journal.txt");
    std::vector<std::pair<RunEventKind, int>> events;
    for (size_t i = before; i < journal.entries.size(); ++i) {
      events.emplace_back(journal.entries[i].kind, journal.entries[i].value);
    }
    EXPECT_EQ(events, (std::vector<std::pair<RunEventKind, int>>{{RunEventKind::DownloadStarted, 0},
                                                                 {RunEventKind::DownloadLoaded, 0},
                                                                 {RunEventKind::RunStarted, 1},
                                                                 {RunEventKind::Waiting, 2},
                                                                 {RunEventKind::Continued, 2},
                                                                 {RunEventKind::RunEnded, 0}}));
    if (active) {
      EXPECT_TRUE(desktop.calls.isEmpty());
    } else {
      EXPECT_EQ(desktop.calls, (QStringList{"alert", "The device is waiting for the operator.",
                                            "alert", "The control list has ended."}));
    }
    EXPECT_TRUE(modals.errors.empty());
  }
}

// An interrupted list: the Status button shows the restart offer; the button runs the download
// dialog above the status dialog and the device goes on from the interrupted item.
TEST_F(StatusWindowTest, RestartFromTheStatusButton) {
  TKTForm& f = open();
  f.shell().addPause(2, 0);
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);  // started; the status dialog closed at once
  ASSERT_EQ(sim.state(), kStatePause);
  abortTheRun();

  bool restarted = false;
  modals.dialogs.clear();
  modals.watch = [&](TStatForm& s) {
    if (!restarted && s.WRCButton->isEnabled() && s.WRCButton->text() == "Restart") {
      EXPECT_EQ(linesOf(s.ListBox1).back(),
                QStringLiteral("The interrupted control list can be started again."));
      restarted = true;
      QTest::mouseClick(s.WRCButton, Qt::LeftButton);
      return false;
    }
    return restarted && lineOf(s.ListBox6) == "Running a program";
  };
  QTest::mouseClick(f.StatButton, Qt::LeftButton);
  EXPECT_TRUE(restarted);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"StatForm", "DlForm"}));
  EXPECT_EQ(world.values.download.startItem, 1);
  EXPECT_EQ(sim.state(), kStateProgram);
  EXPECT_EQ(sim.currentItem(), 2);
  EXPECT_EQ(f.statForm()->ListBox1->currentRow(), 1);
  EXPECT_FALSE(world.link().linkOpen());
}

// vamo-demo's menu plays what the device does on its own, on the device thread: its stop button
// interrupts the list, and the status dialog offers the restart; the cable and the switch take
// the device away and bring it back, and the menu shows what was chosen.
TEST_F(StatusWindowTest, TheSimulatedDeviceMenuPlaysTheDevicesOwnButtonCableAndSwitch) {
  TKTForm& f = open();
  SimulatedDeviceMenu deviceMenu(sim, *device);
  f.setListMenuExtension([&](QMenu& menu) { deviceMenu.addTo(menu, world.texts); });
  // The title says so, in the language of the moment.
  f.setTitleNote([](const LanguageTexts& texts) { return simulatedTitleNote(texts, 60); });
  EXPECT_EQ(f.windowTitle(),
            QStringLiteral("vamo " VAMO_VERSION " \u2014 simulated device, 60\u00d7 speed"));
  const auto entry = [&f](const char* name) {
    QMenu* menu = f.controlListMenu();
    auto* sub = menu->findChild<QMenu*>(QStringLiteral("SimulatedDeviceMenu"));
    EXPECT_NE(sub, nullptr);
    EXPECT_EQ(sub->title(), QStringLiteral("Simulated device"));
    for (QAction* action : sub->actions()) {
      if (action->objectName() == QLatin1String(name)) return action;
    }
    ADD_FAILURE() << name;
    return static_cast<QAction*>(nullptr);
  };
  // What was posted before has run on the device thread once this returns.
  const auto drain = [this] {
    std::promise<void> done;
    device->post([&done] { done.set_value(); });
    done.get_future().wait();
  };
  f.shell().addPause(2, 0);
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  ASSERT_EQ(sim.state(), kStatePause);

  QAction* stop = entry("StopListItem");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->text(), QStringLiteral("Stop the list"));
  stop->trigger();
  drain();
  EXPECT_EQ(sim.state(), kStateIdle);
  bool offered = false;
  modals.watch = [&](TStatForm& s) {
    offered = s.WRCButton->isEnabled() && s.WRCButton->text() == "Restart";
    return offered;
  };
  QTest::mouseClick(f.StatButton, Qt::LeftButton);
  EXPECT_TRUE(offered);

  const struct {
    const char* name;
    const char* text;
    std::function<bool()> state;
  } switches[] = {
      {"CablePluggedItem", "Cable plugged in", [this] { return sim.cablePlugged(); }},
      {"SwitchedOnItem", "Switched on", [this] { return sim.switchedOn(); }},
  };
  for (const auto& sw : switches) {
    SCOPED_TRACE(sw.name);
    QAction* action = entry(sw.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromLatin1(sw.text));
    EXPECT_TRUE(action->isCheckable());
    EXPECT_TRUE(action->isChecked());
    action->trigger();  // off
    drain();
    EXPECT_FALSE(sw.state());
    EXPECT_FALSE(sim.present());
    EXPECT_FALSE(entry(sw.name)->isChecked());  // the menu built anew shows it
    entry(sw.name)->trigger();                  // on again
    drain();
    EXPECT_TRUE(sw.state());
    EXPECT_TRUE(sim.present());
  }
}

// The Test button: the warning confirmed, the test item downloaded and started, the status
// dialog on the running test; afterwards the window shows the composed list again, and the next
// Download sends it.
TEST_F(StatusWindowTest, SelfTestThroughBothDialogs) {
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QString itemTotal;
  modals.watch = [&](TStatForm& s) {
    itemTotal = lineOf(s.ListBox4);
    return !itemTotal.isEmpty();
  };
  QTest::mouseClick(f.TestButton, Qt::LeftButton);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"STWForm", "DlForm", "StatForm"}));
  EXPECT_TRUE(f.stwForm()->startChosen());
  EXPECT_EQ(itemTotal, QStringLiteral("   4:00"));
  EXPECT_EQ(sim.downloadMode(), 'X');
  EXPECT_EQ(sim.itemCount(), 1);
  EXPECT_EQ(sim.item(0).program, world.library.programCount + 1);
  EXPECT_EQ(world.controlList.count, 1);
  EXPECT_EQ(world.controlList.selected, 1);
  EXPECT_EQ(f.ControlLB->count(), 2);  // the program and the end line
  EXPECT_EQ(f.TimeLB->count(), 1);
  EXPECT_EQ(world.values.download.downloadMode, 'X');

  const int32_t composed = world.controlList.items[0].program;
  abortTheRun();  // else the download would ask whether to abort the running test
  modals.dialogs.clear();
  modals.watch = [](TStatForm&) { return true; };
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "StatForm"}));
  EXPECT_EQ(sim.downloadMode(), 'P');
  EXPECT_EQ(sim.itemCount(), 1);
  EXPECT_EQ(sim.item(0).program, composed);
}

// Whatever happens in the self test's status dialog, the window shows the list the operator had
// composed afterwards, and that list is what the next Download sends; the status dialog names
// the test item by the self test's name. Undo never brings the test item back.
TEST_F(StatusWindowTest, EveryRoadOfTheSelfTestsStatusDialogEndsOnTheComposedList) {
  enum class Road { WatchedToItsEnd, ClosedEarly, ContactLost, RestartOffered, RestartTaken };
  const Road roads[] = {Road::WatchedToItsEnd, Road::ClosedEarly, Road::ContactLost,
                        Road::RestartOffered, Road::RestartTaken};
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  f.shell().addPause(0, 7);
  f.shell().programDoubleClick(2);
  const QStringList composed = linesOf(f.ControlLB);
  const QStringList composedTotal = linesOf(f.TimeLB);
  const ControlList composedList = world.controlList;
  const int32_t testNumber = world.library.programCount + 1;
  const QString testLine = QString::number(testNumber) + QStringLiteral("  Self test");
  for (Road road : roads) {
    SCOPED_TRACE(static_cast<int>(road));
    if (road == Road::RestartOffered || road == Road::RestartTaken) {
      // The device stops the test by itself before the status dialog reads it: an interrupted
      // list, which the dialog offers to start again.
      modals.beforeStatus = [this] {
        device->postToWorker([this](DeviceWorker&) {
          SimulatedBackend backend(sim);
          DeviceLink hand(backend, world.settings.productId);
          hand.send(buildAbortProcess());
        });
      };
    } else if (road == Road::ContactLost) {
      // Pulled out once the dialog has read the running test a few times.
      modals.beforeStatus = [this] { sim.faults().unplugAfter = sim.requestCount() + 12; };
    } else {
      modals.beforeStatus = nullptr;
    }
    QStringList statusLines;
    bool restarted = false;
    modals.watch = [&](TStatForm& s) {
      for (const QString& line : linesOf(s.ListBox1))
        if (!statusLines.contains(line)) statusLines.append(line);
      const QString text = lineOf(s.ListBox6);
      switch (road) {
        case Road::WatchedToItsEnd:
          return text == "Idle" && s.ListBox1->count() == 5;
        case Road::ClosedEarly:
          return !lineOf(s.ListBox4).isEmpty();
        case Road::ContactLost:
          return !sim.present() && s.ListBox1->count() > 0 &&
                 s.ListBox1->item(s.ListBox1->count() - 1)->text().startsWith("No device");
        case Road::RestartOffered:
          return s.WRCButton->isEnabled() && s.WRCButton->text() == "Restart";
        case Road::RestartTaken:
          if (!restarted && s.WRCButton->isEnabled() && s.WRCButton->text() == "Restart") {
            restarted = true;
            QTest::mouseClick(s.WRCButton, Qt::LeftButton);
            return false;
          }
          return restarted && text == "Running a program";
      }
      return true;
    };
    modals.dialogs.clear();
    QTest::mouseClick(f.TestButton, Qt::LeftButton);
    ASSERT_EQ(modals.dialogs.size() >= 3 ? modals.dialogs[2] : QString(), "StatForm");
    // The offer alone shows the idle display, not the list.
    if (road != Road::RestartOffered) {
      EXPECT_TRUE(statusLines.contains(testLine)) << statusLines.join('|').toStdString();
    }
    EXPECT_FALSE(statusLines.join('|').contains("???"));
    if (road == Road::RestartTaken) {
      EXPECT_TRUE(restarted);
      EXPECT_EQ(modals.dialogs, (std::vector<QString>{"STWForm", "DlForm", "StatForm", "DlForm"}));
    }
    EXPECT_EQ(linesOf(f.ControlLB), composed);
    EXPECT_EQ(linesOf(f.TimeLB), composedTotal);
    EXPECT_EQ(world.controlList.count, composedList.count);
    EXPECT_EQ(world.controlList.selected, composedList.selected);
    // The Status button on a device that still holds the test item keeps the composed list.
    sim.faults().unplugAfter = -1;
    modals.beforeStatus = nullptr;
    modals.watch = [](TStatForm& s) { return s.ListBox1->count() > 0; };
    QTest::mouseClick(f.StatButton, Qt::LeftButton);
    EXPECT_EQ(linesOf(f.ControlLB), composed);
    // Undo takes back the last change the operator made, never to the test item.
    f.undoListChange();
    EXPECT_EQ(world.controlList.count, 2);
    EXPECT_NE(world.controlList.items[0].program, testNumber);
    f.redoListChange();
    EXPECT_EQ(linesOf(f.ControlLB), composed);
    if (sim.state() != kStateIdle) abortTheRun();
  }
  // The next Download sends the composed list, in the ordinary mode.
  modals.dialogs.clear();
  modals.watch = [](TStatForm&) { return true; };
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "StatForm"}));
  EXPECT_EQ(sim.downloadMode(), 'P');
  EXPECT_EQ(sim.itemCount(), 3);
  EXPECT_EQ(sim.item(1).seconds, 7);
}

// Escape is the close box: the polling stops and the link is closed, with the device running on.
TEST_F(StatusWindowTest, EscapeClosesTheWatchedRun) {
  TKTForm& f = open();
  f.shell().addPause(5, 0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);  // the status dialog closed at once
  int replies = 0;
  modals.watch = [&](TStatForm& s) {
    if (!lineOf(s.ListBox5).isEmpty() && ++replies == 3) QTest::keyClick(&s, Qt::Key_Escape);
    return false;
  };
  QTest::mouseClick(f.StatButton, Qt::LeftButton);
  EXPECT_GE(replies, 3);
  EXPECT_FALSE(world.link().linkOpen());
  EXPECT_EQ(sim.state(), kStatePause);
  const int requests = sim.requestCount();
  QTest::qWait(50);  // a hundredth of the cycle would have polled several times by now
  EXPECT_EQ(sim.requestCount(), requests);
}

// A device that is there but no longer answers: the notice of no reply, once, while the dialog
// goes on asking for the base state.
TEST_F(StatusWindowTest, ADeviceThatNeverAnswersGetsTheNoticeOfNoReply) {
  TKTForm& f = open();
  f.shell().addPause(5, 0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);  // the status dialog closed at once
  sim.faults().noReply = true;
  const size_t sounded = sounds.copy().size();
  int requestsAtNotice = -1;
  modals.watch = [&](TStatForm& s) {
    if (requestsAtNotice < 0 && s.ListBox1->count() > 0) requestsAtNotice = sim.requestCount();
    // Three more rounds of the base state after the notice.
    return requestsAtNotice >= 0 && sim.requestCount() >= requestsAtNotice + 6;
  };
  QTest::mouseClick(f.StatButton, Qt::LeftButton);
  TStatForm& s = *f.statForm();
  EXPECT_EQ(linesOf(s.ListBox1), QStringList{"The device did not answer as expected."});
  EXPECT_FALSE(s.WRCButton->isEnabled());
  EXPECT_EQ(sounds.copy().size(), sounded);  // nothing sounds for a device that never answered
  EXPECT_GE(requestsAtNotice, 0);
  EXPECT_FALSE(world.link().linkOpen());
}

// A device too old: the version dialog, then the status dialog closes by itself.
TEST_F(StatusWindowTest, VersionTooLowClosesTheDialogAfterTheVersionDialog) {
  sim.faults().oldVersion = true;
  TKTForm& f = open();
  modals.watch = [](TStatForm&) { return false; };  // the operator does nothing
  QTest::mouseClick(f.StatButton, Qt::LeftButton);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"StatForm", "VersionForm"}));
  EXPECT_EQ(f.versionForm()->ListBox2->item(0)->text(), QStringLiteral("0.9.9.9"));
  EXPECT_FALSE(world.link().linkOpen());
}

TEST_F(StatusWindowTest, SelfTestWarningEscapedLeavesEverything) {
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  modals.confirmSelfTest = false;
  QTest::mouseClick(f.TestButton, Qt::LeftButton);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"STWForm"}));
  EXPECT_FALSE(f.stwForm()->startChosen());
  EXPECT_EQ(world.controlList.count, 1);
  EXPECT_EQ(world.values.download.downloadMode, 'P');
  EXPECT_EQ(sim.requestCount(), 0);
}

#ifdef _WIN32
// The real device through hidapi's Windows backend, which finds none under Wine (its device
// calls are stubs there): the download says so in its message box, the status dialog as its
// notice, as for any absent device.
TEST_F(StatusWindowTest, AbsentRealDeviceInBothDialogs) {
  world.useBackend(makeHidapiBackend());
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  ASSERT_EQ(modals.errors.size(), 1u);
  EXPECT_EQ(modals.errors[0].second, QStringLiteral("Error"));
  EXPECT_TRUE(modals.errors[0].first.startsWith(QStringLiteral("No device found")));
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", ""}));

  bool noticed = false;
  modals.watch = [&](TStatForm& s) {
    noticed = linesOf(s.ListBox1).join('\n').contains(QStringLiteral("No device found"));
    return noticed;
  };
  QTest::mouseClick(f.StatButton, Qt::LeftButton);
  EXPECT_TRUE(noticed);
  EXPECT_FALSE(world.link().linkOpen());
}
#endif

}  // namespace
}  // namespace vamo
