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
  int timerStep() const override { return inner_.timerStep(); }
  Question question() const override { return inner_.question(); }
  void answer(Question asked, bool continueProcessing) override {
    inner_.answer(asked, continueProcessing);
  }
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
  DeviceThread thread;
  DeviceWorker& worker = thread.worker();
  CountingConversation* opened = nullptr;  // what the worker knows the conversation as
  int failed = 0;
  // Start is pressed as a window would press it: a click posted to the thread's queue when the
  // update that enables the button comes.
  DownloadConversation download(link, list, library, texts, values, [&](const Update& u) {
    if (u.kind == UpdateKind::StartEnabled && u.value != 0) {
      thread.post([&worker, &opened, &download] {
        worker.call(*opened, [&download] { download.StartButtonClick(); });
      });
    } else if (u.kind == UpdateKind::AskMessage || u.kind == UpdateKind::AskVersion) {
      failed = u.kind == UpdateKind::AskMessage ? u.number : -1;
      thread.post([&worker, &opened] { worker.requestClose(*opened); });
    }
  });
  CountingConversation counting(download);
  opened = &counting;
  std::atomic<bool> closed{false};
  const auto begin = std::chrono::steady_clock::now();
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
  run.started = !values.startPending && failed == 0;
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
