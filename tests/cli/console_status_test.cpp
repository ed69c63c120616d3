// The console's status dialog and download lines in process, against the simulated device on a
// clock the test steps.
#include "cli/console_status.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/download_conversation.h"
#include "dialogs/status_rig.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::StatusRig;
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
  SilentSoundPlayer sounds;
  StatusConversation status(rig.link, rig.list, rig.texts, rig.values, view, sounds);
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
    view.addListLine(kListLoaded, u"The device holds the control list.");
    view.addListLine(kListStartOffered, u"Press Start to begin.");
    EXPECT_EQ(out.text(), asked ? "The device holds the control list.\nPress Start to begin.\n"
                                : "The device holds the control list.\n");
  }
}

}  // namespace
}  // namespace vamo
