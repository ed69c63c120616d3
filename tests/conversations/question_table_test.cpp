// Every question of both conversations, asked and answered as the windows do it: the step stops
// at the question with its timer off, clicks and ticks under it are dropped, and the answer comes
// later as a call of its own, after which the step goes on with its requests, sounds and
// interval; or the dialog is closed (the close box, the application quitting) while the question
// waits, and nothing more is sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversations/conversation_driver.h"
#include "conversations/download_conversation.h"
#include "conversations/status_conversation.h"
#include "conversations/status_rig.h"

// The table of cases leaves the rarely used fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vamo {
namespace {

using test::pauseItem;
using test::programItem;
using test::statusDeviceConfig;
using test::StatusRig;
using test::waitItem;
using K = RequestKind;
using Kinds = std::vector<RequestKind>;

enum class Dialog { Download, Status };
enum class Reply {
  Continue,            // the warning: Continue processing
  Abort,               // the warning: Abort
  AbortNotSent,        // the warning: Abort, with the device gone before AbortProcess
  Dismiss,             // the message box or the version dialog closed
  DownloadStarted,     // the restart's download ends with the start acknowledged
  DownloadNotStarted,  // the restart's download ends without a start
  CloseWhileItWaits,   // the close box while the question waits
};

struct Case {
  const char* name;
  Dialog dialog;
  // Brings the device into the state the question needs.
  std::function<void(StatusRig&)> setup;
  Question asked;
  Reply reply;
  // What the answer call sends, the step and interval it leaves, and the sounds it plays.
  Kinds sent;
  std::string sounds;
  bool closes = false;  // the answer asks the dialog to close at once
  std::optional<DownloadStep> downloadStep;
  std::optional<StatusStep> statusStep;
  int intervalMs = 0;
  Question then = Question::None;  // a further question the rest of the step asks
};

// The dialog under test on the rig's link, with a recorder that lets its questions wait.
struct Subject {
  StatusRig& rig;
  test::RecordingDownloadView downloadView;
  test::RecordingStatusView statusView;
  test::RecordingSoundPlayer downloadSounds;
  std::unique_ptr<DownloadConversation> download;
  StatusConversation* status = nullptr;  // the rig's own, so that its helpers see it
  Conversation* conversation = nullptr;

