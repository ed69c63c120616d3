#pragma once
// A conversation's timer run in real time on the calling thread (vamo-cli, the benchmark): it is
// armed from the conversation's timer data after every call that changed that data, as the
// windows' single-shot timer is, and the caller sleeps until the interval has passed since then.
// A test gives it a clock and a sleep of its own, so that nothing waits.
#include <chrono>
#include <cstdint>
#include <functional>

#include "dialogs/conversation.h"

namespace vamo {

class RealTimeTimer {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;
  using SleepUntil = std::function<void(Clock::time_point)>;

  // The steady clock and a real sleep.
  RealTimeTimer();
  RealTimeTimer(Now now, SleepUntil sleepUntil);

  void arm() { armed_ = now_(); }
  // A call into the conversation other than a tick (its opening, a click, an answer): the timer
  // is armed anew only when the call changed the conversation's timer data, so that a click
  // the conversation dropped leaves the due step as due as it was.
  void call(const Conversation& conversation, const std::function<void()>& fn);
  // A tick: the timer has fired, so it is armed anew whatever the step did.
  void tick(Conversation& conversation);

  // Sleeps until intervalMs after arm(), looking at stop every sliceMs so that an interrupt
  // does not wait out a long interval. False when stop said so.
  bool sleepToDue(int intervalMs, const std::function<bool()>& stop = {}, int sliceMs = 20) const;
  // When the armed timer is due at intervalMs.
  Clock::time_point dueAt(int intervalMs) const {
    return armed_ + std::chrono::milliseconds(intervalMs);
  }
  // Milliseconds since the timer was made, on its clock.
  int64_t elapsedMs() const;

 private:
  Now now_;
  SleepUntil sleepUntil_;
  Clock::time_point made_;
  Clock::time_point armed_;
};

}  // namespace vamo
