/*
 * Turns run events into lines of text and back, appends them to a file, and reads that file whole,
 * from its end or as it grows. On the way in, Journal::runEvent stamps an event with the time,
 * journalEntryOf shortens its list, and appendJournalLine writes the line. On the way out,
 * scanJournal and readJournalTail pass their lines through takeLine and parseJournalLine, so both
 * judge damage alike. JournalFollower joins the two readers: the tail read sets an offset and a
 * file identity, and later scans go on from there. Words in a language enter only in journalRow
 * and journalColumnCaptions.
 */
#include "app/journal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "app/user_data.h"
#include "base/file_bytes.h"
#include "base/u16.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vamo {

namespace fs = std::filesystem;

namespace {

// The whole text must be one decimal number: from_chars takes a leading minus but no plus or
// space, and ptr must reach the end, so "12x" fails. The 12 character bound keeps the number far
// inside int64_t. out may already be changed when the answer is false.
bool parseInt(std::string_view text, int64_t& out) {
  if (text.empty() || text.size() > 12) {
    return false;
  }
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Separators are never merged: n of them give n + 1 fields, some perhaps empty, and an empty line
// gives one empty field. The fields are views into line's characters and must not outlive them.
std::vector<std::string_view> splitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find(separator, start);
    if (at == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, at - start));
    start = at + 1;
  }
}

// "YYYY-MM-DD HH:MM:SS" with digits where digits belong.
bool wellFormedTime(std::string_view t) {
  // Checks the shape only, so "2026-99-99 99:99:99" passes; journalSince adds the calendar checks
  // for itself.
  static constexpr std::string_view shape = "0000-00-00 00:00:00";
  if (t.size() != shape.size()) {
    return false;
  }
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(t[i])) != 0;
    if (shape[i] == '0' ? !digit : t[i] != shape[i]) {
      return false;
    }
  }
  return true;
}

// Minutes are not carried into hours: 1830 gives "30:30" and 3700 gives "61:40".
std::u16string minutesAndSeconds(int64_t seconds) {
  return format16("%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
}

// A number outside the table gives an empty text, which lets journalRow pass on the -1 of
// journalEventText unchecked.
std::u16string dialogText(const LanguageTexts& texts, int k) {
  return k >= 0 && k < kDialogTextCount ? texts.dialogTexts[static_cast<size_t>(k)]
                                        : std::u16string();
}

}  // namespace

JournalEntry journalEntryOf(const RunEvent& event, std::string time) {
  JournalEntry entry;
  entry.time = std::move(time);
  entry.kind = event.kind;
  entry.value = event.value;
  // The count comes with the event, so it is held to the array's bounds before it serves as an
  // index.
  const int count = std::clamp(event.list.count, 0, kMaxControlItems);
  for (int i = 0; i < count; ++i) {
    const ControlItem& item = event.list.items[static_cast<size_t>(i)];
    if (item.kind == kKindProgram) {
      // A program's seconds go into the total alone; its item keeps just the number. A line read
      // back can therefore not have its total worked out again from its items.
      entry.items.push_back({'P', item.program});
      entry.totalSeconds += item.seconds;
    } else if (item.kind == kKindPause) {
      entry.items.push_back({'T', item.seconds});
      entry.totalSeconds += item.seconds;
    } else {
      entry.items.push_back({'W', 0});
    }
  }
  return entry;
}

std::string journalLine(const JournalEntry& entry) {
  std::string line = entry.time;
  line += '\t';
  line += std::to_string(static_cast<int>(entry.kind));
  line += '\t';
  line += std::to_string(entry.value);
  line += '\t';
  line += std::to_string(entry.totalSeconds);
  line += '\t';
  // An entry without items still ends in the fourth tab, so the line keeps the five fields that
  // parseJournalLine asks for.
  bool first = true;
  for (const JournalItem& item : entry.items) {
    if (!first) {
      line += ' ';
    }
    first = false;
    line += item.kind;
    if (item.kind != 'W') {
      line += std::to_string(item.value);
    }
  }
  return line;
}

