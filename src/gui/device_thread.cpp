/*
 * Runs conversations on one worker thread, driven by that thread's event queue and by a
 * single-shot timer for each open conversation. DeviceThread queues calls to the worker; the
 * worker looks up the conversation's entry, makes the call and then, in afterCall, either closes
 * the conversation or arms its timer, whose timeout leads through fire back to afterCall. The
 * clock is shared by all entries and turns a conversation's intervals into timer intervals. stop()
 * is queued behind earlier posts, closes what is open and ends the event loop, after which the
 * owner joins the thread.
 */
#include "gui/device_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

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

// Scaled time starts at 0 and stands still between timers, moved by advanceTo() alone; real time
// counts from the clock's construction.
int64_t ConversationClock::nowMs() const {
  return scaled() ? virtual_.load() : steadyMs() - start_;
}

// Never moves the clock back: at 500, advanceTo(300) changes nothing. A failed exchange reloads
// now, so the loop ends once ms is stored or the clock is found at ms or later.
void ConversationClock::advanceTo(int64_t ms) {
  int64_t now = virtual_.load();
  while (ms > now && !virtual_.compare_exchange_weak(now, ms)) {
  }
}

// At scale 0.01 an interval of 1000 arms 10 ms, and one of 40 rounds from 0.4 to 0, which fires as
// soon as the event loop gets to it.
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
  int64_t dueMs = 0;  // when the armed timer is due, in the clock's time
  int timesArmed = 0;
};

DeviceWorker::DeviceWorker(ConversationClock& clock) : clock_(clock) {}

DeviceWorker::~DeviceWorker() = default;

DeviceWorker::Entry* DeviceWorker::find(const Conversation& conversation) const {
  for (const auto& e : open_) {
    if (e->conversation == &conversation) {
      return e.get();
    }
  }
  return nullptr;
}

bool DeviceWorker::isOpen(const Conversation& conversation) const {
  return find(conversation) != nullptr;
}

// A conversation that is open already keeps its entry and its first onClosed; the second callback
// is dropped without being run.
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
  // The entry is a heap object of its own, so this pointer stays valid when open_ grows or erases
  // a neighbour and moves its unique_ptrs.
  Entry* e = entry.get();
  connect(entry->timer, &QTimer::timeout, this, [this, e] { fire(*e); });
  open_.push_back(std::move(entry));
  afterCall(*e, std::nullopt);
}

void DeviceWorker::call(Conversation& conversation, const std::function<void()>& fn) {
  if (Entry* e = find(conversation)) {
    const ConversationTimerData before = timerDataOf(conversation);
    fn();
    afterCall(*e, before);
  }
}

void DeviceWorker::requestClose(Conversation& conversation) {
  if (Entry* e = find(conversation)) {
    closeEntry(*e);
  }
}

void DeviceWorker::fire(Entry& entry) {
  if (clock_.scaled()) {
    // The clock moves before the tick, so that the tick already reads the due time.
    clock_.advanceTo(entry.dueMs);
  }
  entry.conversation->tick();
  // The single-shot timer has run out, so no earlier data is passed: it must be armed again even
  // if the tick left the data unchanged.
  afterCall(entry, std::nullopt);
}

void DeviceWorker::afterCall(Entry& entry, const std::optional<ConversationTimerData>& before) {
  Conversation& c = *entry.conversation;
  if (stopping_ || c.closeRequested() || c.closed()) {
    closeEntry(entry);
    return;
  }
  if (before && timerDataOf(c) == *before) {
    return;  // nothing changed: the timer runs on to the time it was due
  }
  entry.timer->stop();
  if (c.timerEnabled()) {
    const int interval = c.timerIntervalMs();
    // The due time uses the unscaled interval: at 5000 with interval 1000 and scale 0.01 it is
    // 6000, though the timer runs for only 10 ms.
    entry.dueMs = clock_.nowMs() + std::max(interval, 0);
    entry.timer->start(clock_.armedMs(interval));
    ++entry.timesArmed;
  }
}

int DeviceWorker::timesArmed(const Conversation& conversation) const {
  const Entry* e = find(conversation);
  return e != nullptr ? e->timesArmed : 0;
}

bool DeviceWorker::timerRunning(const Conversation& conversation) const {
  const Entry* e = find(conversation);
  return e != nullptr && e->timer->isActive();
}

// The entry leaves open_ before FormClose runs, so a close request made from there or from
// onClosed finds nothing and can't close twice. It is destroyed on return: callers must not touch
// it afterwards.
void DeviceWorker::closeEntry(Entry& entry) {
  const auto at = std::find_if(open_.begin(), open_.end(),
                               [&entry](const auto& e) { return e.get() == &entry; });
  if (at == open_.end()) {
    return;
  }
  std::unique_ptr<Entry> closing = std::move(*at);
  open_.erase(at);
  closing->timer->stop();
  // The close may come from within this timer's own timeout signal, through fire(), so the timer
  // can't be deleted on the spot.
  closing->timer->deleteLater();
  closing->conversation->FormClose();
  if (closing->onClosed) {
    closing->onClosed();
  }
}

void DeviceWorker::stop() {
  // Set first, so that a conversation opened from now on is closed again by its own afterCall.
  stopping_ = true;
  while (!open_.empty()) {
    closeEntry(*open_.back());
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
  // The worker is deleted on its own thread as that thread finishes, which also clears the
  // QPointer worker_.
  QObject::connect(thread_, &QThread::finished, worker_.data(), &QObject::deleteLater);
  thread_->start();
}

DeviceThread::~DeviceThread() {
  stop();
  // A QThread must not be destroyed while it runs; stop() has joined it, or it never started.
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
    // Queued, not called directly, because the entries and timers belong to the device thread;
    // calls posted earlier still run first.
    QMetaObject::invokeMethod(
        w, [w] { w->stop(); }, Qt::QueuedConnection);
  } else {
    thread_->quit();
  }
  thread_->wait();
}

void DeviceThread::post(std::function<void()> fn) {
  postToWorker([fn = std::move(fn)](DeviceWorker&) { fn(); });
}

void DeviceThread::postToWorker(std::function<void(DeviceWorker&)> fn) {
  start();
  if (!stopped_ && worker_) {
    DeviceWorker* w = worker_.data();
    QMetaObject::invokeMethod(
        w, [w, fn = std::move(fn)] { fn(*w); }, Qt::QueuedConnection);
  }
}

void postTo(QObject* target, std::function<void()> fn) {
  if (target != nullptr) {
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
  }
}

}  // namespace vamo
