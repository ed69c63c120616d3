#include "gui/download_dialog.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <mutex>

#include "conversations/sound_player.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"
#include "gui/application.h"
#include "gui/device_thread.h"
#include "gui/main_window.h"
#include "gui/page_control.h"
#include "gui/status_dialog.h"
#include "gui/version_dialog.h"
#include "gui/warning_dialog.h"
#include "window_test_support.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// The names handed to PlayWave, from whichever thread.
struct RecordingSounds : SoundPlayer {
  std::mutex m;
  std::vector<std::string> played;
  void PlayWave(const std::string& name) override {
    std::lock_guard lock(m);
    played.push_back(name);
  }
};

QStringList linesOf(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
  return lines;
}

// Runs the download dialog for real (its own event loop, the device thread behind it) and plays
// the operator: presses Start once it is offered. The other dialogs are answered at once.
struct OperatorModals : ModalRunner {
  std::vector<std::pair<QString, QString>> errors;
  std::vector<QString> dialogs;
  bool pressStart = true;
  bool continueProcessing = false;
  std::function<void()> quitAtWarning;  // the program stops while the warning is open
  // Plays the operator at the warning, shown and modal: it must end the dialog itself.
  std::function<void(TWForm&)> atWarning;
  int startEnabledSeen = 0;
  std::vector<int> progressSeen;
  // Escape on the download dialog while its list is loaded, and again once Start is offered.
  bool escapeWhileLoading = false;
  bool escapeOnceOffered = false;
  int escapesWhileLoading = 0;
  bool shownAfterLoadingEscape = false;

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
    if (auto* warning = dynamic_cast<TWForm*>(&dialog)) {
      if (quitAtWarning) {
        quitAtWarning();
        return 0;
      }
      if (atWarning) {
        QTimer::singleShot(0, warning, [this, warning] { atWarning(*warning); });
        return warning->exec();
      }
      (continueProcessing ? warning->ContButton : warning->AbortButton)->click();
      return warning->result();
    }
    if (auto* version = dynamic_cast<TVersionForm*>(&dialog)) {
      version->CloseButton->click();
      return version->result();
    }
    if (auto* status = dynamic_cast<TStatForm*>(&dialog)) {
      // The status dialog that follows an acknowledged start: closed as soon as it is shown.
      QTimer::singleShot(0, status, [status] { status->reject(); });
      return status->exec();
    }
    auto* download = dynamic_cast<TDlForm*>(&dialog);
    if (download == nullptr) return 0;
    QTimer watch;
    watch.setInterval(0);
    bool pressed = false;
    bool checkedAfterEscape = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (progressSeen.empty() || progressSeen.back() != download->ProgressBar1->value()) {
        progressSeen.push_back(download->ProgressBar1->value());
      }
      if (escapesWhileLoading == 1 && !checkedAfterEscape) {
        checkedAfterEscape = true;  // the turn after the first Escape
        shownAfterLoadingEscape = download->isVisible();
      }
      QWidget* focus = download->focusWidget() != nullptr ? download->focusWidget() : download;
      if (escapeWhileLoading && escapesWhileLoading < 2 && download->isVisible() &&
          (escapesWhileLoading == 0 || checkedAfterEscape) && !download->CloseButton->isEnabled() &&
          !download->closing()) {
        ++escapesWhileLoading;
        QTest::keyClick(focus, Qt::Key_Escape);
      }
      if (escapeOnceOffered && download->StartButton->isEnabled()) {
        escapeOnceOffered = false;
        QTest::keyClick(focus, Qt::Key_Escape);
      }
      if (download->StartButton->isEnabled()) ++startEnabledSeen;
      if (pressStart && !pressed && download->StartButton->isEnabled()) {
        pressed = true;
        QTest::mouseClick(download->StartButton, Qt::LeftButton);
      }
      if (std::chrono::steady_clock::now() > deadline) download->reject();  // never hang
    });
    watch.start();
    return dialog.exec();
  }
};

class DownloadWindowTest : public ::testing::Test {
 protected:
  DownloadWindowTest() {
    test::application();
    for (const auto& entry : fs::directory_iterator(fs::path(VAMO_SAMPLE_DATA_DIR))) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    world.dir = dir.path();
    world.useBackend(std::make_unique<SimulatedBackend>(sim));
  }
  ~DownloadWindowTest() override {
    device->stop();  // joined before the windows, World and the device go
    form.reset();
    device.reset();
  }
  TKTForm& open() {
    form = std::make_unique<TKTForm>(world, modals, device.get(), &sounds);
    form->show();
    form->ProgPC->setActivePageIndex(1);  // the lists are composed from the program page
    return *form;
  }

  test::TempDir dir;
  // Every interval at a hundredth, the simulated device on the conversations' own clock.
  std::unique_ptr<DeviceThread> device = std::make_unique<DeviceThread>(0.01);
  SimulatedDevice sim{SimulatedDeviceConfig{}, [this] { return device->clock().nowMs(); }};
  World world;
  OperatorModals modals;
  RecordingSounds sounds;
  std::unique_ptr<TKTForm> form;
  int requestsAtWarning = -1;
};

