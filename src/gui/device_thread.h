#pragma once
// The device thread: every device conversation (download, status, ...) runs its steps here, so
// that a read that waits 1000 ms for the device never freezes the windows.
//
// The worker keeps a stack of open conversations, each with its own single-shot precise timer.
// Around every call into a conversation (a tick, a click, the opening, a close) it marks the
// conversation busy, makes the call, clears the mark and re-arms the timer from the
// conversation's own data when the call changed that data; a call that left it as it was (a
// click the conversation dropped) leaves the timer running as it was. A modal question (a message
// box, the version or warning dialog, a nested dialog) is posted to the window thread and waited
// for in a local event loop here, so the step goes no further until the operator answers while
// other conversations go on. Clicks and close requests that come while a conversation is busy are
// held back and delivered when its call returns, in the order they came; a closed conversation
// ignores everything after.
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dialogs/conversation.h"

class QThread;
class QTimer;

namespace vamo {

// Thrown out of a question that will never be answered because the program is stopping: the
// step it came from ends there, and nothing more is sent.
struct ConversationStopped {};

// The time of the conversations. At scale 1 the timers run in real time and the clock is the
// steady clock. A test scales every interval (0, or a hundredth) and the clock then moves in
// the conversations' own time: each timer that fires sets it to that timer's due time, so a
// simulated device on this clock sees the intervals the conversation asked for.
class ConversationClock {
 public:
  explicit ConversationClock(double scale);
  double scale() const { return scale_; }
  bool scaled() const { return scale_ != 1.0; }
  int64_t nowMs() const;
  void advanceTo(int64_t ms);
  // The interval the timer is armed with for a conversation's interval.
  int armedMs(int intervalMs) const;

 private:
  double scale_;
  int64_t start_;
  std::atomic<int64_t> virtual_{0};
};

class DeviceWorker : public QObject {
  Q_OBJECT

 public:
  explicit DeviceWorker(ConversationClock& clock);
  ~DeviceWorker() override;

  // All of the following run on the device thread (post them with DeviceThread::post).

  // Puts the conversation on top of the stack. onClosed runs here once, after FormClose,
  // however the conversation closed; it usually posts the dialog's end to the window thread.
  void open(Conversation& conversation, std::function<void()> onClosed);
  // One call into the conversation (its opening, a click); held back while it is busy,
  // dropped once it has closed.
  void call(Conversation& conversation, std::function<void()> fn);
  // The dialog closes (close box, Close, Escape): the call in progress finishes, then FormClose
  // runs. Several requests close once.
  void requestClose(Conversation& conversation);
  // Asks the window thread and waits here, in a local event loop, for the answer. `ask` runs on
  // the window thread in the context of `windowObject` and calls its reply function once when
  // the operator has answered; a question that is never answered (the program stops) throws
  // ConversationStopped out of here.
  template <typename Answer>
  Answer ask(QObject* windowObject, std::function<void(std::function<void(Answer)>)> ask);

  // Closes every open conversation (FormClose, nothing more sent) and ends the thread.
  void stop();

  bool isOpen(const Conversation& conversation) const;
  int openCount() const { return static_cast<int>(stack_.size()); }
  // For tests: how often the conversation's timer was started, and whether it runs now.
  int timesArmed(const Conversation& conversation) const;
  bool timerRunning(const Conversation& conversation) const;
  ConversationClock& clock() { return clock_; }

 private:
  struct Entry;
  struct Question;

  Entry* find(const Conversation& conversation) const;
  void run(Entry& entry, const std::function<void()>& fn);
  void afterCall(Entry& entry, const ConversationTimerData& before);
  void rearm(Entry& entry, const ConversationTimerData& before);
  void closeEntry(Entry& entry);
  void arm(Entry& entry);
  void fire(Entry& entry);
  void waitFor(Question& question);

  ConversationClock& clock_;
  std::vector<std::unique_ptr<Entry>> stack_;
  std::vector<Question*> questions_;  // the local loops waiting, innermost last
  bool stopping_ = false;
};

// The device thread with its worker. Made on the window thread before the windows that use it,
// and destroyed after them but before World: its destructor stops the conversations that are
// still open and joins the thread.
class DeviceThread {
 public:
  // Later: the thread starts with start() or with the first post, whichever comes first.
  enum class Start { Now, Later };
  explicit DeviceThread(double timeScale = 1.0, Start when = Start::Now);
  ~DeviceThread();
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // Stops the conversations still open (FormClose, nothing more sent) and joins the thread;
  // the destructor does it too. After it, posts are dropped.
  void stop();
  // Starts the thread if it hasn't started; after stop() it does nothing.
  void start();

  DeviceWorker& worker() { return *worker_; }
  ConversationClock& clock() { return clock_; }
  // Runs fn on the device thread, after what was posted before.
  void post(std::function<void()> fn);

 private:
  ConversationClock clock_;
  QThread* thread_;
  QPointer<DeviceWorker> worker_;
  bool started_ = false;
  bool stopped_ = false;
};

// A queued call to an object on the window thread; dropped when the object is gone. Whatever fn
// captures is copied, never referenced.
void postTo(QObject* target, std::function<void()> fn);

// --- the question's plumbing -----------------------------------------------------------------

struct DeviceWorker::Question {
  QEventLoop* loop = nullptr;
  bool answered = false;
  bool abandoned = false;
};

template <typename Answer>
Answer DeviceWorker::ask(QObject* windowObject,
                         std::function<void(std::function<void(Answer)>)> ask) {
  struct Shared {
    Question question;
    std::optional<Answer> answer;
  };
  auto shared = std::make_shared<Shared>();
  QPointer<DeviceWorker> self(this);
  postTo(windowObject, [shared, self, ask = std::move(ask)] {
    ask([shared, self](Answer a) {
      if (!self) return;
      QMetaObject::invokeMethod(
          self.data(),
          [shared, a = std::move(a)] {
            if (shared->question.answered || shared->question.abandoned) return;
            shared->answer = a;
            shared->question.answered = true;
            shared->question.abandoned = false;
            if (shared->question.loop != nullptr) shared->question.loop->quit();
          },
          Qt::QueuedConnection);
    });
  });
  waitFor(shared->question);
  if (!shared->answer) {
    throw ConversationStopped{};
  }
  return std::move(*shared->answer);
}

}  // namespace vamo