std::optional<JournalEntry> parseJournalLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  // Measured after the '\r' is gone, so a line at the bound is still taken when it ends in "\r\n".
  if (line.size() > kMaxJournalLineBytes) {
    return std::nullopt;
  }
  const std::vector<std::string_view> fields = splitFields(line, '\t');
  if (fields.size() != 5 || !wellFormedTime(fields[0])) {
    return std::nullopt;
  }
  JournalEntry entry;
  entry.time = std::string(fields[0]);
  int64_t kind = 0;
  int64_t value = 0;
  // The ranges are checked on the 64-bit numbers, before the casts below narrow them to the enum
  // and to int32_t.
  if (!parseInt(fields[1], kind) || kind < 1 || kind > kLastRunEventKind ||
      !parseInt(fields[2], value) || value < -1000000 || value > 1000000 ||
      !parseInt(fields[3], entry.totalSeconds) || entry.totalSeconds < 0) {
    return std::nullopt;
  }
  entry.kind = static_cast<RunEventKind>(kind);
  entry.value = static_cast<int32_t>(value);
  if (!fields[4].empty()) {
    for (std::string_view token : splitFields(fields[4], ' ')) {
      // Two spaces in a row, or one at either end of the list, give an empty token and so refuse
      // the line. The item bound makes a list longer than a control list can be count as damage
      // too.
      if (token.empty() || entry.items.size() >= static_cast<size_t>(kMaxControlItems)) {
        return std::nullopt;
      }
      JournalItem item{token[0], 0};
      if (item.kind == 'W') {
        if (token.size() != 1) {
          return std::nullopt;
        }
      } else {
        int64_t n = 0;
        // A bare "P" or "T" fails as well: the rest of its token is empty, which parseInt refuses.
        if ((item.kind != 'P' && item.kind != 'T') || !parseInt(token.substr(1), n) || n < 0 ||
            n > 1000000) {
          return std::nullopt;
        }
        item.value = static_cast<int32_t>(n);
      }
      entry.items.push_back(item);
    }
  }
  return entry;
}

std::string journalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::optional<std::string> journalSince(std::string_view date) {
  std::string t(date);
  if (t.size() > 10 && t[10] == 'T') {
    t[10] = ' ';
  }
  static constexpr std::string_view full = "2000-01-01 00:00:00";
  // These are the lengths of a day, a time to the minute and a time to the second. The check must
  // come before full.substr, which throws for a start past its end. The rest is then filled from
  // full: "2026-12-18 21:30" gains ":00" and becomes a whole time.
  if (t.size() != 10 && t.size() != 16 && t.size() != 19) {
    return std::nullopt;
  }
  // Checked against a whole time, filled up from a time of the same shape.
  const std::string whole = t + std::string(full.substr(t.size()));
  if (!wellFormedTime(whole)) {
    return std::nullopt;
  }
  // Reads n digits from position at; wellFormedTime has already made sure that digits stand at the
  // positions asked for below.
  const auto number = [&whole](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      v = v * 10 + (whole[i] - '0');
    }
    return v;
  };
  const int year = number(0, 4);
  const int month = number(5, 2);
  const int day = number(8, 2);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1 || month < 1 || month > 12) {
    return std::nullopt;
  }
  const int monthDays = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > monthDays || number(11, 2) > 23 || number(14, 2) > 59 ||
      number(17, 2) > 59) {
    return std::nullopt;
  }
  // Returned as short as it was given, not filled up: scanJournal compares only this many
  // characters, so a bare day matches each time on that day.
  return t;
}

std::optional<fs::path> journalPath(JournalKind kind) {
  if (const auto dir = userDataDir()) {
    return *dir /
           (kind == JournalKind::SimulatedDevice ? kSimulatedJournalFileName : kJournalFileName);
  }
  return std::nullopt;
}

