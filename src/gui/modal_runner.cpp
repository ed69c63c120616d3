/*
 * Blocks on Qt message boxes and dialogs until they close, except that once refusing_ is set a box
 * is skipped and a dialog yields Rejected without being shown.
 */
#include "gui/modal_runner.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include "gui/qt_texts.h"

namespace vamo {

void QtModalRunner::showError(QWidget* owner, const QString& text, const QString& caption) {
  if (refusing_) {
    return;
  }
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
  box.exec();
}

int QtModalRunner::runDialog(QDialog& dialog) {
  if (refusing_) {
    return QDialog::Rejected;
  }
  return dialog.exec();
}

void ModalMessageSink::showError(const std::u16string& text, const std::u16string& caption) {
  // Null while no window of the program is active.
  QWidget* owner = QApplication::activeWindow();
  modals_.showError(owner != nullptr ? owner : fallbackOwner_, toQString(text), toQString(caption));
}

}  // namespace vamo
