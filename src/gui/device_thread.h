#pragma once
// The device thread: every device conversation (download, status, ...) runs its steps here, so
// that a read that waits 1000 ms for the device never freezes the windows.
//
// The worker keeps the open conversations, each with its own single-shot precise timer. Ticks,
// clicks, answers and close requests arrive in this thread's own event queue and run one after
// another; no call into a conversation waits for anyone, so none runs inside another. After a
// tick, and after any other call that changed the conversation's timer data, the timer is armed
// from that data; a call that changed nothing (a dropped click) leaves it running. A
// conversation that asked to close is closed (FormClose) after the call, and what comes for it
// later is dropped.
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "conversations/conversation.h"

class QThread;
class QTimer;

namespace vamo {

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

  // Opens the conversation. onClosed runs here once, after FormClose, however the conversation
  // closed; it usually posts the dialog's end to the window thread.
  void open(Conversation& conversation, std::function<void()> onClosed);
  // One call into the conversation (its opening, a click, an answer); dropped once it has
  // closed.
  void call(Conversation& conversation, const std::function<void()>& fn);
  // The dialog closes (close box, Close, Escape): FormClose runs now, with nothing more sent,
  // whatever the conversation waits for. Several requests close once.
  void requestClose(Conversation& conversation);
  // Closes every open conversation (FormClose, nothing more sent), the last opened first, and
  // ends the thread.
  void stop();

  bool isOpen(const Conversation& conversation) const;
  int openCount() const { return static_cast<int>(open_.size()); }
  // For tests: how often the conversation's timer was started, and whether it runs now.
  int timesArmed(const Conversation& conversation) const;
  bool timerRunning(const Conversation& conversation) const;
  ConversationClock& clock() { return clock_; }

 private:
  struct Entry;

  Entry* find(const Conversation& conversation) const;
  // After a call: closes the conversation that asked to close, else arms its timer from its
  // data, unless `before` (a call other than the opening or a tick) says the data stayed.
  void afterCall(Entry& entry, const std::optional<ConversationTimerData>& before);
  void closeEntry(Entry& entry);
  void fire(Entry& entry);

  ConversationClock& clock_;
  std::vector<std::unique_ptr<Entry>> open_;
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

  // The worker, for tests that drive it directly; it is gone once the thread has stopped.
  DeviceWorker& worker() { return *worker_; }
  ConversationClock& clock() { return clock_; }
  // Runs fn on the device thread, after what was posted before.
  void post(std::function<void()> fn);
  // The same, with the worker; dropped, like every post, once the thread has stopped, when the
  // worker is gone.
  void postToWorker(std::function<void(DeviceWorker&)> fn);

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

}  // namespace vamo
