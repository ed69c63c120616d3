// vamo-cli's status loop and download lines in process, against the simulated device on a
// clock the test steps: when it gives up on a device that gives no valid base state, and what
// it prints.
#include "cli/console_status.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "conversations/download_conversation.h"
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

using test::waitItem;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Standard output into a string for as long as it lives.
class CapturedOutput {
 public:
  CapturedOutput() : old_(std::cout.rdbuf(captured_.rdbuf())) {}
  ~CapturedOutput() { std::cout.rdbuf(old_); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  std::string text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* old_;
};

// A device that waits for the operator shows the same reading at every poll: it is printed
// once. Once the run goes on, each poll shows a new time and is printed.
TEST(ConsoleStatus, AReadingIsPrintedOnlyWhenWhatItShowsChanged) {
  StatusRig rig;
  rig.load({waitItem(), pauseItem(30)});
  ASSERT_TRUE(rig.start());
  cli::ConsoleStatusView view(rig.link, rig.list, rig.builder.library(), rig.texts, rig.values,
                              cli::DownloadDialogOptions{}, false);
  StatusConversation status(rig.link, rig.list, rig.texts, rig.values,
                            [&view](const Update& u) { view.show(u); });
  const auto step = [&](int ticks) {
    for (int n = 0; n < ticks && status.timerEnabled(); ++n) {
      const ButtonMode before = rig.values.monitor.buttonMode;
      rig.nowMs += status.timerIntervalMs();
      status.tick();
      view.print(status, before);
    }
  };
  std::string waiting, running;
  {
    CapturedOutput out;
    const ButtonMode before = rig.values.monitor.buttonMode;
    status.FormActivate();
    view.print(status, before);
    step(60);  // some twenty cycles of the run-state poll
    waiting = out.text();
  }
  EXPECT_GE(status.runStatesShown(), 15);
  std::vector<std::string> readings;
  for (const std::string& line : linesOf(waiting)) {
    if (line.starts_with("L16  item 1")) readings.push_back(line);
  }
  EXPECT_EQ(readings.size(), 1u) << waiting;
  EXPECT_NE(waiting.find("the device waits for the operator (D44)\n"), std::string::npos)
      << waiting;

  rig.hand.send(buildContinueRun());
  {
    CapturedOutput out;
    step(12);  // four cycles, some four seconds of the pause
    running = out.text();
  }
  const std::vector<std::string> lines = linesOf(running);
  EXPECT_GE(lines.size(), 3u) << running;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_NE(lines[i], lines[i - 1]) << running;
  }
  status.FormClose();
}

// "Press Start to begin." only where Start is asked for on the terminal.
TEST(ConsoleDownload, TheStartPromptOnlyWhereStartIsAsked) {
  for (const bool asked : {true, false}) {
    SCOPED_TRACE(asked);
    cli::ConsoleDownloadView view("vamo-cli download", false, cli::RunningChoice::Continue, false,
                                  true, asked);
    CapturedOutput out;
    view.show(Update::line(kListLoaded, u"The device holds the control list."));
    view.show(Update::line(kListStartOffered, u"Press Start to begin."));
    EXPECT_EQ(out.text(), asked ? "The device holds the control list.\nPress Start to begin.\n"
                                : "The device holds the control list.\n");
  }
}

}  // namespace
}  // namespace vamo
