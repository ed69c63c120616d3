/*
 * Runs ConversationDriver against a scripted conversation and a clock that lives in a plain
 * variable, so tick times can be checked to the millisecond. Steps supplies the timer data and
 * records when each tick came; the driver arms its timer after a tick and after a call that left
 * this data changed. The run tests hand in an opening action, a host function asked between ticks
 * and, where needed, a stop check. The last test covers the clock that really waits.
 */
#include "conversations/conversation_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vamo {
namespace {

// A conversation whose timer the test sets; every tick is written down with its time.
struct Steps : Conversation {
  // Must be set before the first tick, which reads the time through it.
  SteppedClock* clock = nullptr;
  std::vector<int64_t> tickedAt;
  bool enabled = true;
  int interval = 200;
  int step = 0;
  bool closing = false;
  // tick compares this with the number of ticks so far, so -1 never matches and the conversation
  // stays open.
  int closeAfterTicks = -1;

  void tick() override {
    tickedAt.push_back(clock->nowMs());
    if (static_cast<int>(tickedAt.size()) == closeAfterTicks) closing = true;
  }
  bool timerEnabled() const override { return enabled && !closing; }
  int timerIntervalMs() const override { return interval; }
  int timerStep() const override { return step; }
  Question question() const override { return Question::None; }
  void answer(Question, bool) override {}
  bool closeRequested() const override { return closing; }
  void FormClose() override { closing = true; }
  bool closed() const override { return false; }
};

TEST(ConversationDriver, ArmsAfterATickAndAfterACallThatChangedTheTimerDataOnly) {
  int64_t now = 0;
  SteppedClock clock(now);
  Steps c;
  c.clock = &clock;
  ConversationDriver driver(c, clock);
  // The first tick falls one interval after time 0, and the timer is then armed again for 200 +
  // 200 = 400.
  ASSERT_TRUE(driver.tickWhenDue());  // at 200
  now += 50;
  driver.call([] {});  // a dropped click: due stays at 400
  EXPECT_EQ(driver.dueMs(), 400);
  driver.call([&] {  // changed and changed back: the same
    c.interval = 100;
    c.interval = 200;
  });
  EXPECT_EQ(driver.dueMs(), 400);
  driver.call([&] { c.interval = 700; });  // changed: 700 from now
  // The clock stands at 200 + 50 = 250 here, and a changed interval counts from the call, not from
  // the last tick.
  EXPECT_EQ(driver.dueMs(), 250 + 700);
  ASSERT_TRUE(driver.tickWhenDue());
  EXPECT_EQ(c.tickedAt, (std::vector<int64_t>{200, 950}));
  EXPECT_EQ(driver.ticks(), 2);
}

TEST(ConversationDriver, RunEndsAsTheConversationOrTheHostSays) {
  struct Ending {
    const char* name;
    int closeAfterTicks;
    int endAfterCalls;  // the host ends the run after this many calls; -1 never
    bool disable;       // the timer goes off after the second tick
    bool stop;
    DriverEnd end;
    int ticks;
  };
  const Ending endings[] = {
      {"closing", 3, -1, false, false, DriverEnd::Closing, 3},
      {"ended by the host", -1, 2, false, false, DriverEnd::Ended, 1},
      {"nothing more can happen", -1, -1, true, false, DriverEnd::Idle, 2},
      {"stopped", -1, -1, false, true, DriverEnd::Stopped, 0},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    int64_t now = 0;
    SteppedClock clock(now);
    Steps c;
    c.clock = &clock;
    c.closeAfterTicks = e.closeAfterTicks;
    ConversationDriver driver(c, clock);
    int calls = 0;
    std::vector<std::string> delivered;
    const DriverEnd end = driver.run([&] { delivered.push_back("open"); },
                                     [&]() -> DriverNext {
                                       ++calls;
                                       if (e.disable && c.tickedAt.size() == 2) c.enabled = false;
                                       // The host is first asked before any tick, so its second
                                       // call comes after tick one and the row expects one tick.
                                       if (calls == e.endAfterCalls) return DriverNext::finish();
                                       return {};
                                     },
                                     [&] { return e.stop; });
    EXPECT_EQ(end, e.end);
    EXPECT_EQ(driver.ticks(), e.ticks);
    // Even the stopped run, which makes no tick, has delivered its opening.
    EXPECT_EQ(delivered, (std::vector<std::string>{"open"}));
  }
}

TEST(ConversationDriver, InputsAreDeliveredInOrderBeforeTheNextTick) {
  int64_t now = 0;
  SteppedClock clock(now);
  Steps c;
  c.clock = &clock;
  c.closeAfterTicks = 2;
  ConversationDriver driver(c, clock);
  std::vector<std::string> order;
  int turn = 0;
  driver.run([&] { order.push_back("open"); },
             [&]() -> DriverNext {
               ++turn;
               if (turn == 1) return DriverNext::deliver([&] { order.push_back("click"); });
               if (turn == 2) return DriverNext::deliver([&] { order.push_back("answer"); });
               order.push_back("after tick " + std::to_string(c.tickedAt.size()));
               return {};
             });
  // Both inputs come before tick one, and the host is asked once more after tick two although that
  // tick asked to close.
  EXPECT_EQ(order, (std::vector<std::string>{"open", "click", "answer", "after tick 0",
                                             "after tick 1", "after tick 2"}));
}

TEST(ConversationDriver, RealTimeClockWaitsAndStopsWhenTold) {
  RealTimeClock clock(1);
  const int64_t start = clock.nowMs();
  EXPECT_TRUE(clock.waitUntil(start, {}));  // already due: no wait
  // The stop check is true from the start, so the wait for a minute ahead gives up early and
  // returns false.
  EXPECT_FALSE(clock.waitUntil(start + 60000, [] { return true; }));
  EXPECT_LT(clock.nowMs() - start, 60000);
}

}  // namespace
}  // namespace vamo
