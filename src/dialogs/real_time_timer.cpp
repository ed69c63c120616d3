/*
 * Keeps a conversation's steps on time by comparing now_() with armed_, the moment of the last
 * arming. call and tick move armed_, and sleepToDue waits in slices until the interval after it
 * has passed.
 */
#include "dialogs/real_time_timer.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace vamo {

RealTimeTimer::RealTimeTimer()
    : RealTimeTimer([] { return Clock::now(); },
                    [](Clock::time_point t) { std::this_thread::sleep_until(t); }) {}

// Relies on now_ being declared before made_ and armed_: members are initialised in that order,
// and made_ calls now_.
RealTimeTimer::RealTimeTimer(Now now, SleepUntil sleepUntil)
    : now_(std::move(now)), sleepUntil_(std::move(sleepUntil)), made_(now_()), armed_(made_) {}

void RealTimeTimer::call(const Conversation& conversation, const std::function<void()>& fn) {
  const ConversationTimerData before = timerDataOf(conversation);
  fn();
  if (timerDataOf(conversation) != before) {
    arm();
  }
}

void RealTimeTimer::tick(Conversation& conversation) {
  conversation.tick();
  arm();
}

bool RealTimeTimer::sleepToDue(int intervalMs, const std::function<bool()>& stop,
                               int sliceMs) const {
  const Clock::time_point due = dueAt(intervalMs);
  // With 50 ms to go and 20 ms slices it sleeps until 20, 40 and 50, asking stop before each.
  for (Clock::time_point now = now_(); now < due; now = now_()) {
    if (stop && stop()) {
      return false;
    }
    sleepUntil_(std::min(due, now + std::chrono::milliseconds(sliceMs)));
  }
  return !(stop && stop());
}

int64_t RealTimeTimer::elapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_() - made_).count();
}

}  // namespace vamo
