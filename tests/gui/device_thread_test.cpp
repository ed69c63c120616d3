#include "gui/device_thread.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "gui/conversation_dialog.h"
#include "support/scripted_backend.h"
#include "window_test_support.h"

namespace vamo {
namespace {

// A device read that does not come back until the test lets it.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(m_);
    waiting_ = true;
    cv_.wait(lock, [this] { return open_; });
    waiting_ = false;
  }
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool waiting() {
    std::lock_guard lock(m_);
    return waiting_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  bool waiting_ = false;
};

// A conversation that logs every call made into it; its steps are set by each test.
struct FakeConversation : Conversation {
  std::mutex m;
  std::vector<std::string> log;
  std::function<void(FakeConversation&)> step;  // each tick
  bool enabled = true;
  int interval = 200;
  int stepNumber = 0;
  Question waiting = Question::None;
  bool closeAsked = false;
  bool isClosed = false;
  std::atomic<bool> onDeviceThread{true};

  void note(std::string what) {
    if (QThread::currentThread() == qApp->thread()) onDeviceThread = false;
    std::lock_guard lock(m);
    log.push_back(std::move(what));
  }
  std::vector<std::string> entries() {
    std::lock_guard lock(m);
    return log;
  }
  void tick() override {
    note("tick");
    if (step) step(*this);
  }
  bool timerEnabled() const override { return enabled && !isClosed && waiting == Question::None; }
  int timerIntervalMs() const override { return interval; }
  int timerStep() const override { return stepNumber; }
  Question question() const override { return waiting; }
  void answer(Question asked, bool) override {
    if (isClosed || asked != waiting) return;
    note("answer");
    waiting = Question::None;
  }
  // The step stops at a question: the timer off until the answer.
  void ask(Question q) {
    note("asking");
    waiting = q;
  }
  bool closeRequested() const override { return closeAsked; }
  void FormClose() override {
    note("FormClose");
    enabled = false;
    isClosed = true;
  }
  bool closed() const override { return isClosed; }
};

class TestDialog : public ConversationDialog {
 public:
  explicit TestDialog(DeviceThread& device) : ConversationDialog(device, nullptr) {
    other = new QPushButton(QStringLiteral("Other"), this);
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->move(0, 40);
    setClosingButtons({other, closeButton});
    connect(closeButton, &QPushButton::clicked, this, [this] { requestClose(); });
  }
  QPushButton* other;
  QPushButton* closeButton;
};

// Runs `drive` on the window thread, once per turn of the dialog's event loop, until it says it
// is done; a run that goes wrong ends after a generous bound rather than hanging the suite.
class Driver : public QObject {
 public:
  explicit Driver(std::function<bool()> drive) : drive_(std::move(drive)) {
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (done_ || drive_() || std::chrono::steady_clock::now() > deadline_) {
        done_ = true;
        timer_.stop();
      }
    });
    timer_.start();
  }
  bool done() const { return done_; }

 private:
  std::function<bool()> drive_;
  QTimer timer_;
  bool done_ = false;
  std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
};

bool pumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

int execDialog(QDialog& d) {
  return d.exec();
}

class DeviceThreadTest : public ::testing::Test {
 protected:
  DeviceThreadTest() { test::application(); }
  test::ScriptedBackend backend;
  DeviceLink link{backend, kDefaultProductId};
  DeviceThread device{0.0};
};

// A thread started later starts with its first post; one that never started stops at once and
// drops what comes after.
TEST(DeviceThreadStartTest, ALaterThreadStartsWithItsFirstPost) {
  test::application();
  {
    DeviceThread unused(0.0, DeviceThread::Start::Later);
    unused.stop();
    unused.post([] { ADD_FAILURE() << "ran after the stop"; });
    unused.start();
  }
  DeviceThread later(0.0, DeviceThread::Start::Later);
  std::atomic<QThread*> ranOn{nullptr};
  later.post([&ranOn] { ranOn = QThread::currentThread(); });
  later.stop();  // what was posted before runs first
  EXPECT_NE(ranOn.load(), nullptr);
  EXPECT_NE(ranOn.load(), qApp->thread());
}