// A list of two programs composed by double clicks goes into the simulated device through the
// dialog, and Start starts it: the lines, the progress, the sounds, the link closed at the end.
TEST_F(DownloadWindowTest, WholeDownloadAndStart) {
  TKTForm& f = open();
  ASSERT_TRUE(f.started());
  f.shell().programDoubleClick(0);
  f.shell().programDoubleClick(1);
  ASSERT_TRUE(f.DlButton->isEnabled());
  QTest::mouseClick(f.DlButton, Qt::LeftButton);

  TDlForm& dl = *f.dlForm();
  EXPECT_TRUE(modals.errors.empty());
  EXPECT_EQ(dl.windowTitle(), QStringLiteral("Download"));
  EXPECT_EQ(dl.StartButton->toolTip(), QStringLiteral("Starts the control list in the device."));
  EXPECT_EQ(linesOf(dl.ListBox1),
            (QStringList{"Calling the device...", "Reading the device state...",
                         "Loading the control list...", "The device holds the control list.",
                         "Press Start to begin."}));
  EXPECT_GT(dl.ProgressBar1->maximum(), 2);
  EXPECT_EQ(dl.ProgressBar1->value(), dl.ProgressBar1->maximum());
  EXPECT_GT(modals.startEnabledSeen, 0);
  {
    std::lock_guard lock(sounds.m);
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"bom.wav", "up.wav"}));
  }
  EXPECT_FALSE(world.values.download.startPending);
  EXPECT_EQ(world.values.download.downloadMode, 'P');
  EXPECT_EQ(sim.itemCount(), 2);
  EXPECT_EQ(sim.state(), kStateProgram);
  EXPECT_FALSE(world.link().linkOpen());
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "StatForm"}));
}

// A device that runs a process of its own brings up the warning; Continue processing closes
// the download with nothing loaded and startPending still set.
TEST_F(DownloadWindowTest, RunningDeviceAndContinueProcessing) {
  sim.faults().busy = true;
  modals.continueProcessing = true;
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "WForm"}));
  EXPECT_TRUE(world.values.download.startPending);
  EXPECT_TRUE(world.values.download.continueProcessing);
  EXPECT_NE(sim.state(), kStateIdle);  // its own process goes on
  EXPECT_FALSE(world.link().linkOpen());
  std::lock_guard lock(sounds.m);
  EXPECT_EQ(sounds.played, (std::vector<std::string>{"bom.wav"}));
}

// Abort: the process is aborted, the base state read again after the wait, and the download
// goes on to the start.
TEST_F(DownloadWindowTest, RunningDeviceAndAbortThenTheDownloadGoesOn) {
  sim.faults().busy = true;
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "WForm", "StatForm"}));
  EXPECT_FALSE(world.values.download.startPending);
  EXPECT_EQ(sim.itemCount(), 1);
  EXPECT_EQ(sim.state(), kStateProgram);
  std::lock_guard lock(sounds.m);
  EXPECT_EQ(sounds.played, (std::vector<std::string>{"bom.wav", "down.wav", "bom.wav", "up.wav"}));
}

// Escape is the key that dismisses a box, so on the warning it does nothing: the warning stays,
// nothing goes to the device and no sound plays. The close box is still Abort.
TEST_F(DownloadWindowTest, EscapeOnTheWarningDoesNothingAndTheCloseBoxAborts) {
  sim.faults().busy = true;
  bool stillShown = false;
  bool stillUnanswered = false;
  int requestsAfterEscape = -1;
  std::vector<std::string> soundsAfterEscape;
  modals.atWarning = [&](TWForm& warning) {
    requestsAtWarning = sim.requestCount();
    QWidget* focus = warning.focusWidget() != nullptr ? warning.focusWidget() : &warning;
    QTest::keyClick(focus, Qt::Key_Escape);
    QTest::keyClick(&warning, Qt::Key_Escape);
    QApplication::processEvents();
    stillShown = warning.isVisible();
    stillUnanswered = !warning.continueProcessing().has_value();
    requestsAfterEscape = sim.requestCount();
    {
      std::lock_guard lock(sounds.m);
      soundsAfterEscape = sounds.played;
    }
    warning.close();  // the close box
  };
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  EXPECT_TRUE(stillShown);
  EXPECT_TRUE(stillUnanswered);
  EXPECT_EQ(requestsAfterEscape, requestsAtWarning);
  EXPECT_EQ(soundsAfterEscape, (std::vector<std::string>{"bom.wav"}));
  // The close box: Abort, then the download goes on to the start as after the Abort button.
  EXPECT_EQ(f.wForm()->continueProcessing(), false);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "WForm", "StatForm"}));
  EXPECT_FALSE(world.values.download.startPending);
  EXPECT_EQ(sim.itemCount(), 1);
  std::lock_guard lock(sounds.m);
  EXPECT_EQ(sounds.played, (std::vector<std::string>{"bom.wav", "down.wav", "bom.wav", "up.wav"}));
}

