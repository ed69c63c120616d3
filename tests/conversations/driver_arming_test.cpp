// The driver vamo-cli's console loops run the conversations with, on a clock the test moves:
// the waits move it, nothing waits.
#include <gtest/gtest.h>

#include "conversations/conversation_driver.h"
#include "conversations/download_conversation.h"
#include "conversations/status_rig.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::RecordingDownloadView;
using test::RecordingSoundPlayer;
using test::StatusRig;

// A double-click on Start: the second click finds Start disabled and is dropped, and the Poll
// for the acknowledgement still comes 200 ms after StartRun, not 200 ms after the second click.
TEST(ConversationDriverArming, ADroppedClickLeavesTheDueStepWhereItWas) {
  int64_t now = 0;
  SteppedClock clock(now);
  StatusRig rig;
  rig.list.items[0] = pauseItem(60);
  rig.list.count = 1;
  RecordingDownloadView view;
  RecordingSoundPlayer sounds;
  DownloadConversation download(rig.link, rig.list, rig.builder.library(), rig.texts,
                                rig.values.download, view.sink(sounds));
  ConversationDriver driver(download, clock);
  driver.call([&] { download.FormActivate(); });
  for (int n = 0; n < 200 && download.timerEnabled(); ++n) {
    ASSERT_TRUE(driver.tickWhenDue());
  }
  ASSERT_TRUE(download.startEnabled());

  const int64_t pressed = now;
  driver.call([&] { download.StartButtonClick(); });
  EXPECT_EQ(download.step(), DownloadStep::CheckStart);
  EXPECT_EQ(driver.dueMs(), now + 200);
  now += 150;
  const size_t sent = rig.log.sent.size();
  driver.call([&] { download.StartButtonClick(); });  // dropped
  EXPECT_EQ(rig.log.sent.size(), sent);
  ASSERT_TRUE(driver.tickWhenDue());
  EXPECT_EQ(now - pressed, 200);
  EXPECT_EQ(rig.log.sent.back(), RequestKind::Poll);
  EXPECT_TRUE(download.closeRequested());  // acknowledged
}

// A call that changes the timer data arms the timer from the time of the call; the status
// dialog's WRCButton before it is enabled is dropped.
TEST(ConversationDriverArming, ACallThatChangesTheTimerArmsItAnew) {
  StatusRig rig;
  rig.load({pauseItem(600)});
  ASSERT_TRUE(rig.start());
  SteppedClock clock(rig.nowMs);
  const int64_t opened = rig.nowMs;
  rig.status = std::make_unique<StatusConversation>(rig.link, rig.list, rig.texts, rig.values,
                                                    rig.view.sink(rig.sounds));
  ConversationDriver driver(*rig.status, clock);
  driver.call([&] { rig.status->FormActivate(); });
  ASSERT_FALSE(rig.status->wrcEnabled());
  rig.nowMs += 120;
  driver.call([&] { rig.status->WRCButtonClick(); });  // disabled: dropped
  EXPECT_EQ(driver.dueMs(), opened + 200);

  while (rig.status->lastEvent() != StatusEvent::RunStateShown) {
    ASSERT_TRUE(driver.tickWhenDue());
  }
  ASSERT_EQ(rig.interval(), 700);
  rig.nowMs += 300;
  driver.call([&] { rig.status->WRCButtonClick(); });  // Wait, sent
  EXPECT_EQ(rig.log.sent.back(), RequestKind::WaitRun);
  EXPECT_EQ(rig.interval(), 200);
  EXPECT_EQ(driver.dueMs(), rig.nowMs + 200);
}

}  // namespace
}  // namespace vamo