// While a step waits for a device that does not answer, the dialog's loop goes on serving
// events; closing it then ends the conversation once the step is over.
TEST_F(DeviceThreadTest, SilentDeviceKeepsTheWindowServing) {
  auto conversation = std::make_shared<FakeConversation>();
  Gate gate;
  conversation->step = [&gate](FakeConversation&) { gate.wait(); };
  TestDialog dialog(device);
  int servedWhileWaiting = 0;
  Driver driver([&] {
    if (!gate.waiting()) return false;
    if (++servedWhileWaiting < 20) return false;
    dialog.reject();
    EXPECT_FALSE(dialog.other->isEnabled());
    EXPECT_FALSE(dialog.closeButton->isEnabled());
    gate.open();
    return true;
  });
  dialog.runConversation(
      conversation, [] {}, execDialog, link);
  EXPECT_GE(servedWhileWaiting, 20);
  EXPECT_EQ(conversation->entries(), (std::vector<std::string>{"tick", "FormClose"}));
  EXPECT_TRUE(conversation->onDeviceThread);
}

// The dialog holds the device from its opening to its close: the link's closes in between (a
// time-out, the conversation's own close) keep it; it is let go once, after FormClose.
TEST_F(DeviceThreadTest, TheDeviceIsHeldFromTheOpeningToTheClose) {
  backend.plugIn(kDeviceVendorId, kDefaultProductId);
  auto conversation = std::make_shared<FakeConversation>();
  std::atomic<int> releasesDuring{-1};
  conversation->step = [this, &releasesDuring](FakeConversation& c) {
    link.send(std::vector<uint8_t>{1});
    link.close();  // as a time-out does
    link.send(std::vector<uint8_t>{2});
    releasesDuring = backend.releases;
    c.closeAsked = true;
    c.enabled = false;
  };
  TestDialog dialog(device);
  Driver driver([&] {
    if (releasesDuring < 0) return false;
    dialog.reject();
    return true;
  });
  dialog.runConversation(
      conversation, [] {}, execDialog, link);
  EXPECT_EQ(releasesDuring, 0);
  EXPECT_EQ(backend.releases, 1);
  EXPECT_EQ(backend.count(test::ScriptedBackend::Call::Kind::Open), 2);
}

// The close box, the Close button and Escape, each during a step: the step finishes, FormClose
// runs, and only then does exec() return; a click after the close is dropped.
TEST_F(DeviceThreadTest, ClosingDuringAStepReturnsOnlyAfterFormClose) {
  enum class Way { CloseBox, CloseButton, Escape };
  for (Way way : {Way::CloseBox, Way::CloseButton, Way::Escape}) {
    auto conversation = std::make_shared<FakeConversation>();
    Gate gate;
    conversation->step = [&gate](FakeConversation& c) {
      gate.wait();
      c.note("step done");
    };
    TestDialog dialog(device);
    bool closeAsked = false;
    Driver driver([&] {
      if (!gate.waiting()) return false;
      if (!closeAsked) {
        closeAsked = true;
        switch (way) {
          case Way::CloseBox:
            dialog.close();
            break;
          case Way::CloseButton:
            QTest::mouseClick(dialog.closeButton, Qt::LeftButton);
            break;
          case Way::Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        }
        EXPECT_TRUE(dialog.isVisible()) << static_cast<int>(way);
        dialog.click([c = conversation.get()] { c->note("late click"); });
        return false;
      }
      // Still open while the step runs.
      EXPECT_TRUE(dialog.isVisible());
      gate.open();
      return true;
    });
    dialog.runConversation(
        conversation, [c = conversation.get()] { c->note("activate"); }, execDialog, link);
    EXPECT_EQ(conversation->entries(),
              (std::vector<std::string>{"activate", "tick", "step done", "FormClose"}))
        << static_cast<int>(way);
    EXPECT_FALSE(dialog.isVisible());
  }
}

