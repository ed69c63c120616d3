// The run journal: its lines, the file two programs append to, reading back what is damaged,
// and how entries read in the current language.
#include "app/journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// The expected texts further down depend on these numbers: 600 + 30 + 0 seconds give the total
// 630, shown as 10:30, and the three items read P12 T30 W in a line. Changing an item here means
// changing those too.
ControlList threeItems() {
  ControlList list;
  list.count = 3;
  list.items[0] = {kKindProgram, 12, 0, 0, 600};
  list.items[1] = {kKindPause, 0, 0, 0, 30};
  list.items[2] = {kKindWait, 0, 0, 0, 0};
  return list;
}

// Takes each event number from 1 up through entry, line and back. The value is k * 3, so it can't
// be mistaken for the event number beside it: event 2 gives the fields 2 and 6.
TEST(JournalLine, EveryEventRoundTripsWithItsValueListAndTotal) {
  for (int k = 1; k <= kLastRunEventKind; ++k) {
    SCOPED_TRACE(k);
    const RunEvent event{static_cast<RunEventKind>(k), k * 3, threeItems()};
    const JournalEntry entry = journalEntryOf(event, "2026-12-18 21:30:05");
    EXPECT_EQ(entry.totalSeconds, 630);
    const std::string line = journalLine(entry);
    EXPECT_EQ(line, "2026-12-18 21:30:05\t" + std::to_string(k) + "\t" + std::to_string(k * 3) +
                        "\t630\tP12 T30 W");
    EXPECT_EQ(parseJournalLine(line), entry);
  }
  // A list without items still leaves the tab before its field, so the line keeps its five fields.
  // With the trailing tab cut off it would be one field short and refused.
  const JournalEntry empty =
      journalEntryOf({RunEventKind::ContactLost, 0, {}}, "2026-01-02 03:04:05");
  EXPECT_EQ(journalLine(empty), "2026-01-02 03:04:05\t10\t0\t0\t");
  EXPECT_EQ(parseJournalLine(journalLine(empty)), empty);
}

TEST(JournalLine, DamagedLinesAreRefused) {
  const char* damaged[] = {
      "",
      "2026-12-18 21:30:05\t4\t5\t630",                  // a field short
      "2026-12-18 21:30:05\t4\t5\t630\tP12\textra",      // one too many
      "2026-12-18 21:30\t4\t5\t630\tP12",                // a cut time
      "2026-12-18X21:30:05\t4\t5\t630\tP12",             // a time of another shape
      "2026-12-18 21:30:05\t0\t5\t630\tP12",             // no such event
      "2026-12-18 21:30:05\t14\t5\t630\tP12",            // a later event than this program knows
      "2026-12-18 21:30:05\tx\t5\t630\tP12",             // not a number
      "2026-12-18 21:30:05\t4\t5\t-1\tP12",              // a negative total
      "2026-12-18 21:30:05\t4\t99999999999999\t6\tP12",  // a value out of range
      "2026-12-18 21:30:05\t4\t5\t630\tQ12",             // no such item
      "2026-12-18 21:30:05\t4\t5\t630\tW3",              // a wait has no value
      "2026-12-18 21:30:05\t4\t5\t630\tP12  T30",        // an empty item
      "2026-12-18 21:30:05\t4\t5\t630\tP",               // a program without its number
      ("2026-12-18 21:30:05\t4\t5\t630\tP1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 "
       "P1 P1"),  // 21 items
  };
  for (const char* line : damaged) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(parseJournalLine(line).has_value());
  }
  EXPECT_FALSE(parseJournalLine(std::string(600, 'x')).has_value());
  EXPECT_TRUE(parseJournalLine("2026-12-18 21:30:05\t4\t5\t630\tP12\r").has_value());
}

