/*
 * Offers the given languages in a drop-down box and keeps what OK picked until the caller fetches
 * it. The constructor fills the box from the list's state; OKButtonClick turns the current line
 * into a choice and closes the dialog. The list is the dialog's own, so line numbers and list_
 * stay in step.
 */
#include "gui/language_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "gui/qt_texts.h"

namespace vamo {

TLangForm::TLangForm(LanguageList list, QWidget* parent)
    : QDialog(parent),
      LanguageBox(new QComboBox(this)),
      OKButton(new QPushButton(QStringLiteral("OK"), this)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), this)),
      list_(std::move(list)) {
  setObjectName(QStringLiteral("LangForm"));
  setWindowTitle(QStringLiteral("Select language"));
  setFixedSize(257, 121);
  auto* label = new QLabel(QStringLiteral("Languages:"), this);
  label->setGeometry(16, 12, 200, 16);
  LanguageBox->setObjectName(QStringLiteral("LanguageBox"));
  LanguageBox->setGeometry(16, 32, 225, 24);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(40, 76, 81, 29);
  OKButton->setDefault(true);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setGeometry(136, 76, 81, 29);

  const LanguageBoxState state = languageBoxState(list_);
  QStringList names;
  names.reserve(static_cast<qsizetype>(state.names.size()));
  for (const std::u16string& name : state.names) {
    names.append(toQString(name));
  }
  LanguageBox->addItems(names);
  // With nothing preselected, -1 leaves the box without a current line.
  LanguageBox->setCurrentIndex(state.selected.value_or(-1));
  OKButton->setEnabled(state.okEnabled);

  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TLangForm::OKButtonClick() {
  const int index = LanguageBox->currentIndex();
  // An index of -1 becomes nullopt; when no choice comes back, OK closes the dialog as Cancel
  // does.
  choice_ = languageChoiceAt(list_, index >= 0 ? std::optional<int>(index) : std::nullopt);
  if (choice_) {
    accept();
  } else {
    reject();
  }
}

}  // namespace vamo
