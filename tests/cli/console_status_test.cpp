// vamo-cli's status loop without a process: when it gives up on a device that gives no valid
// base state, on a clock the test steps.
#include "cli/console_status.h"

#include <gtest/gtest.h>

#include "conversations/status_rig.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::StatusRig;

// Ticks the dialog, at the rig's clock, until the deadline says so or maxMs have passed; the
// time it said so, or -1.
int64_t tickUntilExpired(StatusRig& rig, cli::BaseStateDeadline& deadline, int64_t maxMs) {
  const int64_t end = rig.nowMs + maxMs;
  while (rig.nowMs < end && rig.status->timerEnabled()) {
    rig.tick();
    if (deadline.expired(*rig.status, rig.nowMs)) return rig.nowMs;
  }
  return -1;
}

// A wrong first byte leaves the dialog's display as it is, so no notice ends the command: the
// time does.
TEST(BaseStateDeadline, TenSecondsOfAskingWithoutAValidBaseState) {
  StatusRig rig;
  rig.device.faults().wrongHeader = true;
  cli::BaseStateDeadline deadline;
  rig.open();
  const int64_t opened = rig.nowMs;
  EXPECT_FALSE(deadline.expired(*rig.status, rig.nowMs));
  const int64_t at = tickUntilExpired(rig, deadline, 30000);
  ASSERT_GE(at, 0);
  EXPECT_GE(at - opened, cli::kBaseStateGiveUpMs);
  EXPECT_LT(at - opened, cli::kBaseStateGiveUpMs + 1200);  // within one retry of the limit
  EXPECT_TRUE(rig.status->askingBaseState());              // the dialog would go on asking
}

// A valid base state starts the time anew, and the run-state cycle does not count: a run
// watched for longer than the limit does not end the command, nor does the base state asked
// for again after it.
TEST(BaseStateDeadline, AValidBaseStateOrARunStartsItAnew) {
  StatusRig rig;
  rig.load({pauseItem(600)});
  ASSERT_TRUE(rig.start());
  cli::BaseStateDeadline deadline;
  rig.open();
  EXPECT_FALSE(deadline.expired(*rig.status, rig.nowMs));
  EXPECT_EQ(tickUntilExpired(rig, deadline, 3 * cli::kBaseStateGiveUpMs), -1);
  EXPECT_GT(rig.status->runStatesShown(), 10);

  // The device stops answering: the cycle falls back to the base state, whose time starts
  // then, and from then on the device answers garbage only.
  rig.device.faults().noReply = true;
  rig.runUntil([&] {
    EXPECT_FALSE(deadline.expired(*rig.status, rig.nowMs));
    return rig.status->askingBaseState();
  });
  ASSERT_EQ(rig.status->lastEvent(), StatusEvent::ContactLost);
  rig.device.faults().noReply = false;
  rig.device.faults().wrongHeader = true;
  const int64_t fellBack = rig.nowMs;
  const int64_t at = tickUntilExpired(rig, deadline, 30000);
  ASSERT_GE(at, 0);
  EXPECT_GE(at - fellBack, cli::kBaseStateGiveUpMs);
  EXPECT_LT(at - fellBack, cli::kBaseStateGiveUpMs + 1200);
}

}  // namespace
}  // namespace vamo
