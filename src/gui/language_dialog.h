#pragma once
// TLangForm: the languages of the language list, which the main window reads once at start-up;
// OK chooses the selected one. Its texts are not translated.
#include <QDialog>
#include <optional>

#include "app/language_choice.h"

class QComboBox;
class QPushButton;

namespace vamo {

class TLangForm : public QDialog {
 public:
  explicit TLangForm(LanguageList list, QWidget* parent = nullptr);

  // languageChosen is cleared before each showing.
  void clearChoice() { choice_.reset(); }
  const std::optional<LanguageChoice>& choice() const { return choice_; }

  QComboBox* LanguageBox;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 private:
  void OKButtonClick();

  LanguageList list_;
  std::optional<LanguageChoice> choice_;
};

}  // namespace vamo