bool appendJournalLine(const fs::path& file, const JournalEntry& entry) {
  const std::string line = journalLine(entry) + "\n";
  std::error_code ec;
  if (file.has_parent_path()) {
    // The error is not looked at here: if the folder is still lacking, opening the file below
    // fails and gives the answer.
    fs::create_directories(file.parent_path(), ec);
  }
#ifdef _WIN32
  // FILE_APPEND_DATA alone: every write goes to the end of the file at that moment.
  HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool ok = GetFileType(h) == FILE_TYPE_DISK;
  DWORD written = 0;
  ok = ok && WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
       written == line.size();
  CloseHandle(h);
  return ok;
#else
  // O_APPEND makes each write land whole at the end, whoever else appends; O_NONBLOCK keeps a
  // FIFO put in the journal's place from holding the program. A new journal is the operator's
  // own: readable by its owner alone.
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    return false;
  }
  struct stat st {};
  // The open can succeed on something other than a plain file, such as a device or a FIFO with a
  // reader, so the type is checked on the descriptor itself before anything is written.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    ssize_t n = 0;
    do {
      // Tried again only when a signal came before any byte was written, so the line can't land
      // twice. A short write is not continued, since another program's line may already follow it;
      // it counts as a failure.
      n = ::write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    ok = n == static_cast<ssize_t>(line.size());
  }
  // close stands first so that it runs even when ok is already false; an error it reports also
  // makes the append a failure.
  ok = ::close(fd) == 0 && ok;
  return ok;
#endif
}

namespace {

// A line as the journal reads it: empty lines are nothing, anything but a whole, well-formed
// line is damaged.
enum class LineIs { Empty, Entry, Damaged };
LineIs takeLine(LineReader::Got got, std::string_view line, std::optional<JournalEntry>& entry) {
  // Asked first because readJournalTail may have emptied the text of a line over the bound, which
  // would otherwise pass for an empty line.
  if (got == LineReader::Got::TooLong) {
    return LineIs::Damaged;
  }
  if (line.empty() || line == "\r") {
    return LineIs::Empty;
  }
  entry = parseJournalLine(line);
  return entry ? LineIs::Entry : LineIs::Damaged;
}

// Room for the bound and a '\r' before the '\n'.
constexpr size_t kReadBound = kMaxJournalLineBytes + 1;

}  // namespace

JournalScan scanJournal(const fs::path& file, std::string_view since,
                        const std::function<void(JournalEntry&&)>& take, uint64_t from,
                        bool lastUnterminated) {
  JournalScan scan;
  const InputFile in = openInputFile(file);
  if (!in) {
    return scan;
  }
  const std::optional<OpenFileState> state = openFileState(in.get());
  if (!state || !state->regular || (from > 0 && !seekFile(in.get(), from))) {
    return scan;
  }
  scan.opened = true;
  scan.identity = state->identity;
  LineReader reader(in.get(), kReadBound, from);
  std::string_view line;
  for (LineReader::Got got = reader.next(line); got != LineReader::Got::End;
       got = reader.next(line)) {
    // Leaves the unfinished line uncounted, neither entry nor damage, so a follower can read it
    // once its '\n' is there.
    if (!reader.terminated() && !lastUnterminated) {
      break;
    }
    std::optional<JournalEntry> entry;
    switch (takeLine(got, line, entry)) {
      case LineIs::Empty:
        break;
      case LineIs::Damaged:
        ++scan.damagedLines;
        break;
      case LineIs::Entry:
        // Year-first times with fixed widths sort as text, so comparing the first since.size()
        // characters is enough: with "2026-12-18", an entry of "2026-12-18 00:00:00" compares
        // equal and is taken.
        if (since.empty() || entry->time.compare(0, since.size(), since) >= 0) {
          take(std::move(*entry));
        }
        break;
    }
  }
  scan.wholeLinesEnd = reader.wholeLinesEnd();
  return scan;
}

JournalContents readJournal(const fs::path& file, std::string_view since) {
  JournalContents contents;
  const JournalScan scan = scanJournal(
      file, since, [&](JournalEntry&& entry) { contents.entries.push_back(std::move(entry)); });
  contents.opened = scan.opened;
  // The scan counts in 64 bits; the count is capped so that it fits the int here.
  contents.damagedLines = static_cast<int>(std::min<int64_t>(scan.damagedLines, INT32_MAX));
  return contents;
}

