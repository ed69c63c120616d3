#include "gui/device_thread.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gui/conversation_dialog.h"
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

// A conversation that logs every call made into it; its steps are set by each test. Each tick
// counts as a change of its timer; a test's call changes it only by bumping `changes`.
struct FakeConversation : Conversation {
  std::mutex m;
  std::vector<std::string> log;
  std::function<void(FakeConversation&)> step;  // each tick
  bool enabled = true;
  int interval = 200;
  unsigned changes = 0;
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
    ++changes;
    if (step) step(*this);
  }
  bool timerEnabled() const override { return enabled && !isClosed && waiting == Question::None; }
  int timerIntervalMs() const override { return interval; }
  unsigned timerChanges() const override { return changes; }
  Question question() const override { return waiting; }
  void answer(Question asked, bool) override {
    if (isClosed || asked != waiting) return;
    note("answer");
    waiting = Question::None;
    ++changes;
  }
  // The step stops at a question: the timer off until the answer.
  void ask(Question q) {
    note("asking");
    waiting = q;
    ++changes;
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
  DeviceThread device{0.0};
};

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
      conversation, [] {}, execDialog);
  EXPECT_GE(servedWhileWaiting, 20);
  EXPECT_EQ(conversation->entries(), (std::vector<std::string>{"tick", "FormClose"}));
  EXPECT_TRUE(conversation->onDeviceThread);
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
        conversation, [c = conversation.get()] { c->note("activate"); }, execDialog);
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
      conversation, [] {}, execDialog);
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
      conversation, [] {}, execDialog);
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

// A call that leaves the timer's data as it was (a dropped click) leaves the armed timer running
// to its due time; a call that changed it arms it anew from the call.
TEST_F(DeviceThreadTest, OnlyACallThatChangedTheTimerArmsItAnew) {
  // At a hundredth, so that the posted click surely comes before the timer's 20 ms.
  DeviceThread scaled(0.01);
  auto conversation = std::make_shared<FakeConversation>();
  conversation->interval = 2000;
  DeviceWorker& worker = scaled.worker();
  FakeConversation* c = conversation.get();
  std::vector<int64_t> tickedAt;
  std::atomic<bool> closed{false};
  c->step = [&](FakeConversation& self) {
    tickedAt.push_back(scaled.clock().nowMs());
    switch (tickedAt.size()) {
      case 1:  // a click that changes nothing the worker is told of
        scaled.post([&worker, c] { worker.call(*c, [c] { c->interval = 500; }); });
        self.interval = 2000;
        break;
      case 2:  // a click that does change the timer
        scaled.post([&worker, c] {
          worker.call(*c, [c] {
            c->interval = 500;
            ++c->changes;
          });
        });
        break;
      default:
        self.closeAsked = true;
        break;
    }
  };
  scaled.post([&worker, c, &closed] { worker.open(*c, [&closed] { closed = true; }); });
  ASSERT_TRUE(pumpUntil([&] { return closed.load(); }));
  EXPECT_EQ(tickedAt, (std::vector<int64_t>{2000, 4000, 4500}));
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

}  // namespace
}  // namespace vamo
