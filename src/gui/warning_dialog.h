#pragma once
// TWForm: the device is running a process; Abort it, or let it continue. The close box counts as
// Abort; Escape does nothing, since it is the key people press to dismiss a box and Abort stops
// a therapy the device is running.
#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;

namespace vamo {

class TWForm : public QDialog {
 public:
  explicit TWForm(QWidget* parent = nullptr);

  // continueProcessing as the operator chose it; nothing when the dialog ended because the
  // program stops.
  std::optional<bool> continueProcessing() const { return answer_; }
  void clearAnswer() { answer_.reset(); }

  void ContButtonClick();
  void AbortButtonClick();
  void done(int result) override;

  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* AbortButton;
  QPushButton* ContButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<bool> answer_;
};

}  // namespace vamo
