// vamo-cli journal in process, on a journal made in the test's own per-user folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/journal.h"
#include "cli/commands.h"
#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// Drives the journal and download commands in the test process against a journal under a temporary
// XDG_DATA_HOME, and checks what they print and append. Before each fixture test four known events
// and one damaged line are written, and afterwards the environment is put back. Tests pass a
// command line to runCli, then look at the captured streams or read the journal file directly with
// readJournal. One test works without the fixture and compares the event names of the sample
// languages.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Registers both commands on a fresh app, so one test can write a journal with download and print
// it with journal. The command sets exitCode through the reference it was given at registration; a
// command line the parser refuses makes it 2.
Outcome runCli(const std::string& command, std::vector<std::string> args,
               const std::string& data = VAMO_SAMPLE_DATA_DIR) {
  CLI::App app;
  int exitCode = 0;
  cli::registerJournalCommand(app, exitCode);
  cli::registerDownloadCommand(app, exitCode);
  args.insert(args.begin(), {"vamo-cli", command, "--data", data});
  std::vector<char*> argv;
  argv.reserve(args.size());
  // The pointers lead into the strings' own buffers, so args must be complete before this loop and
  // stay unchanged until the parse is over.
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError&) {
    exitCode = 2;
  }
  // Both streams get their buffers back before the return, because out and err end with this
  // function and the global streams would be left pointing at them.
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  return {exitCode, out.str(), err.str()};
}

Outcome runJournal(std::vector<std::string> args) {
  return runCli("journal", std::move(args));
}

class JournalCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate what getenv returned. An empty optional means the
    // variable was not set, so TearDown removes it instead of setting it to an empty text.
    if (old != nullptr) oldHome_ = old;
    ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    // Program 12 for 600 seconds and a pause of 30 make 630 seconds: printed as 10:30 in the text,
    // and as P12 T30 with 630 in the exports.
    ControlList list;
    list.count = 2;
    list.items[0] = {kKindProgram, 12, 0, 0, 600};
    list.items[1] = {kKindPause, 0, 0, 0, 30};
    Journal journal(home_.path() / "vamo" / kJournalFileName);
    // The number in each event is its value: 5 on the failed download comes out as the reason in
    // words, 1 on the run start as Item 1. The times span two days, so --since can cut between
    // days and within one.
    const std::pair<const char*, RunEvent> events[] = {
        {"2026-12-17 09:00:00", {RunEventKind::DownloadStarted, 0, list}},
        {"2026-12-17 09:00:05", {RunEventKind::DownloadFailed, 5, list}},
        {"2026-12-18 10:00:00", {RunEventKind::RunStarted, 1, list}},
        {"2026-12-18 10:10:30", {RunEventKind::RunEnded, 0, list}},
    };
    for (const auto& [time, event] : events) {
      journal.append(journalEntryOf(event, time));
    }
    // Comes after the appends: fopen can create a file but not the folder it lies in.
    writeDamaged();
  }
  void TearDown() override {
    if (oldHome_) {
      ::setenv("XDG_DATA_HOME", oldHome_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  void writeDamaged() {
    std::FILE* f = std::fopen((home_.path() / "vamo" / kJournalFileName).c_str(), "ab");
    // The line breaks off inside its time but ends with a newline, so it counts as one damaged
    // line and spoils no entry.
    std::fputs("2026-12-18 1\n", f);
    std::fclose(f);
  }
  test::TempDir home_;
  std::optional<std::string> oldHome_;
};

TEST_F(JournalCommand, PrintsEveryEventInTheLanguageOfTheDataFolder) {
  const Outcome all = runJournal({});
  EXPECT_EQ(all.exitCode, 0);
  EXPECT_EQ(all.out,
            "2026-12-17 09:00:00  Download started  12, Pause 0:30  10:30\n"
            "2026-12-17 09:00:05  Download failed  The device did not answer as expected.  12, "
            "Pause 0:30  10:30\n"
            "2026-12-18 10:00:00  Run started  Item 1  12, Pause 0:30  10:30\n"
            "2026-12-18 10:10:30  Run ended  12, Pause 0:30  10:30\n");
  // The damage is reported on the error stream only, and the status stays 0, so the printed rows
  // remain usable.
  EXPECT_NE(all.err.find("1 damaged line"), std::string::npos) << all.err;

  // The run start at 10:00:00 falls before the limit and the end at 10:10:30 after it, leaving one
  // row. Its list is quoted because it contains a comma.
  const Outcome since = runJournal({"--since", "2026-12-18 10:05", "--format", "csv"});
  EXPECT_EQ(since.exitCode, 0);
  EXPECT_EQ(since.out,
            "code,value,time,event,details,list,total,items,seconds\r\n"
            "6,0,2026-12-18 10:10:30,Run ended,,\"12, Pause 0:30\",10:30,P12 T30,630\r\n");

  // A date alone counts from midnight, so both events of the 18th are kept, in journal order.
  const Outcome json = runJournal({"--since", "2026-12-18", "--format", "json"});
  EXPECT_EQ(json.exitCode, 0);
  const nlohmann::json rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["code"], 5);
  EXPECT_EQ(rows[0]["value"], 1);
  EXPECT_EQ(rows[0]["event"], "Run started");
  EXPECT_EQ(rows[0]["details"], "Item 1");
  EXPECT_EQ(rows[0]["items"], "P12 T30");
  EXPECT_EQ(rows[0]["seconds"], 630);
  EXPECT_EQ(rows[1]["time"], "2026-12-18 10:10:30");

  EXPECT_EQ(runJournal({"--since", "yesterday"}).exitCode, 2);
  // Times that can't be, whatever their shape, are refused with the forms that are taken.
  for (const char* impossible : {"2026-13-45", "2026-02-30", "2026-02-29", "9999-99-99 99:99:99",
                                 "2026-12-18 24:00", "2026-12-18T10:60", "0000-01-01"}) {
    SCOPED_TRACE(impossible);
    const Outcome refused = runJournal({"--since", impossible});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS"),
              std::string::npos)
        << refused.err;
  }
  // 2028 is a leap year, so its 29 February is taken while that of 2026 is refused above. A T may
  // stand between date and time.
  for (const char* possible : {"2028-02-29", "2026-12-31 23:59:59", "2026-12-18T10:05"}) {
    EXPECT_EQ(runJournal({"--since", possible}).exitCode, 0) << possible;
  }
  EXPECT_EQ(runJournal({"--format", "xml"}).exitCode, 2);
}

