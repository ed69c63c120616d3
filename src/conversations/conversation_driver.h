#pragma once
// A conversation run where there is no window (vamo-cli, the benchmarks, the fuzz rigs, the
// tests): arm the timer from the conversation's data, sleep until it is due, tick, and deliver
// the clicks and answers the host hands it, in order. The timer is armed as the windows' single-
// shot timer is: after a tick, and after any other call that changed the timer's data; a call
// that left it as it was (a dropped click) leaves the due time where it was.
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "conversations/conversation.h"

namespace vamo {

// The time a driver runs in.
class DriverClock {
 public:
  virtual ~DriverClock() = default;
  virtual int64_t nowMs() const = 0;
  // Waits until dueMs; false, as soon as it sees it, when stop says so.
  virtual bool waitUntil(int64_t dueMs, const std::function<bool()>& stop) = 0;
};

// Real time on the calling thread; stop is looked at every sliceMs so that an interrupt does
// not wait out a long interval.
class RealTimeClock final : public DriverClock {
 public:
  explicit RealTimeClock(int sliceMs = 20);
  int64_t nowMs() const override;
  bool waitUntil(int64_t dueMs, const std::function<bool()>& stop) override;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
  int sliceMs_;
};

// A clock that moves only by waiting: each wait sets it to the due time at once. A simulated
// device on the same milliseconds sees the intervals the conversation asked for.
class SteppedClock final : public DriverClock {
 public:
  explicit SteppedClock(int64_t& nowMs) : now_(nowMs) {}
  int64_t nowMs() const override { return now_; }
  bool waitUntil(int64_t dueMs, const std::function<bool()>& stop) override;

 private:
  int64_t& now_;
};

// What the host does after each call into the conversation: end the run, or deliver a click or
// an answer now (before any tick), or neither and let the timer go on.
struct DriverNext {
  bool end = false;
  std::function<void()> input;

  static DriverNext finish() { return {true, {}}; }
  static DriverNext deliver(std::function<void()> fn) { return {false, std::move(fn)}; }
};

enum class DriverEnd {
  Closing,  // the conversation asked its dialog to close
  Ended,    // the host ended it
  Stopped,  // stop said so while waiting
  Idle,     // the timer is off and the host had nothing to deliver
};

class ConversationDriver {
 public:
  ConversationDriver(Conversation& conversation, DriverClock& clock);

  // One call from outside the timer (the opening, a click, an answer), then the timer armed
  // anew if the call changed its data (timerDataOf).
  void call(const std::function<void()>& fn);
  // Waits until the armed timer is due, ticks and arms again. False when the timer is off or
  // stop said so while waiting.
  bool tickWhenDue(const std::function<bool()>& stop = {});

  // From the opening to the end: after the opening and after each call, `after` says what
  // comes next (nothing: the next tick); looked at while waiting, `stop` ends the run at once.
  DriverEnd run(const std::function<void()>& opening, const std::function<DriverNext()>& after,
                const std::function<bool()>& stop = {});

  int ticks() const { return ticks_; }
  int64_t dueMs() const { return dueMs_; }

 private:
  void arm();

  Conversation& conversation_;
  DriverClock& clock_;
  int64_t dueMs_ = 0;
  int ticks_ = 0;
};

}  // namespace vamo
