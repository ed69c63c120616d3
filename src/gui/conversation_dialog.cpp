/*
 * Runs a modal dialog on the window thread while its conversation steps on the device thread, the
 * two joined by posted calls alone. runConversation posts the opening and the first call, then
 * blocks in exec; clicks and the close request go through the same queue, and the worker's close
 * callback, posted back, ends the dialog. The flags running_, closing_ and closedThere_ belong to
 * the window thread and decide whether done() closes the dialog or asks the worker first.
 */
#include "gui/conversation_dialog.h"

#include <QAbstractButton>
#include <QPointer>

#include "device/device_link.h"
#include "gui/device_thread.h"

namespace vamo {

ConversationDialog::ConversationDialog(DeviceThread& device, QWidget* parent)
    : QDialog(parent), device_(device) {}

int ConversationDialog::runConversation(const std::shared_ptr<Conversation>& conversation,
                                        std::function<void()> activate,
                                        const std::function<int(QDialog&)>& exec,
                                        DeviceLink& link) {
  conversation_ = conversation;
  running_ = true;
  closing_ = false;
  closedThere_ = false;
  QPointer<ConversationDialog> self(this);
  device_.postToWorker(
      [&link, conversation, self, activate = std::move(activate)](DeviceWorker& worker) {
        link.holdDevice();
        // The worker keeps the conversation alive until it has closed, whatever happens here.
        worker.open(*conversation, [&link, conversation, self] {
          link.letDeviceGo();  // after FormClose, on this thread
          postTo(self.data(), [self] {
            if (self) self->conversationClosed();
          });
        });
        // If open() has already closed the conversation, because it asked to close or the worker
        // is stopping, call() finds no entry and activate never runs.
        worker.call(*conversation, activate);
      });
  const int result = exec(*this);
  running_ = false;
  conversation_.reset();
  return result;
}

void ConversationDialog::click(std::function<void()> fn) {
  if (!running_ || closing_) {
    return;
  }
  // The posted call holds its own share. The worker looks conversations up by address, so a click
  // still queued after the close can't match a new conversation in reused memory.
  std::shared_ptr<Conversation> conversation = conversation_;
  device_.postToWorker(
      [conversation, fn = std::move(fn)](DeviceWorker& worker) { worker.call(*conversation, fn); });
}

void ConversationDialog::answer(Question asked, bool continueProcessing) {
  // A raw pointer is enough: click() keeps the owner beside fn, and drops fn unrun when nothing is
  // running and c is null.
  Conversation* c = conversation_.get();
  click([c, asked, continueProcessing] { c->answer(asked, continueProcessing); });
}

void ConversationDialog::requestClose() {
  if (!running_) {
    QDialog::done(QDialog::Rejected);
    return;
  }
  if (closing_) {
    return;
  }
  closing_ = true;
  for (QAbstractButton* b : buttons_) b->setEnabled(false);
  std::shared_ptr<Conversation> conversation = conversation_;
  // After the program's stop this is dropped: the stop has closed the conversation, and its
  // close, already on its way here, ends the dialog.
  device_.postToWorker(
      [conversation](DeviceWorker& worker) { worker.requestClose(*conversation); });
}

void ConversationDialog::conversationClosed() {
  closedThere_ = true;
  closing_ = true;
  for (QAbstractButton* b : buttons_) b->setEnabled(false);
  QDialog::done(QDialog::Rejected);
}

// While the conversation is open the result is discarded: done(Accepted) only asks for the close,
// and the dialog later ends as Rejected from conversationClosed().
void ConversationDialog::done(int result) {
  if (!running_ || closedThere_) {
    QDialog::done(result);
    return;
  }
  requestClose();
}

void ConversationDialog::reject() {
  done(QDialog::Rejected);
}

}  // namespace vamo