JournalTail readJournalTail(const fs::path& file, size_t keep, const std::atomic<bool>* stop) {
  JournalTail tail;
  const InputFile in = openInputFile(file);
  if (!in) {
    return tail;
  }
  const std::optional<OpenFileState> state = openFileState(in.get());
  if (!state || !state->regular) {
    return tail;
  }
  tail.opened = true;
  tail.identity = state->identity;
  constexpr size_t kChunk = size_t{1} << 16;
  std::vector<char> chunk(kChunk);
  // Where the whole lines end: after the last '\n' of the file as it stands. What follows it
  // is a line still being written, or a cut one, for a later read to take once it is whole.
  uint64_t pos = state->size;
  bool found = false;
  while (pos > 0 && !found) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(pos, kChunk));
    if (!seekFile(in.get(), pos - n) || std::fread(chunk.data(), 1, n, in.get()) != n) {
      return tail;
    }
    for (size_t i = n; i > 0; --i) {
      if (chunk[i - 1] == '\n') {
        // i is one past the '\n' within the chunk and pos - n is the chunk's place in the file.
        // For "A\nB\nC", pos and n are 5 and i is 4, so the whole lines end at 4 and the "C" is
        // left out. A file without '\n' ends the loop with pos 0.
        pos = pos - n + i;
        found = true;
        break;
      }
    }
    if (!found) {
      pos -= n;
    }
  }
  tail.wholeLinesEnd = pos;
  // Backwards from there, a chunk at a time: line holds the end of the line that crosses the
  // chunk's start, while it is within the bound.
  std::vector<JournalEntry> newestFirst;
  std::string line;
  uint64_t lineLength = 0;
  bool first = true;  // the '\n' that ends the whole lines is no line's start
  // Judges the line gathered so far and clears it for the one before it in the file. An entry
  // found when keep are already held is dropped and only sets older, which ends the reading; so
  // older means that a further well-formed entry was really seen.
  const auto finish = [&]() {
    std::optional<JournalEntry> entry;
    const LineReader::Got got =
        lineLength > kReadBound ? LineReader::Got::TooLong : LineReader::Got::Line;
    switch (takeLine(got, line, entry)) {
      case LineIs::Empty:
        break;
      case LineIs::Damaged:
        ++tail.damagedLines;
        break;
      case LineIs::Entry:
        if (newestFirst.size() == keep) {
          tail.older = true;
        } else {
          newestFirst.push_back(std::move(*entry));
        }
        break;
    }
    line.clear();
    lineLength = 0;
  };
  while (pos > 0 && !tail.older) {
    // Looked at once for each chunk. wholeLinesEnd is already set by then, so a read ended early
    // still tells where the next one goes on.
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      break;
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(pos, kChunk));
    if (!seekFile(in.get(), pos - n) || std::fread(chunk.data(), 1, n, in.get()) != n) {
      break;
    }
    pos -= n;
    size_t end = n;  // the part of the chunk after the '\n' found last
    for (size_t i = n; i > 0 && !tail.older; --i) {
      if (chunk[i - 1] != '\n') {
        continue;
      }
      if (first) {
        first = false;
      } else {
        const size_t part = end - i;
        // The length is counted even when the text is no longer kept, so an overlong line is known
        // as such without being held in memory. Parts go in at the front because reading runs
        // backwards.
        lineLength += part;
        if (lineLength <= kReadBound) {
          line.insert(0, chunk.data() + i, part);
        }
        finish();
      }
      end = i - 1;
    }
    // What is left before the chunk's first '\n' is the end of a line that starts in an earlier
    // chunk, or at the start of the file. At offset 0 no '\n' comes before it to finish it, so it
    // is finished here.
    if (!tail.older) {
      lineLength += end;
      if (lineLength <= kReadBound) {
        line.insert(0, chunk.data(), end);
      } else {
        line.clear();
      }
      if (pos == 0 && !first) {
        finish();  // the file's first line
      }
    }
  }
  tail.entries.assign(std::make_move_iterator(newestFirst.rbegin()),
                      std::make_move_iterator(newestFirst.rend()));
  return tail;
}

