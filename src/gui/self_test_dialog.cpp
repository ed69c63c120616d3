/*
 * Shows a red warning with two lines of text and keeps the operator's choice in warning_, apart
 * from the dialog's own result code. Each button's handler records the choice first and then ends
 * the dialog, so startChosen() already holds the answer when the caller gets control back. Showing
 * the dialog again resets warning_, so the answer must be read before the next showing.
 */
#include "gui/self_test_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "gui/dialog_frame.h"

namespace vamo {

namespace {

// The layout is symmetric in this width: the labels keep 16 on both sides, and with Cancel from 96
// and Start ending at 306 + 121 = 427, 523 - 427 = 96 is left on the right too.
constexpr int kClientWidth = 523;
constexpr int kClientHeight = 185;
const QColor kWarningFace(255, 0, 0);
const QColor kButtonFace(176, 0, 0);  // dark enough for the white button text to be read

}  // namespace

TSTWForm::TSTWForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("STWForm"));
  setWindowTitle(QStringLiteral("Self test warning"));
  setDialogFace(*this, kWarningFace, kClientWidth, kClientHeight);
  QFont font = this->font();
  font.setPixelSize(16);
  font.setBold(true);
  setFont(font);
  QPalette text = palette();
  text.setColor(QPalette::WindowText, Qt::white);
  setPalette(text);

  Label1 = new QLabel(QStringLiteral("Insert the required accessories to the device."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(16, 28, kClientWidth - 32, 26);
  Label1->setAlignment(Qt::AlignCenter);
  Label2 = new QLabel(QStringLiteral("Press Start to begin the test, Cancel to exit."), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(16, 64, kClientWidth - 32, 26);
  Label2->setAlignment(Qt::AlignCenter);

  // The buttons would inherit the dialog's bold font, so they get a copy of it with bold off and
  // the same 16 pixels.
  QFont buttonFont = font;
  buttonFont.setBold(false);
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Button, kButtonFace);
  buttonFace.setColor(QPalette::ButtonText, Qt::white);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setGeometry(96, 124, 121, 37);
  StartButton = new QPushButton(QStringLiteral("Start"), this);
  StartButton->setObjectName(QStringLiteral("StartButton"));
  StartButton->setGeometry(306, 124, 121, 37);
  for (QPushButton* b : {CancelButton, StartButton}) {
    b->setFont(buttonFont);
    b->setPalette(buttonFace);
  }
  noDefaultButtons(*this);
  connect(CancelButton, &QPushButton::clicked, this, &TSTWForm::CancelButtonClick);
  connect(StartButton, &QPushButton::clicked, this, &TSTWForm::StartButtonClick);
}

void TSTWForm::StartButtonClick() {
  warning_.StartButtonClick();
  accept();
}

// Escape and the close box reach reject() without this handler; startChosen() then stays as
// FormActivate left it at the showing.
void TSTWForm::CancelButtonClick() {
  warning_.CancelButtonClick();
  reject();
}

void TSTWForm::showEvent(QShowEvent* event) {
  warning_.FormActivate();  // each showing starts without a choice
  QDialog::showEvent(event);
  centreOnOwner(*this);
}

}  // namespace vamo
