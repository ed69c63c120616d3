#include "gui/journal_window.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "base/u16.h"
#include "format/language_texts.h"

namespace vamo {

namespace {

QString qtText(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kColumns = 5;
// Rows whose widths set a column's: enough for the ones in view and some around them, few
// enough that a full window sizes its columns in a moment.
constexpr int kRowsMeasured = 200;

}  // namespace

// The entries shown, oldest first; their texts are made when the view asks for them, in the
// language of the moment.
class JournalModel final : public QAbstractTableModel {
 public:
  JournalModel(const LanguageTexts& texts, QObject* parent)
      : QAbstractTableModel(parent), texts_(texts) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= kColumns) {
      return {};
    }
    const JournalRow row = journalRow(entries_[static_cast<size_t>(index.row())], texts_);
    const std::u16string* columns[kColumns] = {&row.time, &row.event, &row.details, &row.list,
                                               &row.total};
    return qtText(*columns[index.column()]);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns) {
      return {};
    }
    return qtText(journalColumnCaptions(texts_)[static_cast<size_t>(section)]);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  void replace(std::vector<JournalEntry> entries) {
    beginResetModel();
    entries_.assign(std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    endResetModel();
  }
  // Appends, then drops the oldest beyond keep; true when any was dropped.
  bool append(std::vector<JournalEntry> entries, size_t keep) {
    if (entries.empty()) {
      return false;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    for (JournalEntry& entry : entries) {
      entries_.push_back(std::move(entry));
    }
    endInsertRows();
    if (entries_.size() <= keep) {
      return false;
    }
    const size_t excess = entries_.size() - keep;
    beginRemoveRows({}, 0, static_cast<int>(excess) - 1);
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(excess));
    endRemoveRows();
    return true;
  }
  void textsChanged() {
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
    if (!entries_.empty()) {
      emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::DisplayRole});
    }
  }

 private:
  const LanguageTexts& texts_;
  std::deque<JournalEntry> entries_;
};

JournalWindow::JournalWindow(const LanguageTexts& texts, QWidget* parent, size_t keep)
    : QDialog(parent), texts_(texts), keep_(std::max<size_t>(keep, 1)) {
  setObjectName(QStringLiteral("JournalForm"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setSizeGripEnabled(true);
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("JournalNote"));
  note_->setWordWrap(true);
  note_->hide();
  model_ = new JournalModel(texts_, this);
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("JournalTable"));
  table_->setModel(model_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setWordWrap(false);
  table_->verticalHeader()->setVisible(false);
  // Rows of one height, told once rather than measured row by row.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setResizeContentsPrecision(kRowsMeasured);
  table_->horizontalHeader()->setStretchLastSection(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note_);
  layout->addWidget(table_);
  resize(760, 420);
  applyTexts();
  reader_ = std::thread([this] { readerLoop(); });
}

JournalWindow::~JournalWindow() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  stop_ = true;
  wake_.notify_one();
  reader_.join();
}

void JournalWindow::applyTexts() {
  const std::u16string& title = texts_.dialogTexts[static_cast<size_t>(kJournalTitleText)];
  setWindowTitle(qtText(title));
  table_->setAccessibleName(qtText(title));
  model_->textsChanged();
  showNote();
}

void JournalWindow::follow(const std::optional<std::filesystem::path>& file) {
  if (file != shown_) {
    shown_ = file;
    const std::lock_guard<std::mutex> lock(mutex_);
    file_ = file;
    ++generation_;
  }
  ask();
}

void JournalWindow::readAppended() {
  ask();
}

void JournalWindow::ask() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    readWanted_ = true;
    askedSoFar_ = ++asked_;
  }
  wake_.notify_one();
}

void JournalWindow::readerLoop() {
  std::optional<JournalFollower> follower;
  uint64_t followed = 0;  // the generation the follower reads
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || readWanted_; });
    if (quit_) {
      return;
    }
    readWanted_ = false;
    // This read answers every ask made until now: they all wanted what the file holds now.
    const uint64_t answers = askedSoFar_;
    const uint64_t generation = generation_;
    if (!follower || followed != generation) {
      follower.reset();
      if (file_) {
        follower.emplace(*file_, keep_);
      }
      followed = generation;
    }
    lock.unlock();
    JournalFollower::Step step;
    if (follower) {
      step = follower->read(&stop_);
    } else {
      step.restart = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this, step = std::move(step), generation, answers]() mutable {
          take(std::move(step), generation, answers);
        },
        Qt::QueuedConnection);
    lock.lock();
  }
}

void JournalWindow::take(JournalFollower::Step step, uint64_t generation, uint64_t answers) {
  answered_ = std::max(answered_, answers);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_) {
      return;  // of a file no longer shown
    }
  }
  if (step.restart) {
    model_->replace(std::move(step.entries));
    older_ = step.older;
    damagedLines_ = step.damagedLines;
    fitColumns();
    newestWanted_ = true;
  } else {
    older_ = model_->append(std::move(step.entries), keep_) || older_ || step.older;
    damagedLines_ += step.damagedLines;
  }
  if (newestWanted_) {
    selectNewest();
  }
  showNote();
  if (model_->rowCount() > 0) {
    table_->scrollToBottom();
  }
}

void JournalWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  newestWanted_ = true;
  selectNewest();
}

// The newest entry selected, the one the operator most likely looks for; once there is one,
// the operator's own choice stays until the window opens again.
void JournalWindow::selectNewest() {
  if (model_->rowCount() > 0) {
    table_->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
    table_->scrollToBottom();
    newestWanted_ = false;
  }
}

void JournalWindow::fitColumns() {
  // Measured without the stretch, which would count the last column at the width it was
  // stretched to.
  QHeaderView* header = table_->horizontalHeader();
  header->setStretchLastSection(false);
  table_->resizeColumnsToContents();
  // Every column in view at the window's size: a column wider than its share (a long list, a
  // long message) gives up its excess, the list first, and shows its text cut; the time, the
  // event and the total keep their width.
  const int room =
      table_->width() - 2 * table_->frameWidth() - table_->verticalScrollBar()->sizeHint().width();
  int total = 0;
  for (int c = 0; c < kColumns; ++c) {
    total += header->sectionSize(c);
  }
  const int minimum = std::max(header->minimumSectionSize(), fontMetrics().averageCharWidth() * 8);
  for (const int c : {3, 2}) {
    const int excess = total - room;
    if (excess <= 0) {
      break;
    }
    const int size = header->sectionSize(c);
    const int fitted = std::max(minimum, size - excess);
    header->resizeSection(c, fitted);
    total -= size - fitted;
  }
  header->setStretchLastSection(true);
}

void JournalWindow::showNote() {
  QStringList lines;
  if (older_) {
    lines << qtText(texts_.dialogTexts[static_cast<size_t>(kJournalOlderEntriesText)]);
  }
  if (damagedLines_ > 0) {
    lines << qtText(texts_.dialogTexts[static_cast<size_t>(kJournalDamagedLinesText)]) +
                 QString::number(damagedLines_);
  }
  note_->setText(lines.join(QLatin1Char('\n')));
  note_->setVisible(!lines.isEmpty());
}

}  // namespace vamo
