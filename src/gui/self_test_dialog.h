#pragma once
// TSTWForm: the self test's warning to attach the accessories the test needs. Start chooses the
// test; Cancel, Escape and the close box leave it. It talks to no device.
#include <QDialog>

#include "conversations/self_test.h"

class QLabel;
class QPushButton;

namespace vamo {

class TSTWForm : public QDialog {
 public:
  explicit TSTWForm(QWidget* parent = nullptr);

  // True when the operator left the dialog with Start, since it was last shown.
  bool startChosen() const { return warning_.startChosen(); }

  void StartButtonClick();
  void CancelButtonClick();

  QLabel* Label1;
  QLabel* Label2;
  QPushButton* CancelButton;
  QPushButton* StartButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SelfTestWarning warning_;
};

}  // namespace vamo