// A question does not hold the device thread: while it waits, clicks and the close come through
// the thread's queue. The close (asked twice) closes once, with nothing more sent, and the
// answer that comes after it is dropped.
TEST_F(DeviceThreadTest, CloseWhileAQuestionWaitsClosesOnceAndDropsTheAnswer) {
  auto conversation = std::make_shared<FakeConversation>();
  TestDialog dialog(device);
  std::atomic<bool> asked{false};
  conversation->step = [&](FakeConversation& c) {
    c.ask(Question::Warning);
    asked = true;
  };
  DeviceWorker& worker = device.worker();
  Driver driver([&] {
    if (!asked) return false;
    FakeConversation* c = conversation.get();
    dialog.click([c] { c->note("click"); });
    device.post([&worker, c] { worker.requestClose(*c); });
    device.post([&worker, c] { worker.requestClose(*c); });
    device.post([&worker, c] { worker.call(*c, [c] { c->answer(Question::Warning, true); }); });
    return true;
  });
  dialog.runConversation(
      conversation, [] {}, execDialog, link);
  EXPECT_EQ(conversation->entries(),
            (std::vector<std::string>{"tick", "asking", "click", "FormClose"}));
}

// The answer is an ordinary call: the timer it enables is armed from it, and the steps go on.
TEST_F(DeviceThreadTest, AnAnswerGoesOnWithTheSteps) {
  auto conversation = std::make_shared<FakeConversation>();
  TestDialog dialog(device);
  std::atomic<int> ticks{0};
  conversation->step = [&](FakeConversation& c) {
    if (++ticks == 1) {
      c.ask(Question::Message);
      postTo(&dialog, [&dialog] { dialog.answer(Question::Message); });
    } else {
      c.closeAsked = true;
    }
  };
  dialog.runConversation(
      conversation, [] {}, execDialog, link);
  EXPECT_EQ(conversation->entries(),
            (std::vector<std::string>{"tick", "asking", "answer", "tick", "FormClose"}));
}

// The program stops while a question is unanswered: nothing is sent as an answer, FormClose
// runs, and the thread is joined.
TEST_F(DeviceThreadTest, StoppingWithAnUnansweredQuestionClosesWithNothingMore) {
  auto conversation = std::make_shared<FakeConversation>();
  std::atomic<bool> asked{false};
  std::atomic<bool> onClosed{false};
  {
    DeviceThread own(0.0);
    DeviceWorker& worker = own.worker();
    conversation->step = [&](FakeConversation& c) {
      c.ask(Question::Version);
      asked = true;
    };
    FakeConversation* c = conversation.get();
    own.post([&worker, c, &onClosed] { worker.open(*c, [&onClosed] { onClosed = true; }); });
    ASSERT_TRUE(pumpUntil([&] { return asked.load(); }));
  }
  EXPECT_EQ(conversation->entries(), (std::vector<std::string>{"tick", "asking", "FormClose"}));
  EXPECT_TRUE(onClosed);
}

// The program stops while a dialog waits on a question, and the dialog is closed before the
// stop's close has reached it: the close request sends nothing to the stopped thread, and the
// dialog ends with the conversation's own close.
TEST_F(DeviceThreadTest, ADialogClosedAfterTheStopEndsWithTheConversationsClose) {
  auto conversation = std::make_shared<FakeConversation>();
  std::atomic<bool> asked{false};
  conversation->step = [&](FakeConversation& c) {
    c.ask(Question::Warning);
    asked = true;
  };
  TestDialog dialog(device);
  const int result = dialog.runConversation(
      conversation, [] {},
      [&](QDialog& d) {
        EXPECT_TRUE(pumpUntil([&] { return asked.load(); }));
        device.stop();    // FormClose has run; the word of it is queued for the dialog
        dialog.reject();  // comes first
        return d.exec();
      },
      link);
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(conversation->entries(), (std::vector<std::string>{"tick", "asking", "FormClose"}));
}

