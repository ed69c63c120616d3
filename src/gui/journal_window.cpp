/*
 * Fills a five-column table from the journal file and words its title and columns in the current
 * language. The constructor builds an empty table; reload then sets the captions again, reads the
 * file and replaces the rows, so a language change needs only another reload. The texts are held
 * by reference and must outlive the window.
 */
#include "gui/journal_window.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/journal.h"
#include "format/language_texts.h"

namespace vamo {

namespace {

QString qtText(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

JournalWindow::JournalWindow(const LanguageTexts& texts, QWidget* parent)
    : QDialog(parent), texts_(texts) {
  setObjectName(QStringLiteral("JournalForm"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setSizeGripEnabled(true);
  table_ = new QTableWidget(0, 5, this);
  table_->setObjectName(QStringLiteral("JournalTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setWordWrap(false);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  resize(760, 420);
  applyTexts();
}

void JournalWindow::applyTexts() {
  const std::u16string& title = texts_.dialogTexts[static_cast<size_t>(kJournalTitleText)];
  setWindowTitle(qtText(title));
  table_->setAccessibleName(qtText(title));
  QStringList captions;
  for (const std::u16string& caption : journalColumnCaptions(texts_)) {
    captions << qtText(caption);
  }
  table_->setHorizontalHeaderLabels(captions);
}

void JournalWindow::reload(const std::optional<std::filesystem::path>& file) {
  applyTexts();
  // Without a file the contents are empty, so the row count becomes 0 and earlier rows disappear.
  const JournalContents contents = file ? readJournal(*file) : JournalContents{};
  // The rows must exist before their cells are set; three entries make rows 0 to 2.
  table_->setRowCount(static_cast<int>(contents.entries.size()));
  int row = 0;
  for (const JournalEntry& entry : contents.entries) {
    const JournalRow r = journalRow(entry, texts_);
    int column = 0;
    for (const std::u16string* text : {&r.time, &r.event, &r.details, &r.list, &r.total}) {
      auto* item = new QTableWidgetItem(qtText(*text));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      // The table takes over the item and deletes the one that held this cell before.
      table_->setItem(row, column++, item);
    }
    ++row;
  }
  table_->resizeColumnsToContents();
  table_->horizontalHeader()->setStretchLastSection(true);
  if (row > 0) {
    table_->scrollToBottom();
  }
}

}  // namespace vamo
