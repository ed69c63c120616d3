#pragma once
// What the download and the status conversation share: the timer and its step dispatch, the
// close state, the hand-over of updates and the question that waits for its answer.
#include <utility>

#include "conversations/conversation.h"
#include "conversations/conversation_timer.h"
#include "device/device_link.h"

namespace vamo {

template <typename Step>
class ConversationBase : public Conversation {
 public:
  ConversationBase(DeviceLink& link, UpdateSink updates)
      : link_(link), updates_(std::move(updates)) {}

  void tick() final {
    if (!timerEnabled() || closeRequested_ || question_ != Question::None) {
      return;
    }
    runStep(timer_.step());
  }
  bool timerEnabled() const final { return !closed_ && timer_.enabled(); }
  int timerIntervalMs() const final { return timer_.intervalMs(); }
  int timerStep() const final { return static_cast<int>(timer_.step()); }
  Question question() const final { return question_; }
  void answer(Question asked, bool continueProcessing = false) final {
    if (closed_ || closeRequested_ || asked == Question::None || asked != question_) {
      return;
    }
    question_ = Question::None;
    answered(asked, continueProcessing);
  }
  bool closeRequested() const final { return closeRequested_; }
  void FormClose() final {
    if (closed_) {
      return;
    }
    timer_.disable();
    closeRequested_ = true;
    closed_ = true;
    closing();
    link_.close();
  }
  bool closed() const final { return closed_; }

  Step step() const { return timer_.step(); }
  const ConversationTimer<Step>& timer() const { return timer_; }

 protected:
  // The step the timer names; each conversation has its own.
  virtual void runStep(Step s) = 0;
  // The rest of the step that asked `asked`, run with its answer.
  virtual void answered(Question asked, bool continueProcessing) = 0;
  // Whatever closed the dialog, just before the link closes.
  virtual void closing() {}

  // A click is taken only while the dialog is open, nothing asked to close it and no question
  // waits (the question's dialog is modal above it).
  bool takesClicks() const { return !closed_ && !closeRequested_ && question_ == Question::None; }
  void show(Update update) { updates_(std::move(update)); }
  // Stops at this point of the step: the timer off, the dialog asked the question.
  void ask(Update question) {
    timer_.disable();
    question_ = questionOf(question.kind);
    show(std::move(question));
  }
  void requestClose() {
    timer_.disable();
    if (!closeRequested_) {
      closeRequested_ = true;
      show(Update::of(UpdateKind::CloseDialog));
    }
  }

  DeviceLink& link_;
  ConversationTimer<Step> timer_;

 private:
  UpdateSink updates_;
  Question question_ = Question::None;
  bool closeRequested_ = false;
  bool closed_ = false;
};

}  // namespace vamo
