#pragma once
// The window side of a device dialog whose conversation runs on the device thread. exec()
// returns only once the conversation has closed there (FormClose has run). The close box, the
// Close button, Escape and done() all become one close request: the buttons are disabled at
// once, later clicks are dropped, and the step in progress finishes first. The conversation's
// updates come to the form's apply function through queuedUpdates; a question is shown there,
// modally, and its answer is posted back with answer().
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "conversations/conversation.h"
#include "gui/device_thread.h"

class QAbstractButton;

namespace vamo {

class DeviceLink;
class DeviceThread;

class ConversationDialog : public QDialog {
 public:
  ConversationDialog(DeviceThread& device, QWidget* parent);

  // Shows the dialog modally with this conversation (kept alive until it has closed on the
  // device thread), starts it with `activate` on the device thread and returns when it is over.
  // The device of `link` is held from the opening to the close, across every reopening of the
  // link, so that no other program gets in while the dialog is open.
  int runConversation(const std::shared_ptr<Conversation>& conversation,
                      std::function<void()> activate, const std::function<int(QDialog&)>& exec,
                      DeviceLink& link);

  // A click for the conversation, run on the device thread; dropped once closing began.
  void click(std::function<void()> fn);
  // The operator's answer to the question the conversation asked; dropped as a click is.
  void answer(Question asked, bool continueProcessing = false);
  // The Close button's path and everything else that closes the dialog.
  void requestClose();

  bool closing() const { return closing_; }
  bool conversationOpen() const { return running_; }
  DeviceThread& device() { return device_; }

  void done(int result) override;
  void reject() override;

 protected:
  // The buttons disabled when closing begins.
  void setClosingButtons(std::vector<QAbstractButton*> buttons) { buttons_ = std::move(buttons); }
  // The dialog's end, posted from the device thread after FormClose.
  void conversationClosed();

 private:
  DeviceThread& device_;
  std::shared_ptr<Conversation> conversation_;
  std::vector<QAbstractButton*> buttons_;
  bool running_ = false;
  bool closing_ = false;
  bool closedThere_ = false;
};

// The updates of a conversation on the device thread, each handed as a copy to form.apply on the
// window thread, in order; dropped once the form is gone.
template <typename Form>
UpdateSink queuedUpdates(Form& form) {
  QPointer<Form> target(&form);
  return [target](Update update) {
    postTo(target.data(), [target, update = std::move(update)] {
      if (target) target->apply(update);
    });
  };
}

}  // namespace vamo
