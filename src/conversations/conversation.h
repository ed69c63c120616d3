#pragma once
// What the windows' device thread and vamo-cli need of any device conversation (download,
// status): step it when its timer is due, read its timer, and close it. Clicks are the
// conversation's own methods (StartButtonClick, WRCButtonClick, ...), called on the same thread.
namespace vamo {

class Conversation {
 public:
  virtual ~Conversation() = default;

  // Runs the due step when the timer is enabled; does nothing otherwise or once closed.
  virtual void tick() = 0;
  virtual bool timerEnabled() const = 0;
  virtual int timerIntervalMs() const = 0;
  // True once the conversation has asked its dialog to close (Timer1Close, a close button, a
  // step that closes at once); FormClose still has to run.
  virtual bool closeRequested() const = 0;
  // However the dialog closes: timer off, device link closed. Later calls do nothing.
  virtual void FormClose() = 0;
  virtual bool closed() const = 0;
};

}  // namespace vamo