// At least one entry is kept: the ring in read writes to ring[next] and takes next modulo keep_,
// and neither works with 0.
JournalFollower::JournalFollower(fs::path file, size_t keep)
    : file_(std::move(file)), keep_(std::max<size_t>(keep, 1)) {}

JournalFollower::Step JournalFollower::read(const std::atomic<bool>* stop) {
  Step step;
  if (started_) {
    // Only what was appended, when the file is still the one read before and has not shrunk.
    const InputFile in = openInputFile(file_);
    const std::optional<OpenFileState> state = in ? openFileState(in.get()) : std::nullopt;
    // The size alone would not do: a new file under the same name may already be longer than the
    // old offset. When a check fails, step.opened stays false and the tail is read anew.
    if (state && state->regular && state->identity == identity_ && state->size >= offset_) {
      step.opened = true;
      if (state->size == offset_) {
        return step;
      }
    }
  }
  if (!step.opened) {
    const JournalTail tail = readJournalTail(file_, keep_, stop);
    // While the file can't be opened this stays false, so each read tries the tail again and
    // reports a restart without entries.
    started_ = tail.opened;
    offset_ = tail.wholeLinesEnd;
    identity_ = tail.identity;
    step.restart = true;
    step.opened = tail.opened;
    step.entries = std::move(tail.entries);
    step.older = tail.older;
    step.damagedLines = tail.damagedLines;
    return step;
  }
  // A ring of the newest keep entries of what was appended.
  std::vector<JournalEntry> ring;
  size_t next = 0;
  const JournalScan scan = scanJournal(
      file_, {},
      [&](JournalEntry&& entry) {
        if (ring.size() < keep_) {
          ring.push_back(std::move(entry));
        } else {
          // Once the ring is full, next is the place of the oldest entry. With keep 3 and entries
          // A to E, the ring ends as D E C with next 2, and the rotation below makes it C D E.
          ring[next] = std::move(entry);
          next = (next + 1) % keep_;
          step.older = true;
        }
      },
      offset_, false);
  // scanJournal opens the file by its path a second time, so it may have met another file than the
  // check above. Those entries are dropped with this step. The call below goes no deeper than
  // once, as started_ is false and it takes the tail branch.
  if (!scan.opened || scan.identity != identity_) {
    started_ = false;  // replaced between the two looks: the next read starts over
    return read(stop);
  }
  // Stops before an unfinished last line, so the next read takes that line from its start.
  offset_ = scan.wholeLinesEnd;
  step.damagedLines = scan.damagedLines;
  std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(next), ring.end());
  step.entries = std::move(ring);
  return step;
}

// The journal is on even without a file, so that the first append sets failed_ and the caller
// hears of it.
Journal::Journal(std::optional<fs::path> file, Clock clock)
    : on_(true), file_(std::move(file)), clock_(std::move(clock)) {}

void Journal::runEvent(const RunEvent& event) {
  if (on_) {
    append(journalEntryOf(event, clock_()));
  }
}

void Journal::append(const JournalEntry& entry) {
  if (!on_) {
    return;
  }
  if (!file_ || !appendJournalLine(*file_, entry)) {
    failed_ = true;
  }
}

bool Journal::takeFailure() {
  // failed_ is never cleared, so failed() goes on answering true; failureTaken_ alone keeps the
  // message from being given twice.
  if (!failed_ || failureTaken_) {
    return false;
  }
  failureTaken_ = true;
  return true;
}

void LibraryTimedEvents::runEvent(const RunEvent& event) {
  // The event is const and belongs to the caller, so the times are set in a copy. Pauses keep
  // their own seconds, and next_ gets the changed copy: with a journal there, journalEntryOf adds
  // up the library's times.
  RunEvent timed = event;
  const int count = std::clamp(timed.list.count, 0, kMaxControlItems);
  for (int i = 0; i < count; ++i) {
    ControlItem& item = timed.list.items[static_cast<size_t>(i)];
    if (item.kind == kKindProgram) {
      const ProgramEntry* program = library_.program(item.program);
      item.seconds = program != nullptr ? program->seconds : 0;
    }
  }
  next_.runEvent(timed);
}

