#pragma once
// A conversation's timer run in real time on the calling thread (vamo-cli, the benchmark): it is
// armed after every call into the conversation, as the windows' single-shot timer is, and the
// caller sleeps until the interval has passed since then.
#include <chrono>
#include <functional>

namespace vamo {

class RealTimeTimer {
 public:
  using Clock = std::chrono::steady_clock;

  void arm() { armed_ = Clock::now(); }
  // Sleeps until intervalMs after arm(), looking at stop every sliceMs so that an interrupt
  // does not wait out a long interval. False when stop said so.
  bool sleepToDue(int intervalMs, const std::function<bool()>& stop = {}, int sliceMs = 20) const;

 private:
  Clock::time_point armed_ = Clock::now();
};

}  // namespace vamo
