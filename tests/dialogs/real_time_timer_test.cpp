// The timer vamo-cli's console loops run the conversations on, on a clock the test moves: the
// sleeps move it, nothing waits.
#include "dialogs/real_time_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "dialogs/status_rig.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::RecordingDownloadView;
using test::RecordingSoundPlayer;
using test::StatusRig;
using Clock = RealTimeTimer::Clock;
using std::chrono::milliseconds;

struct FakeClock {
  Clock::time_point now{};
  std::vector<Clock::time_point> sleeps;
  RealTimeTimer timer() {
    return RealTimeTimer([this] { return now; },
                         [this](Clock::time_point t) {
                           sleeps.push_back(t);
                           now = t;
                         });
  }
  int64_t ms() const {
    return std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count();
  }
};

// A double-click on Start: the second click finds Start disabled and is dropped, and the Poll
// for the acknowledgement still comes 200 ms after StartRun, not 200 ms after the second click.
TEST(RealTimeTimer, ADroppedClickLeavesTheDueStepWhereItWas) {
  FakeClock clock;
  RealTimeTimer timer = clock.timer();
  StatusRig rig;
  rig.list.items[0] = pauseItem(60);
  rig.list.count = 1;
  RecordingDownloadView view;
  RecordingSoundPlayer sounds;
  DownloadConversation download(rig.link, rig.list, rig.builder.library(), rig.texts,
                                rig.values.download, view, sounds);
  download.FormActivate();
  timer.arm();
  for (int n = 0; n < 200 && download.timerEnabled(); ++n) {
    ASSERT_TRUE(timer.sleepToDue(download.timerIntervalMs()));
    timer.tick(download);
  }
  ASSERT_TRUE(download.startEnabled());

  const int64_t pressed = clock.ms();
  timer.call(download, [&] { download.StartButtonClick(); });
  EXPECT_EQ(download.step(), DownloadStep::CheckStart);
  EXPECT_EQ(timer.dueAt(download.timerIntervalMs()), clock.now + milliseconds(200));
  clock.now += milliseconds(150);
  const size_t sent = rig.log.sent.size();
  timer.call(download, [&] { download.StartButtonClick(); });  // dropped
  EXPECT_EQ(rig.log.sent.size(), sent);
  ASSERT_TRUE(timer.sleepToDue(download.timerIntervalMs()));
  EXPECT_EQ(clock.ms() - pressed, 200);
  timer.tick(download);
  EXPECT_EQ(rig.log.sent.back(), RequestKind::Poll);
  EXPECT_TRUE(download.closeRequested());  // acknowledged
}

// A call that changes the timer data arms the timer from the time of the call; the status
// dialog's WRCButton before it is enabled is dropped.
TEST(RealTimeTimer, ACallThatChangesTheTimerArmsItAnew) {
  FakeClock clock;
  RealTimeTimer timer = clock.timer();
  StatusRig rig;
  rig.load({pauseItem(600)});
  ASSERT_TRUE(rig.start());
  rig.open();
  timer.arm();
  ASSERT_FALSE(rig.status->wrcEnabled());
  clock.now += milliseconds(120);
  timer.call(*rig.status, [&] { rig.status->WRCButtonClick(); });  // disabled: dropped
  EXPECT_EQ(timer.dueAt(rig.interval()), Clock::time_point{} + milliseconds(200));

  while (rig.status->lastEvent() != StatusEvent::RunStateShown) {
    ASSERT_TRUE(timer.sleepToDue(rig.interval()));
    rig.nowMs = clock.ms();
    timer.tick(*rig.status);
  }
  ASSERT_EQ(rig.interval(), 700);
  clock.now += milliseconds(300);
  timer.call(*rig.status, [&] { rig.status->WRCButtonClick(); });  // Wait, sent
  EXPECT_EQ(rig.log.sent.back(), RequestKind::WaitRun);
  EXPECT_EQ(rig.interval(), 200);
  EXPECT_EQ(timer.dueAt(rig.interval()), clock.now + milliseconds(200));
}

}  // namespace
}  // namespace vamo
