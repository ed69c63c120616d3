#pragma once
// What the windows' device thread, vamo-cli's driver and tests need of any device conversation
// (download, status): step it when its timer is due, read its timer, answer the question it
// waits on, and close it. Clicks are the conversation's own methods (StartButtonClick,
// WRCButtonClick, ...), called on the same thread. No call waits for anyone.
#include "conversations/update.h"

namespace vamo {

class Conversation {
 public:
  virtual ~Conversation() = default;

  // Runs the due step when the timer is enabled; does nothing otherwise, while a question
  // waits, or once closing began.
  virtual void tick() = 0;
  virtual bool timerEnabled() const = 0;
  virtual int timerIntervalMs() const = 0;
  // The step the timer runs next, as a number of the conversation's own.
  virtual int timerStep() const = 0;
  // The question the conversation waits on (its timer is off meanwhile).
  virtual Question question() const = 0;
  // The operator's answer to `asked`: continueProcessing matters for the warning only (false
  // is Abort), the other questions are only dismissed. Dropped unless `asked` is the question
  // that waits; a question left unanswered ends only with FormClose, with nothing more sent.
  virtual void answer(Question asked, bool continueProcessing = false) = 0;
  // True once the conversation has asked its dialog to close (Timer1Close, a close button, a
  // step that closes at once); FormClose still has to run.
  virtual bool closeRequested() const = 0;
  // However the dialog closes: timer off, device link closed. Later calls do nothing.
  virtual void FormClose() = 0;
  virtual bool closed() const = 0;
};

// A conversation's timer data as its driver sees it. A call that leaves it unchanged (a dropped
// click) leaves the timer running as it was.
struct ConversationTimerData {
  bool enabled = false;
  int intervalMs = 0;
  int step = 0;
  bool operator==(const ConversationTimerData&) const = default;
};

inline ConversationTimerData timerDataOf(const Conversation& c) {
  return {c.timerEnabled(), c.timerIntervalMs(), c.timerStep()};
}

}  // namespace vamo
