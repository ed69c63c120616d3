/*
 * Sleeps until an interval counted from the last arm() is over, in slices so that stop can end the
 * wait early.
 */
#include "conversations/real_time_timer.h"

#include <algorithm>
#include <thread>

namespace vamo {

bool RealTimeTimer::sleepToDue(int intervalMs, const std::function<bool()>& stop,
                               int sliceMs) const {
  const Clock::time_point due = armed_ + std::chrono::milliseconds(intervalMs);
  for (Clock::time_point now = Clock::now(); now < due; now = Clock::now()) {
    if (stop && stop()) {
      return false;
    }
    std::this_thread::sleep_until(std::min(due, now + std::chrono::milliseconds(sliceMs)));
  }
  // A due time already past skips the loop, so stop is asked here.
  return !(stop && stop());
}

}  // namespace vamo