// A language whose event names a spreadsheet would run as formulas: the CSV keeps them texts,
// and its header stays the same whatever the language calls the columns.
TEST_F(JournalCommand, CsvKeepsFormulasTextsAndItsHeaderInEveryLanguage) {
  test::TempDir data;
  test::LanguageSpec spec;
  // Each dialog text starts as x, so a text not replaced below is easy to spot: the details "Item
  // 1" become "x1".
  spec.dialog.assign(kDialogTextCount, u"x");
  spec.dialog[kJournalFirstColumnText] = u"Zeit";
  // The index is the event's code less one: index 0 names code 1, and index 5 names code 6.
  spec.dialog[kJournalEventTexts[0]] = u"=HYPERLINK(\"x\")";
  spec.dialog[kJournalEventTexts[1]] = u"+1";
  spec.dialog[kJournalEventTexts[4]] = u"-1";
  spec.dialog[kJournalEventTexts[5]] = u"@SUM(A1)";
  spec.dialog[kJournalEventTexts[3]] = u"\tTab";
  test::writeFile(data.path() / "Eng.txt", test::languageBytes(spec));
  const Outcome csv = runCli("journal", {"--format", "csv"}, data.path().string());
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  // An apostrophe in front keeps a name beginning with =, -, @ or a tab from being run as a
  // formula. The field is then quoted and its inner quotes doubled, so =HYPERLINK("x") becomes
  // "'=HYPERLINK(""x"")".
  EXPECT_EQ(
      csv.out,
      "code,value,time,event,details,list,total,items,seconds\r\n"
      "1,0,2026-12-17 09:00:00,\"'=HYPERLINK(\"\"x\"\")\",,\"12, Pause 0:30\",10:30,P12 T30,630\r\n"
      "4,5,2026-12-17 09:00:05,\"'\tTab\",The device did not answer as expected.,\"12, Pause "
      "0:30\",10:30,P12 T30,630\r\n"
      "5,1,2026-12-18 10:00:00,\"'-1\",x1,\"12, Pause 0:30\",10:30,P12 T30,630\r\n"
      "6,0,2026-12-18 10:10:30,\"'@SUM(A1)\",,\"12, Pause 0:30\",10:30,P12 T30,630\r\n");
  // The text format is the language's own, as it was.
  const Outcome text = runCli("journal", {"--since", "2026-12-18 10:10"}, data.path().string());
  EXPECT_EQ(text.out, "2026-12-18 10:10:30  @SUM(A1)  12, Pause 0:30  10:30\n");
}

