#include "gui/device_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

namespace vamo {

namespace {

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// --- ConversationClock ----------------------------------------------------------------------

ConversationClock::ConversationClock(double scale)
    : scale_(scale < 0.0 ? 0.0 : scale), start_(steadyMs()) {}

int64_t ConversationClock::nowMs() const {
  return scaled() ? virtual_.load() : steadyMs() - start_;
}

void ConversationClock::advanceTo(int64_t ms) {
  int64_t now = virtual_.load();
  while (ms > now && !virtual_.compare_exchange_weak(now, ms)) {
  }
}

int ConversationClock::armedMs(int intervalMs) const {
  if (intervalMs <= 0) {
    return 0;
  }
  return scaled() ? static_cast<int>(std::lround(intervalMs * scale_)) : intervalMs;
}

// --- DeviceWorker -----------------------------------------------------------------------------

struct DeviceWorker::Entry {
  Conversation* conversation = nullptr;
  QTimer* timer = nullptr;
  std::function<void()> onClosed;
  bool busy = false;
  bool closed = false;
  bool stopped = false;         // a question was abandoned: close, send nothing more
  bool closeHeld = false;       // a close request came while busy
  bool firedWhileBusy = false;  // the timer came due during a call, and waits
  int64_t dueMs = 0;            // when the armed timer is due, in the clock's time
  int timesArmed = 0;
  std::deque<std::function<void()>> held;  // clicks that came while busy
};

DeviceWorker::DeviceWorker(ConversationClock& clock) : clock_(clock) {}

DeviceWorker::~DeviceWorker() = default;

DeviceWorker::Entry* DeviceWorker::find(const Conversation& conversation) const {
  for (const auto& e : stack_) {
    if (e->conversation == &conversation) {
      return e.get();
    }
  }
  return nullptr;
}

bool DeviceWorker::isOpen(const Conversation& conversation) const {
  return find(conversation) != nullptr;
}

void DeviceWorker::open(Conversation& conversation, std::function<void()> onClosed) {
  if (find(conversation) != nullptr) {
    return;
  }
  auto entry = std::make_unique<Entry>();
  entry->conversation = &conversation;
  entry->onClosed = std::move(onClosed);
  entry->timer = new QTimer(this);
  entry->timer->setSingleShot(true);
  entry->timer->setTimerType(Qt::PreciseTimer);
  Entry* e = entry.get();
  connect(entry->timer, &QTimer::timeout, this, [this, e] { fire(*e); });
  stack_.push_back(std::move(entry));
  if (stopping_) {
    closeEntry(*e);
    return;
  }
  arm(*e);
}

void DeviceWorker::call(Conversation& conversation, std::function<void()> fn) {
  Entry* e = find(conversation);
  if (e == nullptr || e->closed) {
    return;
  }
  if (e->busy) {
    e->held.push_back(std::move(fn));
    return;
  }
  run(*e, fn);
}

void DeviceWorker::requestClose(Conversation& conversation) {
  Entry* e = find(conversation);
  if (e == nullptr || e->closed) {
    return;
  }
  if (e->busy) {
    e->closeHeld = true;
    return;
  }
  closeEntry(*e);
}

void DeviceWorker::fire(Entry& entry) {
  if (entry.closed) {
    return;
  }
  if (entry.busy) {
    entry.firedWhileBusy = true;  // the call's end runs the step, or arms it anew
    return;
  }
  if (clock_.scaled()) {
    clock_.advanceTo(entry.dueMs);
  }
  run(entry, [c = entry.conversation] { c->tick(); });
}

void DeviceWorker::run(Entry& entry, const std::function<void()>& fn) {
  // The timer keeps running through the call: a call that leaves the timer data as it was
  // (a click the conversation dropped) must not make the due step late.
  const ConversationTimerData before = timerDataOf(*entry.conversation);
  entry.busy = true;
  try {
    if (!stopping_ && !entry.conversation->closed()) {
      fn();
    }
  } catch (const ConversationStopped&) {
    entry.stopped = true;
  }
  entry.busy = false;
  afterCall(entry, before);
}

void DeviceWorker::afterCall(Entry& entry, const ConversationTimerData& before) {
  // What came while the call ran is delivered now, in order; a close request ends it all.
  while (!entry.closed) {
    if (stopping_ || entry.stopped || entry.conversation->closeRequested() ||
        entry.conversation->closed()) {
      closeEntry(entry);
      return;
    }
    if (!entry.held.empty()) {
      std::function<void()> next = std::move(entry.held.front());
      entry.held.pop_front();
      entry.busy = true;
      try {
        next();
      } catch (const ConversationStopped&) {
        entry.stopped = true;
      }
      entry.busy = false;
      continue;
    }
    if (entry.closeHeld) {
      closeEntry(entry);
      return;
    }
    rearm(entry, before);
    return;
  }
}

void DeviceWorker::rearm(Entry& entry, const ConversationTimerData& before) {
  const bool unchanged = timerDataOf(*entry.conversation) == before;
  const bool overdue = entry.firedWhileBusy;
  entry.firedWhileBusy = false;
  if (unchanged && entry.timer->isActive()) {
    return;  // left running as it was
  }
  entry.timer->stop();
  if (unchanged && overdue && entry.conversation->timerEnabled()) {
    entry.timer->start(0);  // it came due while the call ran: the step runs now
    return;
  }
  arm(entry);
}

void DeviceWorker::arm(Entry& entry) {
  if (entry.closed || entry.busy || !entry.conversation->timerEnabled()) {
    return;
  }
  const int interval = entry.conversation->timerIntervalMs();
  entry.dueMs = clock_.nowMs() + std::max(interval, 0);
  entry.timer->start(clock_.armedMs(interval));
  ++entry.timesArmed;
}

int DeviceWorker::timesArmed(const Conversation& conversation) const {
  const Entry* e = find(conversation);
  return e != nullptr ? e->timesArmed : 0;
}

bool DeviceWorker::timerRunning(const Conversation& conversation) const {
  const Entry* e = find(conversation);
  return e != nullptr && e->timer->isActive();
}

void DeviceWorker::closeEntry(Entry& entry) {
  if (entry.closed) {
    return;
  }
  entry.closed = true;
  entry.held.clear();
  entry.timer->stop();
  entry.conversation->FormClose();
  std::function<void()> onClosed = std::move(entry.onClosed);
  QTimer* timer = entry.timer;
  const auto at = std::find_if(stack_.begin(), stack_.end(),
                               [&entry](const auto& e) { return e.get() == &entry; });
  // Close requests and stops wait until no call into the conversation is on the stack, so
  // the entry can go; the guard keeps a call that is still running from losing it.
  if (at != stack_.end() && !entry.busy) {
    stack_.erase(at);
  }
  timer->deleteLater();
  if (onClosed) {
    onClosed();
  }
}

void DeviceWorker::waitFor(Question& question) {
  if (stopping_) {
    question.abandoned = true;
    return;
  }
  QEventLoop loop;
  question.loop = &loop;
  questions_.push_back(&question);
  if (!question.answered) {
    loop.exec();
  }
  question.loop = nullptr;
  questions_.erase(std::remove(questions_.begin(), questions_.end(), &question), questions_.end());
  if (!question.answered) {
    question.abandoned = true;
  }
}

void DeviceWorker::stop() {
  stopping_ = true;
  for (Question* q : questions_) {
    q->abandoned = true;
    if (q->loop != nullptr) {
      q->loop->quit();
    }
  }
  // Those not in a call close now; a busy one closes when its call has unwound.
  std::vector<Entry*> idle;
  for (const auto& e : stack_) {
    if (!e->busy) idle.push_back(e.get());
  }
  for (auto it = idle.rbegin(); it != idle.rend(); ++it) {
    closeEntry(**it);
  }
  thread()->quit();
}

// --- DeviceThread -----------------------------------------------------------------------------

DeviceThread::DeviceThread(double timeScale, Start when)
    : clock_(timeScale), thread_(new QThread), worker_(new DeviceWorker(clock_)) {
  thread_->setObjectName(QStringLiteral("device"));
  if (when == Start::Now) {
    start();
  }
}

void DeviceThread::start() {
  if (started_ || stopped_) {
    return;
  }
  started_ = true;
  worker_->moveToThread(thread_);
  QObject::connect(thread_, &QThread::finished, worker_.data(), &QObject::deleteLater);
  thread_->start();
}

DeviceThread::~DeviceThread() {
  stop();
  delete thread_;
}

void DeviceThread::stop() {
  if (stopped_) {
    return;
  }
  stopped_ = true;
  if (!started_) {
    // Nothing was ever posted: the worker, still on this thread, has nothing open.
    delete worker_.data();
    return;
  }
  if (worker_) {
    DeviceWorker* w = worker_.data();
    QMetaObject::invokeMethod(
        w, [w] { w->stop(); }, Qt::QueuedConnection);
  } else {
    thread_->quit();
  }
  thread_->wait();
}

void DeviceThread::post(std::function<void()> fn) {
  start();
  if (!stopped_ && worker_) {
    QMetaObject::invokeMethod(worker_.data(), std::move(fn), Qt::QueuedConnection);
  }
}

void postTo(QObject* target, std::function<void()> fn) {
  if (target != nullptr) {
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
  }
}

}  // namespace vamo
