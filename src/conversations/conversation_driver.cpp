/*
 * Runs a conversation's single-shot timer on the calling thread, with a clock that either sleeps
 * or jumps. Outside calls go through call and timer steps through tickWhenDue. Both work on
 * dueMs_, an absolute time on that clock, to which the next wait runs. In run, the host's input
 * comes before the end checks, and those before the next tick.
 */
#include "conversations/conversation_driver.h"

#include <algorithm>
#include <thread>

namespace vamo {

// At least 1 ms: with a slice of 0 each sleep would end at once and the wait would spin.
RealTimeClock::RealTimeClock(int sliceMs) : sliceMs_(std::max(sliceMs, 1)) {}

int64_t RealTimeClock::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
}

bool RealTimeClock::waitUntil(int64_t dueMs, const std::function<bool()>& stop) {
  const Clock::time_point due = start_ + std::chrono::milliseconds(dueMs);
  for (Clock::time_point now = Clock::now(); now < due; now = Clock::now()) {
    if (stop && stop()) {
      return false;
    }
    std::this_thread::sleep_until(std::min(due, now + std::chrono::milliseconds(sliceMs_)));
  }
  return !(stop && stop());
}

bool SteppedClock::waitUntil(int64_t dueMs, const std::function<bool()>& stop) {
  // A due time already past leaves the clock where it is, so it never runs backwards.
  now_ = std::max(now_, dueMs);
  return !(stop && stop());
}

ConversationDriver::ConversationDriver(Conversation& conversation, DriverClock& clock)
    : conversation_(conversation), clock_(clock) {
  arm();
}

void ConversationDriver::arm() {
  dueMs_ = clock_.nowMs() + std::max(conversation_.timerIntervalMs(), 0);
}

void ConversationDriver::call(const std::function<void()>& fn) {
  const ConversationTimerData before = timerDataOf(conversation_);
  fn();
  if (timerDataOf(conversation_) != before) {
    arm();
  }
}

bool ConversationDriver::tickWhenDue(const std::function<bool()>& stop) {
  if (!conversation_.timerEnabled() || !clock_.waitUntil(dueMs_, stop)) {
    return false;
  }
  conversation_.tick();
  ++ticks_;
  // Counted from the end of the tick: one that ends at 230 ms with an interval of 200 makes the
  // next due at 430.
  arm();
  return true;
}

DriverEnd ConversationDriver::run(const std::function<void()>& opening,
                                  const std::function<DriverNext()>& after,
                                  const std::function<bool()>& stop) {
  call(opening);
  for (;;) {
    DriverNext next = after ? after() : DriverNext{};
    if (next.end) {
      return DriverEnd::Ended;
    }
    // Before the checks below, because a waiting question has the timer off and its answer would
    // otherwise be lost to Idle.
    if (next.input) {
      call(next.input);
      continue;
    }
    if (conversation_.closeRequested() || conversation_.closed()) {
      return DriverEnd::Closing;
    }
    if (stop && stop()) {
      return DriverEnd::Stopped;
    }
    if (!conversation_.timerEnabled()) {
      return DriverEnd::Idle;
    }
    if (!tickWhenDue(stop)) {
      return DriverEnd::Stopped;
    }
  }
}

}  // namespace vamo
