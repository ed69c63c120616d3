#pragma once
// The run journal as a plain read-only table: time, event, details, control list, total, one
// row per entry, in the current language. It stays open beside the main window and shows each
// new entry as it is written. It keeps the newest entries only (a line above the table says
// where the older ones are printed), and reads the file on a thread of its own: at first its
// newest entries from the end, then only what was appended since, so that neither the
// journal's size nor its growth holds the window.
#include <QDialog>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "app/journal.h"

class QLabel;
class QTableView;

namespace vamo {

struct LanguageTexts;
class JournalModel;

class JournalWindow : public QDialog {
  Q_OBJECT
 public:
  // keep: how many of the newest entries it shows.
  JournalWindow(const LanguageTexts& texts, QWidget* parent = nullptr,
                size_t keep = kJournalWindowEntries);
  ~JournalWindow() override;

  // Shows this journal file (nullopt: there is none to read): a file other than the one shown
  // is read from its end anew; the same one is read on from where the last read stopped. The
  // read is done off this thread; its rows come with a later event.
  void follow(const std::optional<std::filesystem::path>& file);
  // What was appended to the file shown, read off this thread.
  void readAppended();
  // The captions and the rows in the current language.
  void applyTexts();

  QTableView* table() const { return table_; }
  // The line above the table: older entries left out, damaged lines; hidden when neither.
  QLabel* note() const { return note_; }
  // True while a read is asked for or under way (its rows not yet shown).
  bool reading() const { return answered_ < asked_; }

 protected:
  // Each opening shows the newest entry selected, those read with it too.
  void showEvent(QShowEvent* event) override;

 private:
  void selectNewest();
  void readerLoop();
  void ask();
  void take(JournalFollower::Step step, uint64_t generation, uint64_t answers);
  void showNote();
  // The columns as wide as their texts, cut where that is needed for all of them to show.
  void fitColumns();

  const LanguageTexts& texts_;
  size_t keep_;
  QTableView* table_;
  JournalModel* model_;
  QLabel* note_;
  bool older_ = false;
  bool newestWanted_ = true;  // the window opened: the rows that come select their newest
  int64_t damagedLines_ = 0;
  uint64_t asked_ = 0;     // reads asked for, on this thread
  uint64_t answered_ = 0;  // of them, those whose rows have come
  std::optional<std::filesystem::path> shown_;

  // The reader thread and what it is asked.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool readWanted_ = false;
  uint64_t askedSoFar_ = 0;  // asked_, as the reader sees it
  uint64_t generation_ = 0;  // a new file: reads of the one before are dropped
  std::optional<std::filesystem::path> file_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace vamo
