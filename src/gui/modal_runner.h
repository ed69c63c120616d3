#pragma once
// Everything that blocks until the operator answers: message boxes and modal dialogs. The
// program shows them for real; window tests answer them without a screen or an event loop.
#include <QString>

#include "app/message_sink.h"

class QDialog;
class QWidget;

namespace vamo {

class ModalRunner {
 public:
  virtual ~ModalRunner() = default;
  // A message box with the error icon, owned by the given window.
  virtual void showError(QWidget* owner, const QString& text, const QString& caption) = 0;
  // Shows the dialog modally; returns its result code when it has closed.
  virtual int runDialog(QDialog& dialog) = 0;
  // The program is closing: no box or dialog opens from now on (a dialog is rejected at once).
  virtual void refuseFromNowOn() {}
};

class QtModalRunner final : public ModalRunner {
 public:
  void showError(QWidget* owner, const QString& text, const QString& caption) override;
  int runDialog(QDialog& dialog) override;
  void refuseFromNowOn() override { refusing_ = true; }

 private:
  bool refusing_ = false;
};

// Show message for the core: the box is owned by the window that is active, else by fallback.
class ModalMessageSink final : public MessageSink {
 public:
  ModalMessageSink(ModalRunner& modals, QWidget* fallbackOwner)
      : modals_(modals), fallbackOwner_(fallbackOwner) {}
  void showError(const std::u16string& text, const std::u16string& caption) override;

 private:
  ModalRunner& modals_;
  QWidget* fallbackOwner_;
};

}  // namespace vamo
