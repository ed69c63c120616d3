// The journal window on a big journal (vamo-journal-generator makes one): how long it takes to
// show the newest entries, how long the window thread is held at most meanwhile, and the largest
// download (as vamo-device-thread-bench runs it) with the window open against the same download
// without it, each event of it written to the journal and read by the open window. The targets:
// open within 200 ms, the window thread never held more than 50 ms, a ratio of at most 1.03.
// The downloads' events are appended to the journal given.
//
//   vamo-journal-window-bench JOURNAL [RUNS]
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/world.h"
#include "conversations/download_conversation.h"
#include "device/device_link.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"
#include "gui/device_thread.h"
#include "gui/journal_desk.h"
#include "gui/journal_window.h"
#include "largest_download.h"

namespace vamo {
namespace {

// The longest gap between two turns of the window thread's event loop, from a timer that asks
// to run every millisecond.
class HoldMeter {
 public:
  HoldMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      worstNs_ = std::max(worstNs_, now - lastNs_);
      lastNs_ = now;
    });
  }
  void start() {
    worstNs_ = 0;
    clock_.start();
    lastNs_ = 0;
    timer_.start();
  }
  double stopMs() {
    timer_.stop();
    const qint64 now = clock_.nsecsElapsed();
    worstNs_ = std::max(worstNs_, now - lastNs_);
    return static_cast<double>(worstNs_) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastNs_ = 0;
  qint64 worstNs_ = 0;
};

double msSince(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
      .count();
}

// One largest download through the device thread, its events to the desk, each update taken on
// the window thread as the download dialog takes them, and Start clicked from there.
double downloadMs(const ProgramLibrary& library, JournalDesk& desk) {
  SimulatedDevice device(SimulatedDeviceConfig{}, steadyDeviceClock());
  SimulatedBackend backend(device);
  DeviceLink link(backend, kDefaultProductId);
  ControlList list;
  for (int p = 1; p <= kItems; ++p) {
    list.items[static_cast<size_t>(list.count++)] = ControlItem{kKindProgram, p, 0, 0, 0};
  }
  LanguageTexts texts;
  DownloadValues values;
  DeviceThread thread;
  DeviceWorker& worker = thread.worker();
  std::atomic<bool> closed{false};
  DownloadConversation* opened = nullptr;
  DownloadConversation download(link, list, library, texts, values, [&](const Update& u) {
    const bool start = u.kind == UpdateKind::StartEnabled && u.value != 0;
    const bool failed = u.kind == UpdateKind::AskMessage || u.kind == UpdateKind::AskVersion;
    QMetaObject::invokeMethod(
        qApp,
        [&thread, &worker, &opened, start, failed] {
          if (start) {
            thread.post([&worker, &opened] {
              worker.call(*opened, [&opened] { opened->StartButtonClick(); });
            });
          } else if (failed) {
            thread.post([&worker, &opened] { worker.requestClose(*opened); });
          }
        },
        Qt::QueuedConnection);
  });
  download.setRunObserver(&desk);
  opened = &download;
  const auto begin = std::chrono::steady_clock::now();
  thread.post([&] {
    worker.open(download, [&closed] { closed = true; });
    worker.call(download, [&download] { download.FormActivate(); });
  });
  while (!closed) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  const double ms = msSince(begin);
  if (values.startPending) {
    std::fprintf(stderr, "the download did not start\n");
    std::exit(1);
  }
  QCoreApplication::processEvents();
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace
}  // namespace vamo

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vamo-journal-window-bench JOURNAL [RUNS]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  const std::filesystem::path file = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::error_code ec;
  std::printf("journal %s: %.1f MB\n", argv[1],
              static_cast<double>(std::filesystem::file_size(file, ec)) / (1024.0 * 1024.0));

  vamo::World world;
  world.journal = vamo::Journal(file);
  QWidget mainWindow;
  mainWindow.show();
  vamo::HoldMeter meter;

  // Opening: from the menu's call to the newest entries shown.
  double worstOpenMs = 0;
  double worstOpenHoldMs = 0;
  for (int r = 0; r < runs; ++r) {
    vamo::JournalDesk desk(world, mainWindow);
    meter.start();
    const auto begin = std::chrono::steady_clock::now();
    vamo::JournalWindow* window = desk.showJournal();
    while (window->reading()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents();  // its first paint
    const double openMs = vamo::msSince(begin);
    const double holdMs = meter.stopMs();
    std::printf("open %d: %d rows in %.1f ms, window thread held at most %.1f ms\n", r + 1,
                window->table()->model()->rowCount(), openMs, holdMs);
    worstOpenMs = std::max(worstOpenMs, openMs);
    worstOpenHoldMs = std::max(worstOpenHoldMs, holdMs);
    window->close();
  }

  // Downloads, alternately without the window and with it open.
  const vamo::ProgramLibrary library = vamo::largestLibrary();
  std::vector<double> without, with;
  double worstDownloadHoldMs = 0;
  for (int r = 0; r < runs; ++r) {
    {
      vamo::JournalDesk desk(world, mainWindow);
      without.push_back(vamo::downloadMs(library, desk));
    }
    vamo::JournalDesk desk(world, mainWindow);
    vamo::JournalWindow* window = desk.showJournal();
    while (window->reading()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    meter.start();
    with.push_back(vamo::downloadMs(library, desk));
    worstDownloadHoldMs = std::max(worstDownloadHoldMs, meter.stopMs());
    std::printf("download %d: %.1f ms without the window, %.1f ms with it (%d rows)\n", r + 1,
                without.back(), with.back(), window->table()->model()->rowCount());
    window->close();
  }
  const double ratio = vamo::median(with) / vamo::median(without);
  std::printf(
      "opening: at most %.1f ms (target <= 200), window thread held at most %.1f ms "
      "(target <= 50)\n",
      worstOpenMs, std::max(worstOpenHoldMs, worstDownloadHoldMs));
  std::printf("download with the window open / without, medians: %.4f (target <= 1.03)\n", ratio);
  return worstOpenMs <= 200 && worstOpenHoldMs <= 50 && worstDownloadHoldMs <= 50 && ratio <= 1.03
             ? 0
             : 1;
}
