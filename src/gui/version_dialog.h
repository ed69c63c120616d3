#pragma once
// TVersionForm: shown when the device's firmware is older than the program needs; the required
// and the device's version, and Close.
#include <QDialog>

#include "conversations/process_values.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace vamo {

class TVersionForm : public QDialog {
 public:
  explicit TVersionForm(QWidget* parent = nullptr);

  // FormActivate's lines: the required version and this device version.
  void FormActivate(const DeviceVersion& deviceVersion);
  // True when the operator closed it (Close, the close box, Escape); false when it ended
  // because the program stops.
  bool answered() const { return answered_; }
  void clearAnswer() { answered_ = false; }

  void done(int result) override;

  QLabel* Label1;
  QLabel* Label2;
  QListWidget* ListBox1;
  QListWidget* ListBox2;
  QPushButton* CloseButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool answered_ = false;
};

}  // namespace vamo