  Subject(StatusRig& r, Dialog dialog) : rig(r) {
    if (dialog == Dialog::Download) {
      download = std::make_unique<DownloadConversation>(rig.link, rig.list, rig.builder.library(),
                                                        rig.texts, rig.values.download,
                                                        downloadView.sink(downloadSounds));
      conversation = download.get();
    } else {
      rig.status = std::make_unique<StatusConversation>(rig.link, rig.list, rig.texts, rig.values,
                                                        statusView.sink(rig.sounds));
      status = rig.status.get();
      conversation = status;
    }
  }
  size_t updates() const {
    return download ? downloadView.updates.size() : statusView.updates.size();
  }
  std::string sounds() const {
    if (download) return downloadSounds.played;
    std::string out;
    for (const std::string& s : rig.sounds.played) {
      out += (out.empty() ? "" : " ") + s.substr(0, s.find('.'));
    }
    return out;
  }
  // Opens the dialog and runs it on the stepped clock until a question waits (pressing WRCButton
  // when the restart is offered).
  void runToTheQuestion() {
    SteppedClock clock(rig.nowMs);
    ConversationDriver driver(*conversation, clock);
    driver.run(
        [this] {
          if (download) {
            download->FormActivate();
          } else {
            status->FormActivate();
          }
        },
        [this]() -> DriverNext {
          if (conversation->question() != Question::None || ++turns > 10000) {
            return DriverNext::finish();
          }
          if (status && !status->timerEnabled() &&
              status->monitor().buttonMode == ButtonMode::bmRestart && status->wrcEnabled()) {
            return DriverNext::deliver([this] { status->WRCButtonClick(); });
          }
          return {};
        });
  }
  int turns = 0;
  // Every click the dialog has, and a tick.
  void clickEverything() {
    if (download) {
      download->StartButtonClick();
      download->CloseButtonClick();
    } else {
      status->WRCButtonClick();
      status->CloseButtonClick();
    }
    conversation->tick();
  }
};

// An interrupted list with a program item left: the status dialog offers the restart.
void interrupted(StatusRig& rig) {
  rig.load({pauseItem(120), programItem(2), waitItem()});
  ASSERT_TRUE(rig.start());
  rig.seconds(10);
  rig.abortRun();
}

void busy(StatusRig& rig) {
  rig.list.items[0] = programItem(1);
  rig.list.count = 1;
  rig.device.faults().busy = true;
}

void idleWithAList(StatusRig& rig) {
  rig.list.items[0] = programItem(1);
  rig.list.count = 1;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"WarningContinue",
       Dialog::Download,
       busy,
       Question::Warning,
       Reply::Continue,
       {},
       "bom",
       true},
      {"WarningAbort", Dialog::Download, busy, Question::Warning, Reply::Abort,
       Kinds{K::AbortProcess}, "bom down", false, DownloadStep::ReStart, std::nullopt,
       kAbortWaitMs},
      // The device is gone before AbortProcess: failDownload's box, then the close at the
      // interval the timer had.
      {"WarningAbortNotSent",
       Dialog::Download,
       busy,
       Question::Warning,
       Reply::AbortNotSent,
       {},
       "bom down",
       false,
       std::nullopt,
       std::nullopt,
       0,
       Question::Message},
      {"WarningClosedWhileItWaits",
       Dialog::Download,
       busy,
       Question::Warning,
       Reply::CloseWhileItWaits,
       {},
       "bom"},
      {"DownloadVersion",
       Dialog::Download,
       [](StatusRig& rig) {
         idleWithAList(rig);
         rig.device.faults().oldVersion = true;
       },
       Question::Version,
       Reply::Dismiss,
       {},
       "",
       false,
       DownloadStep::Close,
       std::nullopt,
       kDownloadIntervalMs},
      {"DownloadVersionClosedWhileItWaits",
       Dialog::Download,
       [](StatusRig& rig) {
         idleWithAList(rig);
         rig.device.faults().oldVersion = true;
       },
       Question::Version,
       Reply::CloseWhileItWaits,
       {},
       ""},
      // A question asked by the activation: no device at all.
      {"MessageBoxFromTheOpening",
       Dialog::Download,
       [](StatusRig& rig) {
         idleWithAList(rig);
         rig.device.faults().noDevice = true;
       },
       Question::Message,
       Reply::Dismiss,
       {},
       "",
       false,
       DownloadStep::Close,
       std::nullopt,
       kDownloadIntervalMs},
      {"MessageBoxClosedWhileItWaits",
       Dialog::Download,
       [](StatusRig& rig) {
         idleWithAList(rig);
         rig.device.faults().noDevice = true;
       },
       Question::Message,
       Reply::CloseWhileItWaits,
       {},
       ""},
      {"StatusVersion",
       Dialog::Status,
       [](StatusRig& rig) { rig.device.faults().oldVersion = true; },
       Question::Version,
       Reply::Dismiss,
       {},
       "",
       false,
       std::nullopt,
       StatusStep::Close,
       kStatusIntervalMs},
      {"StatusVersionClosedWhileItWaits",
       Dialog::Status,
       [](StatusRig& rig) { rig.device.faults().oldVersion = true; },
       Question::Version,
       Reply::CloseWhileItWaits,
       {},
       ""},
      // Whatever the restart's download came to, the base state is read again at 200 ms.
      {"RestartDownloadStarted",
       Dialog::Status,
       interrupted,
       Question::Download,
       Reply::DownloadStarted,
       {},
       "",
       false,
       std::nullopt,
       StatusStep::GetBaseState,
       kStatusIntervalMs},
      {"RestartDownloadNotStarted",
       Dialog::Status,
       interrupted,
       Question::Download,
       Reply::DownloadNotStarted,
       {},
       "",
       false,
       std::nullopt,
       StatusStep::GetBaseState,
       kStatusIntervalMs},
      {"RestartClosedWhileTheDownloadRuns",
       Dialog::Status,
       interrupted,
       Question::Download,
       Reply::CloseWhileItWaits,
       {},
       ""},
  };
  return all;
}

class QuestionCases : public ::testing::TestWithParam<size_t> {};

