#include "gui/warning_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include "gui/dialog_frame.h"

namespace vamo {

namespace {

constexpr int kImageWidth = 51;
constexpr int kImageHeight = 49;

// A yellow warning triangle with a black rim and an exclamation mark.
QPixmap warningTriangle() {
  QPixmap picture(kImageWidth, kImageHeight);
  // A new pixmap has undefined contents; the fill makes the area around the triangle see-through.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath triangle;
  // Dividing by 2.0 keeps the half pixel, 25.5 for a width of 51. The corners stay at least 2 from
  // the edge because half of the 2.5 wide rim, 1.25, lies outside the path.
  triangle.moveTo(kImageWidth / 2.0, 2.0);
  triangle.lineTo(kImageWidth - 2.0, kImageHeight - 3.0);
  triangle.lineTo(2.0, kImageHeight - 3.0);
  triangle.closeSubpath();
  p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(255, 221, 0));
  p.drawPath(triangle);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  const qreal cx = kImageWidth / 2.0;
  QPainterPath bar;
  // The bar narrows from 7 to 4 wide and ends at 33; the dot below spans 36 to 42, clear of the
  // triangle's base at 46.
  bar.moveTo(cx - 3.5, 15.0);
  bar.lineTo(cx + 3.5, 15.0);
  bar.lineTo(cx + 2.0, 33.0);
  bar.lineTo(cx - 2.0, 33.0);
  bar.closeSubpath();
  p.drawPath(bar);
  p.drawEllipse(QPointF(cx, 39.0), 3.0, 3.0);
  return picture;
}

}  // namespace

TWForm::TWForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WForm"));
  setWindowTitle(QStringLiteral("Warning"));
  setDialogFace(*this, kDialogFace, 340, 137);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, kImageWidth, kImageHeight);
  Image1->setPixmap(warningTriangle());
  Label1 = new QLabel(QStringLiteral("There's a process running"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(72, 16, 260, 20);
  Label2 = new QLabel(QStringLiteral("in the equipment."), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(72, 38, 260, 20);
  AbortButton = new QPushButton(QStringLiteral("Abort"), this);
  AbortButton->setObjectName(QStringLiteral("AbortButton"));
  AbortButton->setGeometry(16, 96, 121, 29);
  ContButton = new QPushButton(QStringLiteral("Continue processing"), this);
  ContButton->setObjectName(QStringLiteral("ContButton"));
  ContButton->setGeometry(186, 96, 139, 29);
  noDefaultButtons(*this);
  connect(AbortButton, &QPushButton::clicked, this, &TWForm::AbortButtonClick);
  connect(ContButton, &QPushButton::clicked, this, &TWForm::ContButtonClick);
}

// The answer is stored before the dialog ends, so the caller finds it when control returns.
void TWForm::ContButtonClick() {
  answer_ = true;
  QDialog::done(QDialog::Accepted);
}

void TWForm::AbortButtonClick() {
  answer_ = false;
  QDialog::done(QDialog::Rejected);
}

void TWForm::done(int result) {
  // The close box ends here without a choice: that is Abort.
  if (!answer_) {
    answer_ = false;
  }
  QDialog::done(result);
}

void TWForm::keyPressEvent(QKeyEvent* event) {
  // QDialog takes Escape for reject(), which would be the close box's Abort.
  if (event->matches(QKeySequence::Cancel)) {
    // Accepting the key also keeps it from being passed on to the parent widget. The close box
    // does not come through here and still ends the dialog.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TWForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centreOnOwner(*this);
  // The choice that changes nothing on the device has the focus, so that Space, which presses
  // the focused button, never aborts a running therapy.
  ContButton->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace vamo
