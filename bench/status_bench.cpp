// The status dialog's run-state cycle (QueryRunState, 200 ms, Poll and reply, 700 ms) against the
// simulated device with no latency, on real timers as vamo-cli runs it: the mean period between
// two run-state replies over the cycles, divided by the 900 ms the cycle asks for. The target is
// within 2 % of 1.
//
//   vamo-status-bench [CYCLES]     (100 by default: about 90 s)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "conversations/conversation_driver.h"
#include "conversations/status_conversation.h"
#include "device/device_link.h"
#include "device/download_image.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"

namespace vamo {
namespace {

using Clock = std::chrono::steady_clock;

// A running device: one pause long enough for every cycle measured.
bool startLongRun(DeviceLink& link, int seconds) {
  ControlList list;
  list.items[0] = ControlItem{kKindPause, 0, 0, 0, seconds};
  list.count = 1;
  DownloadImage image;
  if (image.buildImage(list, ProgramLibrary{}, 0) != ImageRefusal::None) {
    return false;
  }
  for (const Request& r : image.loadRequests(kDownloadModeProgram)) {
    link.send(r);
  }
  DeviceReport reply{};
  return link.send(buildStartRun(0)) && link.send(buildPoll()) && link.receive(reply) &&
         isStartAcknowledgement(reply);
}

}  // namespace
}  // namespace vamo

int main(int argc, char** argv) {
  using namespace vamo;
  const int cycles = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100;
  SimulatedDevice device(SimulatedDeviceConfig{}, steadyDeviceClock());
  SimulatedBackend backend(device);
  DeviceLink link(backend, kDefaultProductId);
  if (!startLongRun(link, cycles + 600)) {
    std::fprintf(stderr, "the device did not start\n");
    return 1;
  }
  link.close();

  ControlList list;
  LanguageTexts texts;
  ProcessValues values;
  StatusConversation status(link, list, texts, values, [](const Update&) {});
  RealTimeClock clock;
  ConversationDriver driver(status, clock);
  std::vector<Clock::time_point> replies;
  bool left = false;
  driver.run([&] { status.FormActivate(); },
             [&]() -> DriverNext {
               if (status.lastEvent() == StatusEvent::RunStateShown) {
                 replies.push_back(Clock::now());
               } else if (!replies.empty() && status.lastEvent() != StatusEvent::None) {
                 left = true;
               }
               const bool done = left || status.question() != Question::None ||
                                 static_cast<int>(replies.size()) > cycles;
               return done ? DriverNext::finish() : DriverNext{};
             });
  status.FormClose();
  if (left) {
    std::fprintf(stderr, "the cycle left the run-state steps\n");
    return 1;
  }
  if (static_cast<int>(replies.size()) <= cycles) {
    std::fprintf(stderr, "the run ended before %d cycles\n", cycles);
    return 1;
  }

  std::vector<double> periods;
  for (size_t i = 1; i < replies.size(); ++i) {
    periods.push_back(
        std::chrono::duration<double, std::milli>(replies[i] - replies[i - 1]).count());
  }
  double sum = 0;
  for (double p : periods) sum += p;
  const double mean = sum / static_cast<double>(periods.size());
  const auto [shortest, longest] = std::minmax_element(periods.begin(), periods.end());
  const double ratio = mean / 900.0;
  std::printf("%zu cycles: mean period %.3f ms (shortest %.3f, longest %.3f)\n", periods.size(),
              mean, *shortest, *longest);
  std::printf("mean period / 900 ms: %.5f (target within 2 %% of 1)\n", ratio);
  return std::fabs(ratio - 1.0) <= 0.02 ? 0 : 1;
}