// The result has the shape of the time in a journal line: the T between day and time becomes a
// space, and a bare day or a time without seconds stays as short as it was given. An hour without
// minutes is refused.
TEST(JournalSince, TakesADayOrATimeAndNothingElse) {
  EXPECT_EQ(journalSince("2026-12-18"), "2026-12-18");
  EXPECT_EQ(journalSince("2026-12-18 21:30"), "2026-12-18 21:30");
  EXPECT_EQ(journalSince("2026-12-18T21:30:05"), "2026-12-18 21:30:05");
  for (const char* bad :
       {"", "yesterday", "2026-12", "2026-12-18 21", "2026-1a-18", "18.12.2026"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(journalSince(bad).has_value());
  }
  // The clock the program really uses must write a time that parseJournalLine accepts; the tests
  // with a fixed clock would not notice if the two shapes drifted apart.
  EXPECT_TRUE(parseJournalLine(journalTimeNow() + "\t1\t0\t0\t").has_value());
}

std::string line20(int value) {
  return journalLine(
             journalEntryOf({RunEventKind::DownloadStarted, value, {}}, "2026-12-20 08:00:00")) +
         "\n";
}

TEST(JournalFile, AppendsLinesAndReadsThemBackPastDamagedOnes) {
  test::TempDir dir;
  const fs::path file = dir.path() / "sub" / "journal.txt";  // the folder is made as needed
  int tick = 0;
  // The clock moves on one day at each call, so event k is stamped with day k. This holds only
  // while the journal asks for the time once per event, and the check from the fifth day on relies
  // on it.
  Journal journal(file, [&] {
    char time[32];
    std::snprintf(time, sizeof time, "2026-12-%02d 08:00:00", ++tick);
    return std::string(time);
  });
  for (int k = 1; k <= kLastRunEventKind; ++k) {
    journal.runEvent({static_cast<RunEventKind>(k), k, threeItems()});
    // The stray text goes in behind the third event, so reading has to pass the damage to reach
    // the fourth. It adds two line ends, but the empty line is not counted: damagedLines is 1.
    if (k == 3) {
      std::ofstream(file, std::ios::app | std::ios::binary) << "half a line\n\n";
    }
  }
  EXPECT_FALSE(journal.failed());
  EXPECT_FALSE(journal.takeFailure());

  const JournalContents all = readJournal(file);
  EXPECT_TRUE(all.opened);
  EXPECT_EQ(all.damagedLines, 1);
  ASSERT_EQ(all.entries.size(), static_cast<size_t>(kLastRunEventKind));
  for (int k = 1; k <= kLastRunEventKind; ++k) {
    EXPECT_EQ(all.entries[static_cast<size_t>(k - 1)].kind, static_cast<RunEventKind>(k));
  }
  // From the fifth day on: the fifth event and those after it.
  const JournalContents since = readJournal(file, "2026-12-05");
  // Days 1 to 4 fall away and day 5 itself stays, so the bound is inclusive and four entries fewer
  // come back.
  ASSERT_EQ(since.entries.size(), static_cast<size_t>(kLastRunEventKind - 4));
  EXPECT_EQ(since.entries.front().kind, RunEventKind::RunStarted);

  // A file that isn't there is told apart from an empty journal by opened, not by the number of
  // entries.
  EXPECT_FALSE(readJournal(dir.path() / "none.txt").opened);
}

TEST(JournalFile, OneThatCannotBeWrittenIsSaidOnceAndTriedAgain) {
  test::TempDir dir;
  // A folder where the file should be: no line can go there.
  const fs::path file = dir.path() / "journal.txt";
  fs::create_directories(file);
  Journal journal(file, [] { return std::string("2026-12-18 08:00:00"); });
  journal.runEvent({RunEventKind::DownloadStarted, 0, threeItems()});
  journal.runEvent({RunEventKind::DownloadLoaded, 0, threeItems()});
  EXPECT_TRUE(journal.failed());
  EXPECT_TRUE(journal.takeFailure());
  EXPECT_FALSE(journal.takeFailure());
  journal.runEvent({RunEventKind::RunStarted, 1, threeItems()});
  EXPECT_FALSE(journal.takeFailure());

  // Once the place is free again, later events are written.
  fs::remove(file);
  journal.runEvent({RunEventKind::RunEnded, 0, threeItems()});
  EXPECT_EQ(readJournal(file).entries.size(), 1u);

  Journal nowhere(std::nullopt);
  nowhere.runEvent({RunEventKind::SelfTest, 1, {}});
  EXPECT_TRUE(nowhere.takeFailure());
}

// The lines of a journal as the readers meet them: a damaged line of any length left out and
// counted without being kept whole, a clock gone back, a line still being written at the end.
TEST(JournalFile, StreamsPastLongLinesAndKeepsTheEntriesAfterSinceWhereverTheyStand) {
  test::TempDir dir;
  const fs::path file = dir.path() / "journal.txt";
  const auto line = [](const char* time, int value) {
    return journalLine(journalEntryOf({RunEventKind::RunStarted, value, threeItems()}, time)) +
           "\n";
  };
  {
    std::ofstream out(file, std::ios::binary);
    out << line("2026-12-10 08:00:00", 1) << std::string(3 << 20, 'x') << "\n"
        << line("2026-12-01 08:00:00", 2)  // the clock went back
        << std::string(kMaxJournalLineBytes + 1, '7') << "\r\n"
        << line("2026-12-11 08:00:00", 3) << std::string(70000, 'y');  // cut, no line end
  }
  std::vector<int> values;
  const JournalScan all =
      scanJournal(file, {}, [&](JournalEntry&& e) { values.push_back(e.value); });
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(all.damagedLines, 3);  // the two long lines and the cut one
  values.clear();
  const JournalScan since =
      scanJournal(file, "2026-12-05", [&](JournalEntry&& e) { values.push_back(e.value); });
  EXPECT_EQ(values, (std::vector<int>{1, 3}));
  EXPECT_EQ(since.wholeLinesEnd, fs::file_size(file) - 70000);

  // From the end: the newest entries, the older ones said to be there.
  const JournalTail two = readJournalTail(file, 2);
  ASSERT_EQ(two.entries.size(), 2u);
  EXPECT_EQ(two.entries[0].value, 2);
  EXPECT_EQ(two.entries[1].value, 3);
  EXPECT_TRUE(two.older);
  EXPECT_EQ(two.damagedLines, 2);  // the cut end is not read: it may still be written
  EXPECT_EQ(two.wholeLinesEnd, since.wholeLinesEnd);
  const JournalTail every = readJournalTail(file, 10);
  EXPECT_EQ(every.entries.size(), 3u);
  EXPECT_FALSE(every.older);
  EXPECT_EQ(every.damagedLines, 2);
}

// A journal followed as it grows: only what was appended is read; a file put in its place or cut
// short is read again from its end.
TEST(JournalFile, AFollowerReadsWhatWasAppendedAndStartsOverWhenTheFileWasReplaced) {
  test::TempDir dir;
  const fs::path file = dir.path() / "journal.txt";
  Journal journal(file, [] { return std::string("2026-12-18 08:00:00"); });
  JournalFollower follower(file, 3);
  JournalFollower::Step step = follower.read();
  EXPECT_TRUE(step.restart);
  EXPECT_FALSE(step.opened);  // none yet
  for (int i = 1; i <= 5; ++i) {
    journal.runEvent({RunEventKind::Waiting, i, threeItems()});
  }
  const auto values = [](const JournalFollower::Step& s) {
    std::vector<int> v;
    for (const JournalEntry& e : s.entries) v.push_back(e.value);
    return v;
  };
  step = follower.read();
  EXPECT_TRUE(step.restart);
  EXPECT_EQ(values(step), (std::vector<int>{3, 4, 5}));
  EXPECT_TRUE(step.older);
  step = follower.read();
  EXPECT_FALSE(step.restart);
  EXPECT_TRUE(step.entries.empty());

  // Appended: half a line first, taken once it is whole.
  std::string six =
      journalLine(journalEntryOf({RunEventKind::Waiting, 6, {}}, "2026-12-18 09:00:00"));
  std::ofstream(file, std::ios::app | std::ios::binary) << six.substr(0, 10);
  step = follower.read();
  EXPECT_FALSE(step.restart);
  EXPECT_TRUE(step.entries.empty());
  EXPECT_EQ(step.damagedLines, 0);
  std::ofstream(file, std::ios::app | std::ios::binary) << six.substr(10) << "\n";
  for (int i = 7; i <= 11; ++i) {
    journal.runEvent({RunEventKind::Waiting, i, threeItems()});
  }
  step = follower.read();
  EXPECT_FALSE(step.restart);
  EXPECT_EQ(values(step), (std::vector<int>{9, 10, 11}));  // the newest three of those appended
  EXPECT_TRUE(step.older);

  // Cut short, then replaced by another file, longer than the one read.
  const std::string one = line20(1);
  fs::resize_file(file, fs::file_size(file) / 2);
  step = follower.read();
  EXPECT_TRUE(step.restart);
  const uintmax_t size = fs::file_size(file);
  const fs::path other = dir.path() / "other.txt";
  {
    std::ofstream out(other, std::ios::binary);
    while (static_cast<uintmax_t>(out.tellp()) <= size + one.size()) out << one;
  }
  fs::rename(other, file);
  step = follower.read();
  EXPECT_TRUE(step.restart);
  ASSERT_FALSE(step.entries.empty());
  EXPECT_EQ(step.entries.back().kind, RunEventKind::DownloadStarted);
}

// The status dialog's list comes from the device with stale times: the journal's total takes
// the programs' times from the library, 0 for a program it lacks.
TEST(JournalFile, TheStatusDialogsTotalTakesTheProgramsTimesFromTheLibrary) {
  struct Recorder : RunObserver {
    std::vector<RunEvent> events;
    void runEvent(const RunEvent& event) override { events.push_back(event); }
  } recorder;
  ProgramLibrary library;
  library.programCount = 13;
  library.programs.assign(14, ProgramEntry{});
  library.programs[11].seconds = 3245;  // program 12
  library.programs[12].seconds = 600;   // program 13
  LibraryTimedEvents timed(library, recorder);
  ControlList list;
  list.count = 4;
  list.items[0] = {kKindProgram, 12, 0, 0, 0};
  list.items[1] = {kKindPause, 0, 0, 0, 600};
  list.items[2] = {kKindProgram, 13, 0, 0, 7};
  list.items[3] = {kKindProgram, 99, 0, 0, 50};  // not in the library
  timed.runEvent({RunEventKind::RunEnded, 0, list});
  ASSERT_EQ(recorder.events.size(), 1u);
  const JournalEntry entry = journalEntryOf(recorder.events[0], "2026-12-18 08:00:00");
  EXPECT_EQ(entry.totalSeconds, 3245 + 600 + 600);
  EXPECT_EQ(journalLine(entry), "2026-12-18 08:00:00\t6\t0\t4445\tP12 T600 P13 P99");
}

#ifndef _WIN32
TEST(JournalFile, AFifoInItsPlaceDoesNotHoldTheProgram) {
  test::TempDir dir;
  const fs::path fifo = dir.path() / "journal.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(appendJournalLine(fifo, journalEntryOf({}, "2026-12-18 08:00:00")));
}

// A new journal is the operator's own: readable by its owner alone, whatever the umask.
TEST(JournalFile, ANewJournalIsMadeForItsOwnerAlone) {
  test::TempDir dir;
  const fs::path file = dir.path() / "journal.txt";
  const mode_t oldMask = ::umask(0);
  EXPECT_TRUE(appendJournalLine(file, journalEntryOf({}, "2026-12-18 08:00:00")));
  ::umask(oldMask);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
#endif

TEST(JournalRow, ReadsInTheCurrentLanguage) {
  LanguageTexts texts;  // the built-in English texts of the journal
  texts.listTexts[1] = u"Pause ";
  texts.listTexts[3] = u"Wait";
  texts.messages[7] = u"Still differs.";
  const ControlList list = threeItems();
  struct Case {
    RunEvent event;
    std::u16string name, details;
  };
  const Case cases[] = {
      {{RunEventKind::DownloadStarted, 0, list}, u"Download started", u""},
      {{RunEventKind::DownloadLoaded, 0, list}, u"Control list loaded", u""},
      {{RunEventKind::DownloadRefused, 7, list}, u"Download refused", u"Still differs."},
      {{RunEventKind::DownloadFailed, 7, list}, u"Download failed", u"Still differs."},
      {{RunEventKind::DownloadFailed, 99999, list}, u"Download failed", u""},
      {{RunEventKind::RunStarted, 1, list}, u"Run started", u"Item 1"},
      {{RunEventKind::RunEnded, 0, list}, u"Run ended", u""},
      {{RunEventKind::Waiting, 3, list}, u"Waiting for the operator", u"Item 3"},
      {{RunEventKind::Continued, 3, list}, u"Continued", u"Item 3"},
      {{RunEventKind::Restart, 2, list}, u"Restart", u"Item 2"},
      {{RunEventKind::ContactLost, 0, list}, u"Contact lost", u""},
      {{RunEventKind::SelfTest, 1, list}, u"Self test", u"started"},
      {{RunEventKind::SelfTest, 0, list}, u"Self test", u"not started"},
      // The later events have names of their own, not the texts that follow the first eleven.
      {{RunEventKind::OperatorAborted, 0, list}, u"Aborted by the operator", u""},
      {{RunEventKind::OperatorAborted, 4, list}, u"Aborted by the operator", u"Item 4"},
      {{RunEventKind::DownloadBrokenOff, 0, list}, u"Download broken off", u""},
  };
  for (const Case& c : cases) {
    const JournalRow row = journalRow(journalEntryOf(c.event, "2026-12-18 08:00:00"), texts);
    EXPECT_EQ(row.time, u"2026-12-18 08:00:00");
    EXPECT_EQ(row.event, c.name);
    EXPECT_EQ(row.details, c.details);
    EXPECT_EQ(row.list, u"12, Pause 0:30, Wait");
    EXPECT_EQ(row.total, u"10:30");
  }
  EXPECT_EQ(journalRow(journalEntryOf({}, "2026-12-18 08:00:00"), texts).total, u"");
  const LanguageTexts noFile;  // no list texts: the short form's letters
  EXPECT_EQ(journalRow(journalEntryOf({RunEventKind::RunEnded, 0, list}, "x"), noFile).list,
            u"12, T0:30, W");

  texts.dialogTexts[68] = u"Ende";
  EXPECT_EQ(journalRow(journalEntryOf({RunEventKind::RunEnded, 0, list}, "x"), texts).event,
            u"Ende");
  EXPECT_EQ(
      journalColumnCaptions(texts),
      (std::vector<std::u16string>{u"Time", u"Event", u"Details", u"Control list", u"Total"}));
}

// The self test's item, alone in its list, is named; the same number among other items, or a
// program of the library alone, reads as its number.
TEST(JournalRow, TheSelfTestsItemIsNamed) {
  LanguageTexts texts;
  texts.reserveProgramNames(300);
  ControlList test;
  test.count = 1;
  test.items[0] = ControlItem{kKindProgram, 301, 0, 0, 240};
  ControlList two = test;
  two.count = 2;
  two.items[1] = ControlItem{kKindWait, 0, 0, 0, 0};
  ControlList last = test;
  last.items[0].program = 300;
  const auto listOf = [&](const ControlList& list, const LanguageTexts& t) {
    return journalRow(journalEntryOf({RunEventKind::SelfTest, 1, list}, "x"), t).list;
  };
  EXPECT_EQ(listOf(test, texts), u"301 Self test");
  EXPECT_EQ(listOf(two, texts), u"301, W");
  EXPECT_EQ(listOf(last, texts), u"300");
  const LanguageTexts noLibrary;  // no program places: no number is the test's
  test.items[0].program = 1;
  EXPECT_EQ(listOf(test, noLibrary), u"1");
}

TEST(JournalCalls, OnlyTheEndTheWaitAndLostContactCall) {
  // Going through the numbers rather than a list of names means that a new event up to
  // kLastRunEventKind lands in the default branch and must not call until it is given a case here.
  for (int k = 1; k <= kLastRunEventKind; ++k) {
    const auto kind = static_cast<RunEventKind>(k);
    const std::optional<int> message = callMessageFor(kind);
    switch (kind) {
      case RunEventKind::RunEnded:
        EXPECT_EQ(message, kMessageCallRunEnded);
        break;
      case RunEventKind::Waiting:
        EXPECT_EQ(message, kMessageCallWaiting);
        break;
      case RunEventKind::ContactLost:
        EXPECT_EQ(message, kMessageCallContactLost);
        break;
      default:
        EXPECT_FALSE(message.has_value()) << k;
    }
  }
  // These texts must be there without any language file, or a call would show an empty message.
  const LanguageTexts texts;
  for (int m : {kMessageJournalFailed, kMessageCallRunEnded, kMessageCallWaiting,
                kMessageCallContactLost}) {
    EXPECT_FALSE(texts.messages[static_cast<size_t>(m)].empty()) << m;
  }
}

}  // namespace
}  // namespace vamo
