// The largest download the image holds (20 program items, 1024 index entries, 256 therapy
// records, steps from the stress data) through the download conversation against the simulated
// device with no latency, in real time as vamo-cli runs it: how much longer the whole takes than
// its ticks' intervals add up to. The target is at most 1.03.
//
//   vamo-download-bench [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conversations/download_conversation.h"
#include "conversations/real_time_timer.h"
#include "device/device_link.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"
#include "format/program_library.h"
#include "largest_download.h"

namespace vamo {
namespace {

class NoView final : public DownloadView {
 public:
  void clearList() override {}
  void addListLine(int, const std::u16string&) override {}
  void setProgressMaximum(int) override {}
  void setProgressPosition(int) override {}
  void setStartEnabled(bool) override {}
  void setCloseEnabled(bool) override {}
  void closeDialog() override {}
  void showMessage(int n, const std::u16string&, const std::u16string&) override { failed = n; }
  void showVersionDialog(const DeviceVersion&, const DeviceVersion&) override { failed = -1; }
  WarningAnswer askWarning() override { return WarningAnswer::ContinueProcessing; }
  int failed = 0;
};

struct Run {
  int ticks = 0;
  double wallMs = 0;
  bool started = false;
  int indexCount = 0;
  int therapyCount = 0;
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
  NoView view;
  SilentSoundPlayer sound;
  DownloadConversation conversation(link, list, library, texts, values, view, sound);

  Run run;
  RealTimeTimer timer;
  const auto begin = std::chrono::steady_clock::now();
  conversation.FormActivate();
  timer.arm();
  bool pressed = false;
  while (!conversation.closeRequested()) {
    if (conversation.timerEnabled()) {
      timer.sleepToDue(conversation.timerIntervalMs());
      conversation.tick();
      timer.arm();
      ++run.ticks;
    } else if (conversation.startEnabled() && !pressed) {
      pressed = true;
      conversation.StartButtonClick();
      timer.arm();
    } else {
      break;
    }
  }
  conversation.FormClose();
  run.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  run.started = !values.startPending && view.failed == 0;
  run.indexCount = conversation.image().indexCount();
  run.therapyCount = conversation.image().therapyCount();
  return run;
}

}  // namespace
}  // namespace vamo

int main(int argc, char** argv) {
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
    std::printf(
        "run %d: %d items, %d index entries, %d therapy records; %d ticks, %.1f ms "
        "wall, ratio %.5f\n",
        r + 1, vamo::kItems, run.indexCount, run.therapyCount, run.ticks, run.wallMs, ratio);
  }
  std::printf("wall / (ticks x 200 ms): %.5f (target <= 1.03)\n", worst);
  return worst <= 1.03 ? 0 : 1;
}
