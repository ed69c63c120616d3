#pragma once
// The run journal: one line per run event, appended to a file in the per-user data folder by
// every program that talks to the device (the windows, vamo-cli). A line holds codes and
// values only, so that it reads in whatever language is current when it is shown:
//
//   2026-12-18 21:30:05<TAB>4<TAB>5<TAB>1830<TAB>P12 T30 W P45
//
// the local time, the event's number (RunEventKind), its value, the list's total in seconds and
// the list in short form (P and a program number, T and a pause's seconds, W a wait). Each line
// is written by one append of the whole line, so that two programs writing at once never mix
// their lines; reading skips a line it can't take whole.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/line_reader.h"
#include "compose/control_list.h"
#include "conversations/run_events.h"
#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo {

inline constexpr char kJournalFileName[] = "journal.txt";
// Runs of a simulated or socket device (vamo-demo, vamo-cli --device sim or unix:) are kept
// apart from the real device's, in a journal of their own beside it.
inline constexpr char kSimulatedJournalFileName[] = "journal-simulated.txt";
enum class JournalKind { RealDevice, SimulatedDevice };
inline constexpr size_t kMaxJournalLineBytes = 512;  // longer lines are damaged ones

struct JournalItem {
  char kind = 'P';  // 'P', 'T' or 'W'
  int32_t value = 0;
  bool operator==(const JournalItem&) const = default;
};

struct JournalEntry {
  std::string time;  // local time, "YYYY-MM-DD HH:MM:SS"
  RunEventKind kind = RunEventKind::DownloadStarted;
  int32_t value = 0;
  int64_t totalSeconds = 0;
  std::vector<JournalItem> items;
  bool operator==(const JournalEntry&) const = default;
};

// The entry of an event at this time: the list in short form and its total as the control
// group shows it (programs and pauses).
JournalEntry journalEntryOf(const RunEvent& event, std::string time);
// The line of an entry, without its line end; and back (nullopt for anything but a whole,
// well-formed line).
std::string journalLine(const JournalEntry& entry);
std::optional<JournalEntry> parseJournalLine(std::string_view line);

// The local time now, as the journal writes it.
std::string journalTimeNow();
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a T in place of the space too)
// as the start of a journal time to compare with; nullopt when it is none of them or names a
// day or time that can't be (a 13th month, February 30th, 24:00).
std::optional<std::string> journalSince(std::string_view date);

// $XDG_DATA_HOME/vamo/journal.txt (%APPDATA%\vamo\journal.txt), or journal-simulated.txt beside
// it; nullopt when the folder can't be told.
std::optional<std::filesystem::path> journalPath(JournalKind kind = JournalKind::RealDevice);

// Appends one line in one write, creating the folder and the file as needed. False when it
// can't be written (no folder, no rights, a full disk, not a regular file).
bool appendJournalLine(const std::filesystem::path& file, const JournalEntry& entry);

// A journal read as a stream: each whole, well-formed line is handed on as it is read, and
// nothing of the file is kept (a line longer than kMaxJournalLineBytes is damaged and skipped
// without being kept whole).
struct JournalScan {
  bool opened = false;  // false: no such file yet, or it can't be read (not a regular file)
  int64_t damagedLines = 0;
  uint64_t wholeLinesEnd = 0;  // the offset just past the last line that ended in '\n'
  FileIdentity identity;
};
// The entries from offset from on, in the order they were written, whose time is since or later
// (a journalSince start, or all): lines before it are skipped wherever they stand, as clocks
// can go back. The file's last line without a '\n' is taken when lastUnterminated is true (a
// reader of the whole) and left for a later read otherwise (one that follows the appends).
JournalScan scanJournal(const std::filesystem::path& file, std::string_view since,
                        const std::function<void(JournalEntry&&)>& take, uint64_t from = 0,
                        bool lastUnterminated = true);

struct JournalContents {
  bool opened = false;  // false: no such file yet, or it can't be read
  std::vector<JournalEntry> entries;
  int damagedLines = 0;
};
// Every entry at once, for a journal known to be small (a test's); the programs stream it.
JournalContents readJournal(const std::filesystem::path& file, std::string_view since = {});

// The newest entries of a journal, as a window keeps them, read from the file's end backwards so
// that their number and not the file's size sets the time it takes.
struct JournalTail {
  bool opened = false;
  std::vector<JournalEntry> entries;  // oldest first, at most the number asked for
  bool older = false;                 // the file holds older entries than these
  int64_t damagedLines = 0;           // among the lines read
  uint64_t wholeLinesEnd = 0;
  FileIdentity identity;
};
JournalTail readJournalTail(const std::filesystem::path& file, size_t keep,
                            const std::atomic<bool>* stop = nullptr);

