/*
 * Gives a dialog its colour, fixed size, button behaviour and place. noDefaultButtons reaches only
 * the buttons that exist when it is called, so it has to follow their creation.
 */
#include "gui/dialog_frame.h"

#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace vamo {

void setDialogFace(QWidget& dialog, QColor face, int clientWidth, int clientHeight) {
  QPalette palette = dialog.palette();
  palette.setColor(QPalette::Window, face);
  dialog.setPalette(palette);
  dialog.setAutoFillBackground(true);
  dialog.setFixedSize(clientWidth, clientHeight);
  dialog.setAttribute(Qt::WA_AlwaysShowToolTips);
}

void noDefaultButtons(QWidget& dialog) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    // Qt makes push buttons in a dialog auto-default, so clearing the default flag alone would
    // still let Enter press one.
    b->setAutoDefault(false);
    b->setDefault(false);
  }
}

void centreOnOwner(QWidget& dialog) {
  const QWidget* owner =
      dialog.parentWidget() != nullptr ? dialog.parentWidget()->window() : nullptr;
  QRect area;
  if (owner != nullptr && owner->isVisible()) {
    area = owner->frameGeometry();
  } else if (const QScreen* s = dialog.screen()) {
    area = s->availableGeometry();
  } else {
    return;
  }
  const QSize outer = dialog.frameGeometry().size();
  // With the area's centre at x = 500 and a frame 300 wide, the left edge goes to 350.
  dialog.move(area.center().x() - outer.width() / 2, area.center().y() - outer.height() / 2);
}

}  // namespace vamo