// Stopping closes every open conversation, the last opened first; one opened after the stop
// closes at once; opening one that is open changes nothing.
TEST_F(DeviceThreadTest, StopClosesEveryOpenConversationTopFirst) {
  FakeConversation below, above, late;
  below.enabled = above.enabled = late.enabled = false;
  std::mutex m;
  std::vector<std::string> closedOrder;
  auto closedAs = [&](const char* name) {
    return [&m, &closedOrder, name] {
      std::lock_guard lock(m);
      closedOrder.emplace_back(name);
    };
  };
  {
    DeviceThread own(0.0);
    DeviceWorker& worker = own.worker();
    own.post([&] {
      worker.open(below, closedAs("below"));
      worker.open(above, closedAs("above"));
      worker.open(below, closedAs("below again"));  // already open: nothing changes
      EXPECT_EQ(worker.openCount(), 2);
      EXPECT_TRUE(worker.isOpen(below));
      worker.stop();
      worker.open(late, closedAs("late"));
      EXPECT_EQ(worker.openCount(), 0);
    });
  }
  EXPECT_EQ(closedOrder, (std::vector<std::string>{"above", "below", "late"}));
  for (FakeConversation* c : {&below, &above, &late}) {
    EXPECT_EQ(c->entries(), (std::vector<std::string>{"FormClose"}));
  }
}

// On a scaled clock each tick moves the conversations' time by the interval asked for, however
// fast the timers really run.
TEST_F(DeviceThreadTest, ScaledClockMovesByTheIntervals) {
  auto conversation = std::make_shared<FakeConversation>();
  std::atomic<int> ticks{0};
  conversation->step = [&ticks](FakeConversation& c) {
    c.interval = ++ticks == 3 ? 800 : 200;
    if (ticks == 5) c.closeAsked = true;
  };
  std::atomic<bool> closed{false};
  DeviceWorker& worker = device.worker();
  FakeConversation* c = conversation.get();
  device.post([&worker, c, &closed] { worker.open(*c, [&closed] { closed = true; }); });
  ASSERT_TRUE(pumpUntil([&] { return closed.load(); }));
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(device.clock().nowMs(), 200 + 200 + 200 + 800 + 200);
}

// A click the conversation drops leaves its timer data as it was, and the worker leaves the
// timer running as it was: the due step is not made late. A call that changes the data arms
// the timer anew, and one that turns it off stops it. The interval is long enough that the
// timer never fires here, so nothing waits for it.
TEST(DeviceWorkerTimer, ACallThatLeavesTheTimerDataLeavesTheTimerRunning) {
  test::application();
  DeviceThread device{1.0};
  auto conversation = std::make_shared<FakeConversation>();
  conversation->interval = 60000;
  FakeConversation* c = conversation.get();
  DeviceWorker& worker = device.worker();
  struct Seen {
    int armed = -1;
    bool running = false;
  };
  // Runs fn on the device thread, then reads the worker's timer there.
  auto onDevice = [&](const std::function<void()>& fn) {
    std::atomic<bool> done{false};
    Seen seen;
    device.post([&, fn] {
      if (fn) fn();
      seen = {worker.timesArmed(*c), worker.timerRunning(*c)};
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    return seen;
  };
  Seen s = onDevice([&] { worker.open(*c, [] {}); });
  EXPECT_EQ(s.armed, 1);
  EXPECT_TRUE(s.running);
  for (int i = 0; i < 3; ++i) {
    s = onDevice([&] { worker.call(*c, [c] { c->note("dropped click"); }); });
    EXPECT_EQ(s.armed, 1);
    EXPECT_TRUE(s.running);
  }
  // Changed and changed back within one call: the same due step, left as it was.
  s = onDevice([&] {
    worker.call(*c, [c] {
      c->enabled = false;
      c->interval = 200;
      c->enabled = true;
      c->interval = 60000;
    });
  });
  EXPECT_EQ(s.armed, 1);
  s = onDevice([&] { worker.call(*c, [c] { c->stepNumber = 3; }); });
  EXPECT_EQ(s.armed, 2);
  EXPECT_TRUE(s.running);
  s = onDevice([&] { worker.call(*c, [c] { c->interval = 50000; }); });
  EXPECT_EQ(s.armed, 3);
  s = onDevice([&] { worker.call(*c, [c] { c->enabled = false; }); });
  EXPECT_EQ(s.armed, 3);
  EXPECT_FALSE(s.running);
  s = onDevice([&] { worker.call(*c, [c] { c->enabled = true; }); });
  EXPECT_EQ(s.armed, 4);
  EXPECT_TRUE(s.running);
  const std::vector<std::string> log = c->entries();
  EXPECT_EQ(std::count(log.begin(), log.end(), "tick"), 0);
  device.stop();
}

}  // namespace
}  // namespace vamo