// A journal followed as it grows: the first read takes its newest entries from the end, each
// later one only what was appended since (from the offset where the last stopped), and it
// starts over from the end when the file was replaced or has shrunk.
class JournalFollower {
 public:
  JournalFollower(std::filesystem::path file, size_t keep);

  struct Step {
    bool restart = false;  // entries replace what was shown; otherwise they follow it
    bool opened = false;
    std::vector<JournalEntry> entries;  // at most keep, oldest first
    bool older = false;                 // entries were left out before these
    int64_t damagedLines = 0;           // among the lines this step read
  };
  // stop (when given) ends a long read early; what was read so far is still handed back.
  Step read(const std::atomic<bool>* stop = nullptr);

 private:
  std::filesystem::path file_;
  size_t keep_;
  bool started_ = false;
  uint64_t offset_ = 0;
  FileIdentity identity_;
};

// The journal as the programs keep it: each event becomes an entry with the time now and is
// appended. The first failure is kept for the caller to say once; later events are still
// tried (a folder that comes back, a disk with room again).
class Journal final : public RunObserver {
 public:
  using Clock = std::function<std::string()>;
  // A journal that keeps nothing and never fails (until a program opens its own).
  Journal() = default;
  // The journal in this file; nullopt (no folder for it) fails at the first event.
  explicit Journal(std::optional<std::filesystem::path> file, Clock clock = journalTimeNow);

  void runEvent(const RunEvent& event) override;
  void append(const JournalEntry& entry);

  // True once after the first failure: the caller says it then, and never again.
  bool takeFailure();
  bool failed() const { return failed_; }
  bool on() const { return on_; }
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  bool on_ = false;
  std::optional<std::filesystem::path> file_;
  Clock clock_ = journalTimeNow;
  bool failed_ = false;
  bool failureTaken_ = false;
};

// Passes each event on with its list's program items timed from the library, as the control
// group times them (a program the library lacks: 0). The status dialog's list is read back from
// the device, which tells program numbers only: the times its items carry are those of whatever
// list stood there before. Called on the conversation's thread; the library is not changed while
// a device dialog is open.
class LibraryTimedEvents final : public RunObserver {
 public:
  LibraryTimedEvents(const ProgramLibrary& library, RunObserver& next)
      : library_(library), next_(next) {}
  void runEvent(const RunEvent& event) override;

 private:
  const ProgramLibrary& library_;
  RunObserver& next_;
};

// How an entry reads in the current language: the event's name, its details (a message, an
// item, the self test's outcome), the list in short form and its total.
struct JournalRow {
  std::u16string time;
  std::u16string event;
  std::u16string details;
  std::u16string list;
  std::u16string total;
};
JournalRow journalRow(const JournalEntry& entry, const LanguageTexts& texts);

// The captions of the journal's table (time, event, details, control list, total).
std::vector<std::u16string> journalColumnCaptions(const LanguageTexts& texts);

// The texts the journal shows, by their numbers (dialogTexts), and the messages of the calls
// and of a journal that can't be written.
inline constexpr int kJournalMenuText = 56;
inline constexpr int kJournalTitleText = 57;
inline constexpr int kJournalFirstColumnText = 58;  // to 62
// The event's name: RunEventKind 1 to 11 at 63 to 73, the later ones where there was room.
inline constexpr int kJournalEventTexts[kLastRunEventKind] = {63, 64, 65, 66, 67, 68, 69,
                                                              70, 71, 72, 73, 90, 91};
int journalEventText(RunEventKind kind);  // its dialogTexts number; -1 for no event
inline constexpr int kJournalItemText = 74;
inline constexpr int kJournalTestNotStartedText = 75;
inline constexpr int kJournalTestStartedText = 76;
inline constexpr int kJournalOlderEntriesText = 77;  // the window keeps the newest entries only
inline constexpr int kJournalDamagedLinesText = 78;  // followed by their number
// How many of the newest entries the journal window keeps.
inline constexpr size_t kJournalWindowEntries = 10000;
inline constexpr int kMessageJournalFailed = 18;
inline constexpr int kMessageCallRunEnded = 19;
inline constexpr int kMessageCallWaiting = 20;
inline constexpr int kMessageCallContactLost = 21;

// The message that calls the operator for an event, when it is one that does.
std::optional<int> callMessageFor(RunEventKind kind);

}  // namespace vamo