// Each of the three sample languages names every event, each by a name of its own.
TEST(JournalNames, EveryEventHasANameOfItsOwnInEverySampleLanguage) {
  for (const char* code : {"Eng", "Deu", "Rus"}) {
    SCOPED_TRACE(code);
    const auto bytes = readLanguageFile(VAMO_SAMPLE_DATA_DIR, code);
    ASSERT_TRUE(bytes);
    LanguageTexts texts;
    applyLanguageFile(texts, parseLanguageFile(*bytes, 0));
    std::set<std::u16string> names;
    // Kinds are numbered from 1 up to kLastRunEventKind. The set of names is made anew for each
    // language, so two languages may share a name but two kinds within one may not.
    for (int k = 1; k <= kLastRunEventKind; ++k) {
      JournalEntry entry;
      entry.kind = static_cast<RunEventKind>(k);
      const std::u16string name = journalRow(entry, texts).event;
      EXPECT_FALSE(name.empty()) << k;
      EXPECT_TRUE(names.insert(name).second) << k;
      EXPECT_NE(name, texts.dialogTexts[kJournalItemText]) << k;
    }
  }
}

TEST_F(JournalCommand, NoJournalYetPrintsNothing) {
  // Only the file goes. A missing journal is no error, and JSON output is still a valid document,
  // the empty array.
  std::filesystem::remove(home_.path() / "vamo" / kJournalFileName);
  const Outcome none = runJournal({"--format", "json"});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(none.out), nlohmann::json::array());
}

// vamo-cli download writes the journal the windows write: each moment of each download, in the
// order they came; the simulated device's go to a journal of their own, which --simulated
// prints, and the real device's journal stays as it was.
TEST_F(JournalCommand, TheDownloadCommandWritesTheSameJournal) {
  const fs::path real = home_.path() / "vamo" / kJournalFileName;
  // Taken before the downloads, to compare with the real device's journal after them.
  const JournalContents before = readJournal(real);
  const fs::path file = home_.path() / "vamo" / kSimulatedJournalFileName;
  std::filesystem::remove(file);
  EXPECT_EQ(
      runCli("download", {"--device", "sim", "--start", "--quiet", "P1", "T30", "W"}).exitCode, 0);
  EXPECT_EQ(
      runCli("download", {"--device", "sim", "--quiet", "--fault", "no-reply", "P1"}).exitCode, 1);
  EXPECT_EQ(runCli("download", {"--device", "sim", "--quiet", "P999"}).exitCode, 1);
  const JournalContents journal = readJournal(file);
  EXPECT_EQ(journal.damagedLines, 0);
  std::vector<std::pair<RunEventKind, int>> events;
  for (const JournalEntry& e : journal.entries) events.emplace_back(e.kind, e.value);
  // The first download gives three events, ending with the run started at item 1. The second gets
  // no reply and fails with 5. P999 is refused with 9 before any DownloadStarted is written, so it
  // adds a single event.
  EXPECT_EQ(events, (std::vector<std::pair<RunEventKind, int>>{
                        {RunEventKind::DownloadStarted, 0},
                        {RunEventKind::DownloadLoaded, 0},
                        {RunEventKind::RunStarted, 1},
                        {RunEventKind::DownloadStarted, 0},
                        {RunEventKind::DownloadFailed, 5},
                        {RunEventKind::DownloadRefused, 9},
                    }));
  ASSERT_FALSE(journal.entries.empty());
  EXPECT_EQ(journal.entries[0].items, (std::vector<JournalItem>{{'P', 1}, {'T', 30}, {'W', 0}}));
  EXPECT_EQ(readJournal(real).entries, before.entries);
  const Outcome simulated = runJournal({"--simulated", "--format", "json"});
  EXPECT_EQ(simulated.exitCode, 0) << simulated.err;
  EXPECT_EQ(nlohmann::json::parse(simulated.out).size(), journal.entries.size());
  EXPECT_EQ(nlohmann::json::parse(runJournal({"--format", "json"}).out).size(),
            before.entries.size());

  // A journal that can't be written is said once, after the command's own outcome, which stays.
  fs::create_directories(file.parent_path());
  std::filesystem::remove(file);
  // A folder under the journal's name can't be opened for writing, so the append fails whatever
  // rights the test runs with.
  fs::create_directories(file);
  const Outcome blocked = runCli("download", {"--device", "sim", "--start", "--quiet", "P1"});
  EXPECT_EQ(blocked.exitCode, 0);
  EXPECT_EQ(blocked.out, "started\n");
  EXPECT_EQ(blocked.err,
            "vamo-cli download: The run journal can't be written. The device goes on; its runs "
            "are not kept.\n");
}

}  // namespace
}  // namespace vamo