// The warning opens with the focus on "Continue processing": Space, which presses the focused
// button, lets the device go on rather than aborting its therapy.
TEST_F(DownloadWindowTest, TheWarningOpensOnContinueAndSpaceContinues) {
  sim.faults().busy = true;
  QWidget* focusAtOpening = nullptr;
  modals.atWarning = [&](TWForm& warning) {
    requestsAtWarning = sim.requestCount();
    focusAtOpening = warning.focusWidget();
    QTest::keyClick(focusAtOpening != nullptr ? focusAtOpening : &warning, Qt::Key_Space);
    if (warning.isVisible()) warning.AbortButton->click();  // never hang
  };
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  EXPECT_EQ(focusAtOpening, f.wForm()->ContButton);
  EXPECT_EQ(f.wForm()->continueProcessing(), true);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "WForm"}));
  EXPECT_NE(sim.state(), kStateIdle);  // its own process goes on
  EXPECT_EQ(sim.requestCount(), requestsAtWarning);
  // The buttons keep their order: Abort first, then Continue processing.
  EXPECT_LT(f.wForm()->AbortButton->x(), f.wForm()->ContButton->x());
}

// While the list is being loaded (Close disabled) Escape breaks nothing off; once Close is
// enabled again it is the close box, as in the other dialogs.
TEST_F(DownloadWindowTest, EscapeWaitsForTheCloseButton) {
  modals.pressStart = false;
  modals.escapeWhileLoading = true;
  modals.escapeOnceOffered = true;
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  EXPECT_GT(modals.escapesWhileLoading, 0);
  EXPECT_TRUE(modals.shownAfterLoadingEscape);
  EXPECT_EQ(sim.itemCount(), 1);           // the download went on to its end
  EXPECT_FALSE(modals.escapeOnceOffered);  // Start was offered, and Escape closed it then
  EXPECT_TRUE(world.values.download.startPending);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm"}));
  EXPECT_EQ(sim.state(), kStateIdle);
}

// The program stops while the warning waits for its answer: neither Abort nor Continue, nothing
// more is sent, the link is closed and the dialog ends.
TEST_F(DownloadWindowTest, StoppingWhileTheWarningWaitsSendsNothingMore) {
  sim.faults().busy = true;
  modals.quitAtWarning = [this] {
    requestsAtWarning = sim.requestCount();
    device->stop();
  };
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "WForm"}));
  EXPECT_EQ(sim.requestCount(), requestsAtWarning);
  EXPECT_NE(sim.state(), kStateIdle);  // not aborted
  EXPECT_FALSE(world.link().linkOpen());
  EXPECT_TRUE(world.values.download.startPending);
  EXPECT_FALSE(f.dlForm()->isVisible());
  std::lock_guard lock(sounds.m);
  EXPECT_EQ(sounds.played, (std::vector<std::string>{"bom.wav"}));
}

// SIGTERM or SIGHUP while the warning waits: as Exit at that moment would. The question is
// neither answered, nothing more is sent, the dialogs close, then the main window closes and
// writes the settings.
TEST_F(DownloadWindowTest, ClosingAsExitWhileTheWarningWaitsEndsAllAndWritesTheSettings) {
  sim.faults().busy = true;
  modals.quitAtWarning = [this] {
    requestsAtWarning = sim.requestCount();
    closeAsExit(*form, *device, modals);
  };
  TKTForm& f = open();
  fs::remove(dir.path() / kSettingsFileName);
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (f.isVisible() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", "WForm"}));  // no status dialog
  EXPECT_EQ(sim.requestCount(), requestsAtWarning);
  EXPECT_NE(sim.state(), kStateIdle);  // neither aborted
  EXPECT_TRUE(world.values.download.startPending);
  EXPECT_FALSE(world.link().linkOpen());
  EXPECT_TRUE(fs::exists(dir.path() / kSettingsFileName));
}

// No device: the message box of the conversation, and the dialog closes by itself.
TEST_F(DownloadWindowTest, NoDeviceShowsTheMessageAndCloses) {
  sim.faults().noDevice = true;
  TKTForm& f = open();
  f.shell().programDoubleClick(0);
  QTest::mouseClick(f.DlButton, Qt::LeftButton);
  ASSERT_EQ(modals.errors.size(), 1u);
  EXPECT_EQ(modals.errors[0].second, QStringLiteral("Error"));
  EXPECT_TRUE(modals.errors[0].first.startsWith(QStringLiteral("No device found")));
  EXPECT_EQ(modals.dialogs, (std::vector<QString>{"DlForm", ""}));
  EXPECT_TRUE(world.values.download.startPending);
}

}  // namespace
}  // namespace vamo
