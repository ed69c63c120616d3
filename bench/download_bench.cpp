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

#include "conversations/conversation_driver.h"
#include "conversations/download_conversation.h"
#include "device/device_link.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"
#include "format/program_library.h"
#include "largest_download.h"

namespace vamo {
namespace {

struct Run {
  int ticks = 0;
  double wallMs = 0;
  bool started = false;
  int indexCount = 0;
  int therapyCount = 0;
};

// Everything is built afresh for each run, so no device or conversation state carries over; only
// the library is shared.
Run runOnce(const ProgramLibrary& library) {
  SimulatedDevice device(SimulatedDeviceConfig{}, steadyDeviceClock());
  SimulatedBackend backend(device);
  DeviceLink link(backend, kDefaultProductId);
  ControlList list;
  for (int p = 1; p <= kItems; ++p) {
    // Program numbers run from 1 to 20 while the slots run from 0 to 19; list.count is both the
    // next slot and the final length.
    list.items[static_cast<size_t>(list.count++)] = ControlItem{kKindProgram, p, 0, 0, 0};
  }
  LanguageTexts texts;
  DownloadValues values;
  int failed = 0;
  // The callback only notes that something was asked: the message number, or -1 for a version
  // question. Ending the run is left to the driver's step function below.
  DownloadConversation conversation(link, list, library, texts, values, [&failed](const Update& u) {
    if (u.kind == UpdateKind::AskMessage) failed = u.number;
    if (u.kind == UpdateKind::AskVersion) failed = -1;
  });

  Run run;
  RealTimeClock clock;
  ConversationDriver driver(conversation, clock);
  const auto begin = std::chrono::steady_clock::now();
  // Keeps Start to a single click, even if the button is still enabled with the timer off at a
  // later step.
  bool pressed = false;
  driver.run([&] { conversation.FormActivate(); },
             [&]() -> DriverNext {
               // Nobody is here to answer, so a question ends the run, and failed then tells main
               // about it.
               if (conversation.question() != Question::None) return DriverNext::finish();
               if (!conversation.timerEnabled() && conversation.startEnabled() && !pressed) {
                 pressed = true;
                 return DriverNext::deliver([&] { conversation.StartButtonClick(); });
               }
               return {};
             });
  run.ticks = driver.ticks();
  // Closing comes before the clock is read, so its cost counts in wallMs though it adds no tick.
  conversation.FormClose();
  run.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  run.started = !values.startPending && failed == 0;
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
    // With 100 ticks the intervals add up to 20000 ms, so 20400 ms of wall time gives 1.02 and
    // passes, while 20800 ms gives 1.04 and misses the target.
    const double ratio = run.wallMs / (run.ticks * 200.0);
    // The slowest run decides the exit code, so one bad run among many fails the benchmark.
    worst = std::max(worst, ratio);
    std::printf(
        "run %d: %d items, %d index entries, %d therapy records; %d ticks, %.1f ms "
        "wall, ratio %.5f\n",
        r + 1, vamo::kItems, run.indexCount, run.therapyCount, run.ticks, run.wallMs, ratio);
  }
  std::printf("wall / (ticks x 200 ms): %.5f (target <= 1.03)\n", worst);
  return worst <= 1.03 ? 0 : 1;
}
