#pragma once
// TLangForm: the languages of the language list, read once when the dialog is created; OK
// chooses the selected one. Its texts are not translated.
#include <QDialog>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/language_choice.h"

class QComboBox;
class QPushButton;

namespace vamo {

class TLangForm : public QDialog {
 public:
  TLangForm(const std::filesystem::path& listFile, std::string_view currentCode,
            QWidget* parent = nullptr);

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
