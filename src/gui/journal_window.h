#pragma once
// The run journal as a plain read-only table: time, event, details, control list, total, one
// row per entry, in the current language. It stays open beside the main window and shows each
// new entry as it is written.
#include <QDialog>
#include <filesystem>
#include <optional>

class QTableWidget;

namespace vamo {

struct LanguageTexts;

class JournalWindow : public QDialog {
  Q_OBJECT
 public:
  JournalWindow(const LanguageTexts& texts, QWidget* parent = nullptr);

  // Reads the journal file again (nullopt: there is none to read) and shows it, the last entry
  // in view; a damaged line is left out.
  void reload(const std::optional<std::filesystem::path>& file);
  // The captions of the current language; the rows follow at the next reload.
  void applyTexts();

  QTableWidget* table() const { return table_; }

 private:
  const LanguageTexts& texts_;
  QTableWidget* table_;
};

}  // namespace vamo
