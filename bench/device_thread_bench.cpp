// The largest download (20 program items, 1024 index entries, 256 therapy records) through the
// windows' device thread in real time, against the simulated device with no latency: how much
// longer the whole takes than its ticks' intervals add up to, with the single-shot timers armed
// after every call and Start clicked while a step is still running. The target is at most 1.03.
//
//   vamo-device-thread-bench [RUNS]
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "conversations/download_conversation.h"
#include "device/device_link.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"
#include "format/program_library.h"
#include "gui/device_thread.h"
#include "largest_download.h"

namespace vamo {
namespace {

// Counts the ticks and presses Start from inside the step that offers it: the worker holds the
// click back until that step has returned.
class ClickingView final : public DownloadView {
 public:
  DeviceWorker* worker = nullptr;
  Conversation* opened = nullptr;  // what the worker knows the conversation as
  DownloadConversation* conversation = nullptr;
  int failed = 0;

  void clearList() override {}
  void addListLine(int, const std::u16string&) override {}
  void setProgressMaximum(int) override {}
  void setProgressPosition(int) override {}
  void setStartEnabled(bool enabled) override {
    if (enabled) {
      DownloadConversation* c = conversation;
      worker->call(*opened, [c] { c->StartButtonClick(); });
    }
  }
  void setCloseEnabled(bool) override {}
  void closeDialog() override {}
  void showMessage(int n, const std::u16string&, const std::u16string&) override { failed = n; }
  void showVersionDialog(const DeviceVersion&, const DeviceVersion&) override { failed = -1; }
  WarningAnswer askWarning() override { return WarningAnswer::ContinueProcessing; }
};

// The conversation with a tick counter in front of it.
class CountingConversation final : public Conversation {
 public:
  explicit CountingConversation(DownloadConversation& inner) : inner_(inner) {}
  void tick() override {
    ++ticks;
    inner_.tick();
  }
  bool timerEnabled() const override { return inner_.timerEnabled(); }
  int timerIntervalMs() const override { return inner_.timerIntervalMs(); }
  bool closeRequested() const override { return inner_.closeRequested(); }
  void FormClose() override { inner_.FormClose(); }
  bool closed() const override { return inner_.closed(); }
  std::atomic<int> ticks{0};

 private:
  DownloadConversation& inner_;
};

struct Run {
  int ticks = 0;
  double wallMs = 0;
  bool started = false;
};

Run runOnce(const ProgramLibrary& library) {
  SimulatedDevice device(SimulatedDeviceConfig{}, steadyDeviceClock());
  SimulatedBackend backend(device);
  DeviceLink link(backend, kDefaultProductId);
  ControlList list;
  for (int p = 1; p <= kItems; ++p) {
    list.items[static_cast<size_t>(list.count++)] = ControlItem{kKindProgram, p, 0, 0, 0};
  }
  LanguageTexts texts;
  DownloadValues values;
  ClickingView view;
  SilentSoundPlayer sound;
  DownloadConversation download(link, list, library, texts, values, view, sound);
  CountingConversation counting(download);

  DeviceThread thread;
  view.worker = &thread.worker();
  view.conversation = &download;
  view.opened = &counting;
  std::atomic<bool> closed{false};
  const auto begin = std::chrono::steady_clock::now();
  DeviceWorker& worker = thread.worker();
  thread.post([&] {
    worker.open(counting, [&closed] { closed = true; });
    worker.call(counting, [&download] { download.FormActivate(); });
  });
  while (!closed) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Run run;
  run.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  run.ticks = counting.ticks;
  run.started = !values.startPending && view.failed == 0;
  return run;
}

}  // namespace
}  // namespace vamo

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const vamo::ProgramLibrary library = vamo::largestLibrary();
  double worst = 0;
  for (int r = 0; r < runs; ++r) {
    const vamo::Run run = vamo::runOnce(library);
    if (!run.started) {
      std::fprintf(stderr, "the download did not start\n");
      return 1;
    }
    const double ratio = run.wallMs / (run.ticks * 200.0);
    worst = std::max(worst, ratio);
    std::printf("run %d: %d ticks, %.1f ms wall, ratio %.5f\n", r + 1, run.ticks, run.wallMs,
                ratio);
  }
  std::printf("wall / (ticks x 200 ms) through the device thread: %.5f (target <= 1.03)\n", worst);
  return worst <= 1.03 ? 0 : 1;
}
