/*
 * Shows the required and the device's version side by side with their labels and notes in
 * answered_ that the dialog was closed. The form can be used again: a caller clears the answer,
 * fills the lines with FormActivate, shows the dialog and then reads answered(). Showing it does
 * neither of the first two steps by itself.
 */
#include "gui/version_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "conversations/version_check.h"
#include "gui/dialog_frame.h"
#include "gui/qt_texts.h"

namespace vamo {

namespace {

void oneLine(QListWidget* list) {
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setTextElideMode(Qt::ElideNone);
  list->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

// Each label and its box share a middle line: 36 + 20 / 2 and 34 + 24 / 2 are both 46.
TVersionForm::TVersionForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("VersionForm"));
  setWindowTitle(QStringLiteral("Invalid device version"));
  setDialogFace(*this, QColor(255, 255, 0), 348, 176);
  Label1 = new QLabel(QStringLiteral("Required version:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1->setGeometry(16, 36, 150, 20);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(176, 34, 129, 24);
  Label2 = new QLabel(QStringLiteral("Device version:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2->setGeometry(16, 76, 150, 20);
  ListBox2 = new QListWidget(this);
  ListBox2->setObjectName(QStringLiteral("ListBox2"));
  ListBox2->setGeometry(176, 74, 129, 24);
  oneLine(ListBox1);
  oneLine(ListBox2);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setGeometry(136, 128, 75, 25);
  noDefaultButtons(*this);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TVersionForm::FormActivate(const DeviceVersion& deviceVersion) {
  // Clearing first keeps one line in each box when the form is shown again.
  ListBox1->clear();
  ListBox1->addItem(toQString(FormatVersion(requiredVersion)));
  ListBox2->clear();
  ListBox2->addItem(toQString(FormatVersion(deviceVersion)));
}

// Close, Escape and the close box all go through reject(), which calls done(), so this one
// override sees them all. The flag is set before the base call, which ends the dialog and lets the
// caller go on to read it.
void TVersionForm::done(int result) {
  answered_ = true;
  QDialog::done(result);
}

void TVersionForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centreOnOwner(*this);
}

}  // namespace vamo