int journalEventText(RunEventKind kind) {
  const int k = static_cast<int>(kind);
  // Kinds count from 1 and the table from 0, so kind 12 finds 90. The table's size follows
  // kLastRunEventKind: a kind added without its text would read as number 0, with no error from
  // the compiler.
  return k >= 1 && k <= kLastRunEventKind ? kJournalEventTexts[k - 1] : -1;
}

// Builds the row from codes alone, so one entry can be shown in different languages. The list "P12
// T30 W P45" with a total of 1830 reads "12, T0:30, W, 45" and "30:30" when no language file gives
// the letters.
JournalRow journalRow(const JournalEntry& entry, const LanguageTexts& texts) {
  JournalRow row;
  row.time = fromAscii(entry.time);
  row.event = dialogText(texts, journalEventText(entry.kind));
  switch (entry.kind) {
    case RunEventKind::DownloadRefused:
    case RunEventKind::DownloadFailed:
      if (entry.value > 0) {  // 0: refused by the version dialog, which has no message
        row.details = messageLine(texts, entry.value);
      }
      break;
    case RunEventKind::RunStarted:
    case RunEventKind::Waiting:
    case RunEventKind::Continued:
    case RunEventKind::Restart:
    case RunEventKind::OperatorAborted:
      // The value is shown as the number of a list item; 0 or less leaves the details empty.
      if (entry.value > 0) {
        row.details = dialogText(texts, kJournalItemText) + format16("%d", entry.value);
      }
      break;
    case RunEventKind::SelfTest:
      row.details = dialogText(
          texts, entry.value != 0 ? kJournalTestStartedText : kJournalTestNotStartedText);
      break;
    default:
      break;
  }
  for (const JournalItem& item : entry.items) {
    if (!row.list.empty()) {
      row.list += u", ";
    }
    if (item.kind == 'P') {
      row.list += format16("%d", item.value);
      // The self test's item, alone in its list, says what it is.
      const std::u16string& testName = texts.dialogTexts[kSelfTestNameText];
      // With a capacity of 100, only a list holding nothing but item 101 gets the name. A capacity
      // of 0 means no such number can be told, so no name is added.
      if (entry.items.size() == 1 && texts.programCapacity > 0 &&
          item.value == texts.programCapacity + 1 && !testName.empty()) {
        row.list += u" " + testName;
      }
    } else if (item.kind == 'T') {
      // Without a language file the list reads in its short form's letters.
      const std::u16string pause = listTextLine(texts, 1);
      row.list += (pause.empty() ? u"T" : pause) + minutesAndSeconds(item.value);
    } else {
      const std::u16string wait = listTextLine(texts, 3);
      row.list += wait.empty() ? u"W" : wait;
    }
  }
  // An entry without a list leaves the total empty instead of showing "0:00".
  if (!entry.items.empty()) {
    row.total = minutesAndSeconds(entry.totalSeconds);
  }
  return row;
}

std::vector<std::u16string> journalColumnCaptions(const LanguageTexts& texts) {
  std::vector<std::u16string> captions;
  captions.reserve(5);
  for (int i = 0; i < 5; ++i) {
    // The five texts stand one after another, in the order of JournalRow's fields; a column added
    // or moved must change both.
    captions.push_back(dialogText(texts, kJournalFirstColumnText + i));
  }
  return captions;
}

// A kind that is not named here calls nobody, so a new kind stays silent until it gets a case.
std::optional<int> callMessageFor(RunEventKind kind) {
  switch (kind) {
    case RunEventKind::RunEnded:
      return kMessageCallRunEnded;
    case RunEventKind::Waiting:
      return kMessageCallWaiting;
    case RunEventKind::ContactLost:
      return kMessageCallContactLost;
    default:
      return std::nullopt;
  }
}

}  // namespace vamo