TEST_P(QuestionCases, AskedStoppedAnsweredOrClosed) {
  const Case& c = cases()[GetParam()];
  StatusRig rig;
  c.setup(rig);
  Subject s(rig, c.dialog);
  s.runToTheQuestion();

  // The step has stopped at its question, the timer off.
  ASSERT_EQ(s.conversation->question(), c.asked);
  EXPECT_FALSE(s.conversation->timerEnabled());
  EXPECT_FALSE(s.conversation->closeRequested());

  // The dialog under the question is modal: its clicks and ticks do nothing.
  {
    const size_t sent = rig.log.sent.size();
    const size_t updates = s.updates();
    const ConversationTimerData timer = timerDataOf(*s.conversation);
    s.clickEverything();
    EXPECT_EQ(rig.log.sent.size(), sent);
    EXPECT_EQ(s.updates(), updates);
    EXPECT_EQ(timerDataOf(*s.conversation), timer);
    EXPECT_EQ(s.conversation->question(), c.asked);
  }
  // An answer to a question not asked is dropped.
  s.conversation->answer(c.asked == Question::Message ? Question::Version : Question::Message);
  EXPECT_EQ(s.conversation->question(), c.asked);

  const size_t sent = rig.log.sent.size();
  const int requests = rig.device.requestCount();
  const size_t updates = s.updates();
  switch (c.reply) {
    case Reply::Continue:
    case Reply::Abort:
      s.conversation->answer(Question::Warning, c.reply == Reply::Continue);
      break;
    case Reply::AbortNotSent:
      // The device went while the warning waited, and the link with it: it can't be opened.
      rig.device.faults().noDevice = true;
      rig.link.close();
      s.conversation->answer(Question::Warning, false);
      break;
    case Reply::Dismiss:
      s.conversation->answer(c.asked);
      break;
    case Reply::DownloadStarted:
    case Reply::DownloadNotStarted:
      EXPECT_EQ(rig.values.download.startItem, 1);
      EXPECT_TRUE(rig.runDownload(c.reply == Reply::DownloadStarted).empty());
      EXPECT_EQ(rig.values.download.startPending, c.reply == Reply::DownloadNotStarted);
      s.conversation->answer(Question::Download);
      break;
    case Reply::CloseWhileItWaits: {
      s.conversation->FormClose();
      EXPECT_TRUE(s.conversation->closed());
      EXPECT_FALSE(rig.link.linkOpen());
      // The answer that comes after the close, and every click, is dropped.
      const size_t closedAt = rig.log.sent.size();
      s.conversation->answer(c.asked, false);
      s.clickEverything();
      EXPECT_EQ(rig.log.sent.size(), closedAt);
      EXPECT_EQ(rig.log.sent.size(), sent);
      EXPECT_EQ(s.updates(), updates) << "nothing is shown after the close";
      EXPECT_EQ(s.conversation->question(), c.asked) << "the question was never answered";
      EXPECT_EQ(s.sounds(), c.sounds);
      if (s.download) {
        EXPECT_FALSE(rig.values.download.continueProcessing);
      }
      return;
    }
  }
  if (c.reply != Reply::DownloadStarted && c.reply != Reply::DownloadNotStarted) {
    EXPECT_EQ(rig.sentSince(sent), c.sent);
  }
  EXPECT_EQ(s.sounds(), c.sounds);
  EXPECT_EQ(s.conversation->question(), c.then);
  EXPECT_EQ(s.conversation->closeRequested(), c.closes);
  if (c.closes) {
    EXPECT_TRUE(rig.values.download.continueProcessing);
    EXPECT_EQ(s.downloadView.closeCalls, 1);
    EXPECT_EQ(rig.device.requestCount(), requests);
    return;
  }
  if (c.then == Question::Message) {
    // The rest of the step held a further question: failDownload's box for the request that
    // could not be sent, then the close at the interval the timer had.
    EXPECT_EQ(s.downloadView.messages, (std::vector<int>{kMessageNotSent}));
    EXPECT_FALSE(s.conversation->timerEnabled());
    s.conversation->answer(Question::Message);
    EXPECT_EQ(s.download->step(), DownloadStep::Close);
    EXPECT_EQ(s.conversation->timerIntervalMs(), kDownloadIntervalMs);
    s.conversation->tick();
    EXPECT_TRUE(s.conversation->closeRequested());
    return;
  }
  EXPECT_TRUE(s.conversation->timerEnabled());
  EXPECT_EQ(s.conversation->timerIntervalMs(), c.intervalMs);
  if (c.downloadStep) {
    EXPECT_EQ(s.download->step(), *c.downloadStep);
  }
  if (c.statusStep) {
    EXPECT_EQ(rig.status->step(), *c.statusStep);
  }
}

INSTANTIATE_TEST_SUITE_P(EachQuestion, QuestionCases, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                           return std::string(cases()[p.param].name);
                         });

// Start's click asks the message box itself when StartRun cannot be sent; the close follows the
// box at the interval the timer had.
TEST(Questions, StartClickThatCannotSendAsksTheMessageBox) {
  StatusRig rig;
  idleWithAList(rig);
  Subject s(rig, Dialog::Download);
  SteppedClock clock(rig.nowMs);
  ConversationDriver driver(*s.download, clock);
  driver.run([&] { s.download->FormActivate(); }, [&]() -> DriverNext { return {}; });
  ASSERT_TRUE(s.download->startEnabled());
  rig.device.faults().noDevice = true;  // gone, and the link with it
  rig.link.close();
  s.download->StartButtonClick();
  EXPECT_EQ(s.download->question(), Question::Message);
  EXPECT_EQ(s.downloadView.messages, (std::vector<int>{kMessageNotSent}));
  EXPECT_FALSE(s.download->timerEnabled());
  s.download->answer(Question::Message);
  EXPECT_EQ(s.download->step(), DownloadStep::Close);
  EXPECT_EQ(s.download->timerIntervalMs(), kDownloadIntervalMs);
  EXPECT_TRUE(s.download->timerEnabled());
}

// The interval that follows an answer counts from the answer: the driver arms the timer from
// that call, however long the question waited.
TEST(Questions, TheIntervalAfterAnAnswerCountsFromTheAnswer) {
  StatusRig rig;
  busy(rig);
  Subject s(rig, Dialog::Download);
  SteppedClock clock(rig.nowMs);
  ConversationDriver driver(*s.download, clock);
  driver.call([&] { s.download->FormActivate(); });
  ASSERT_TRUE(driver.tickWhenDue());
  ASSERT_EQ(s.download->question(), Question::Warning);
  EXPECT_FALSE(driver.tickWhenDue()) << "no tick while the question waits";
  rig.nowMs += 5000;  // the operator takes five seconds
  driver.call([&] { s.download->answer(Question::Warning, false); });
  EXPECT_EQ(driver.dueMs(), rig.nowMs + kAbortWaitMs);
}

}  // namespace
}  // namespace vamo
