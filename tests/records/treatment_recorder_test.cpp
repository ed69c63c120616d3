// Treatments from the run events, as a table of event sequences written into a real database.
#include "records/treatment_recorder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "base/u16.h"
#include "records/sqlite_store.h"
#include "support/data_files.h"

namespace vamo {
namespace {

// Plays sequences of run events into a TreatmentRecorder and reads back from the database what it
// made of them. Most sequences are rows of one table, each with its steps, the treatments expected
// and the client still chosen at the end, and a single parameterised test runs them all. Clocks
// are passed in where times matter, so that starts and ends are known. The tests after the table
// take up what it can't express: the list as stored at the start, a recorder without a store, and
// a second recorder that takes over a run left open.
constexpr int32_t kPrograms = 100;  // the self test's program is 101

// Fills the list from index 0 and counts as it goes; the items given have to fit in the list's
// array. The selection ends up equal to the count, 4 for kListA.
ControlList listOf(std::initializer_list<ControlItem> items) {
  ControlList list;
  for (const ControlItem& item : items) {
    list.items[static_cast<size_t>(list.count++)] = item;
  }
  list.selected = list.count;
  return list;
}

// The seconds come to 300 + 30 + 0 + 600 = 930. The wait has no length of its own, so the time at
// which such a run ends can't be worked out from the list.
const ControlList kListA = listOf({{kKindProgram, 12, 0, 0, 300},
                                   {kKindPause, 0, 0, 0, 30},
                                   {kKindWait, 0, 0, 0, 0},
                                   {kKindProgram, 45, 0, 0, 600}});
const ControlList kListB = listOf({{kKindProgram, 7, 0, 0, 120}});
// One above the number of programs, by which the recorder knows a self test.
const ControlList kSelfTest = listOf({{kKindProgram, kPrograms + 1, 0, 0, 10}});

// One step of a case: an event with its list, or the operator choosing a client (0: none).
struct Step {
  RunEventKind kind;
  int value = 0;
  // A step that names no list is about kListA, so {RunEnded} alone ends a run of that list.
  const ControlList* list = &kListA;
  // Unset for an event; otherwise 1 or 2 for a client, or -1 for none.
  std::optional<int64_t> choose = std::nullopt;
};
// The event kind is only a filler and the list is null: the test looks at the choice first and,
// finding one, doesn't touch either. choose(0) becomes -1, because an unset choice already means
// an event.
Step choose(int64_t client) {
  return {RunEventKind::DownloadStarted, 0, nullptr,
          client == 0 ? std::optional<int64_t>(-1) : std::optional<int64_t>(client)};
}
// The three events of a download that succeeds; the start item goes with the last alone. The steps
// keep the list's address, so it has to be one of the constants above and not a temporary.
std::vector<Step> download(const ControlList& list, int startItem = 1) {
  return {{RunEventKind::DownloadStarted, 0, &list},
          {RunEventKind::DownloadLoaded, 0, &list},
          {RunEventKind::RunStarted, startItem, &list}};
}

struct Expected {
  std::optional<int> client;  // 1 or 2: the first or the second client added; none
  TreatmentKind kind = TreatmentKind::Treatment;
  TreatmentOutcome outcome;
  // What happened during the run. Its start and end aren't among them: they show in the start item
  // and the outcome.
  std::vector<std::pair<RunEventKind, int>> events = {};
  int startItem = 1;
};

struct Case {
  // Also the source of the test's name, so two cases must still differ once spaces and signs are
  // dropped.
  const char* name;
  // Groups let choose and download stand beside single events; the test plays them one after
  // another as one sequence.
  std::vector<std::vector<Step>> steps;
  std::vector<Expected> treatments;
  // A run that ends by itself lets its client go; one whose end wasn't seen keeps the client for
  // the next.
  std::optional<int> currentAfter;  // the current client after the steps
};

// An end closes a run only if it carries the run's own list, and a new run closes the one still
// open. A client chosen meanwhile belongs to the next run, not to the one going on. A restart is
// the exception: client 1 runs, choose(0) clears the choice, Restart comes with 4, and the second
// treatment is still client 1's and starts at item 4. Downloads that fail or are refused leave an
// open run as it is.
const Case kCases[] = {
    {"completed",
     {{choose(1)}, download(kListA), {{RunEventKind::RunEnded}}},
     {{1, TreatmentKind::Treatment, TreatmentOutcome::Completed}},
     std::nullopt},
    {"no client",
     {download(kListA), {{RunEventKind::RunEnded}}},
     {{std::nullopt, TreatmentKind::Treatment, TreatmentOutcome::Completed}},
     std::nullopt},
    {"end not seen while the dialog closed first, the client kept",
     {{choose(1)}, download(kListA)},
     {{1, TreatmentKind::Treatment, TreatmentOutcome::EndNotSeen}},
     1},
    {"an end of another list is not this run's",
     {{choose(1)}, download(kListA), {{RunEventKind::RunEnded, 0, &kListB}}},
     {{1, TreatmentKind::Treatment, TreatmentOutcome::EndNotSeen}},
     1},
    {"a later end of the same run closes it",
     {{choose(1)},
      download(kListA),
      {{RunEventKind::Waiting, 3}, {RunEventKind::Continued, 3}},
      {{RunEventKind::ContactLost}},
      {{RunEventKind::RunEnded}}},
     {{1,
       TreatmentKind::Treatment,
       TreatmentOutcome::Completed,
       {{RunEventKind::Waiting, 3}, {RunEventKind::Continued, 3}, {RunEventKind::ContactLost, 0}}}},
     std::nullopt},
    {"aborted through the warning by the next download",
     {{choose(1)},
      download(kListA),
      {choose(2)},
      {{RunEventKind::DownloadStarted, 0, &kListB}, {RunEventKind::OperatorAborted, 0, &kListB}},
      {{RunEventKind::DownloadLoaded, 0, &kListB}, {RunEventKind::RunStarted, 1, &kListB}}},
     {{1, TreatmentKind::Treatment, TreatmentOutcome::Aborted},
      {2, TreatmentKind::Treatment, TreatmentOutcome::EndNotSeen}},
     2},
    {"a later download interrupts, the other client stays chosen",
     {{choose(1)}, download(kListA), {choose(2)}, download(kListB)},
     {{1, TreatmentKind::Treatment, TreatmentOutcome::Interrupted},
      {2, TreatmentKind::Treatment, TreatmentOutcome::EndNotSeen}},
     2},
    {"a restart interrupts and goes on for the same client",
     {{choose(1)},
      download(kListA),
      {choose(0)},
      {{RunEventKind::Restart, 4}},
      download(kListA, 4),
      {{RunEventKind::RunEnded}}},
     {{1, TreatmentKind::Treatment, TreatmentOutcome::Interrupted, {{RunEventKind::Restart, 4}}},
      {1, TreatmentKind::Treatment, TreatmentOutcome::Completed, {}, 4}},
     std::nullopt},
    {"a failed download leaves the run going",
     {{choose(1)},
      download(kListA),
      {{RunEventKind::DownloadStarted, 0, &kListB}, {RunEventKind::DownloadFailed, 7, &kListB}},
      {{RunEventKind::RunEnded}}},
     {{1, TreatmentKind::Treatment, TreatmentOutcome::Completed}},
     std::nullopt},
    {"a self test is never a client's",
     {{choose(1)}, download(kSelfTest), {{RunEventKind::SelfTest, 1, &kSelfTest}}},
     {{std::nullopt, TreatmentKind::SelfTest, TreatmentOutcome::EndNotSeen}},
     1},
    {"a refused download records nothing",
     {{choose(1)},
      {{RunEventKind::DownloadStarted}, {RunEventKind::DownloadRefused, 3}},
      {{RunEventKind::DownloadStarted}, {RunEventKind::DownloadBrokenOff}}},
     {},
     1},
};

class TreatmentRecorderTest : public testing::TestWithParam<Case> {};

TEST_P(TreatmentRecorderTest, RecordsTheRunAsItWent) {
  const Case& c = GetParam();
  test::TempDir dir;
  RecordsOpening opened = openRecords(dir.path() / kRecordsFileName);
  ASSERT_TRUE(opened.store) << opened.error;
  RecordStore& store = *opened.store;
  // The cases count clients from 1 while the ids are the database's, so each use below takes one
  // off to index this array.
  const int64_t clients[] = {*store.addClient({u"Ada Ek", {}, {}, {}}),
                             *store.addClient({u"Bo Ek", {}, {}, {}})};
  int tick = 0;
  TreatmentRecorder recorder(
      &store, kPrograms, [](int32_t n) { return u"Program " + fromUtf8(std::to_string(n)); },
      [&] {
        char text[32];
        // Each call is a second later than the one before: tick 65 gives 10:01:05. Runs therefore
        // have different starts, and the order of the stored treatments is certain.
        std::snprintf(text, sizeof text, "2027-01-04 10:%02d:%02d", tick / 60, tick % 60);
        ++tick;
        return std::string(text);
      });
  for (const std::vector<Step>& group : c.steps) {
    for (const Step& s : group) {
      if (s.choose) {
        recorder.setCurrentClient(*s.choose < 0 ? std::nullopt
                                                : std::optional<int64_t>(clients[*s.choose - 1]));
      } else {
        recorder.runEvent({s.kind, s.value, *s.list});
      }
    }
  }
  // The store was there throughout, so nothing may be waiting or reported as failed.
  EXPECT_EQ(recorder.unwritten(), 0u);
  EXPECT_FALSE(recorder.takeFailure());
  EXPECT_EQ(recorder.currentClient(),
            c.currentAfter ? std::optional<int64_t>(clients[*c.currentAfter - 1]) : std::nullopt);
  const std::optional<std::vector<Treatment>> stored = store.treatments(std::nullopt, "");
  ASSERT_TRUE(stored);
  // An assertion and not an expectation, since the loop below indexes the expected treatments by
  // the stored ones.
  ASSERT_EQ(stored->size(), c.treatments.size());
  for (size_t i = 0; i < stored->size(); ++i) {
    const Treatment& t = (*stored)[i];
    const Expected& e = c.treatments[i];
    // Adds the treatment's index to the messages of failures in this round.
    SCOPED_TRACE(i);
    EXPECT_EQ(t.client, e.client ? std::optional<int64_t>(clients[*e.client - 1]) : std::nullopt);
    EXPECT_EQ(t.kind, e.kind);
    EXPECT_EQ(t.outcome, e.outcome);
    EXPECT_EQ(t.startItem, e.startItem);
    // Holds both ways: completed, aborted and interrupted runs all have an end time, and a run
    // whose end wasn't seen has none.
    EXPECT_EQ(t.ended.empty(), e.outcome == TreatmentOutcome::EndNotSeen);
    std::vector<std::pair<RunEventKind, int>> events;
    for (const TreatmentEvent& ev : t.events) {
      events.emplace_back(ev.kind, ev.value);
      EXPECT_FALSE(ev.time.empty());
    }
    EXPECT_EQ(events, e.events);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, TreatmentRecorderTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           // GoogleTest takes letters, digits and underscores in these names, so
                           // the others are dropped: "no client" becomes "noclient".
                           std::string name;
                           for (const char* p = param.param.name; *p != 0; ++p) {
                             // The cast is needed because isalnum isn't defined for negative
                             // values, which a plain char can have.
                             if (std::isalnum(static_cast<unsigned char>(*p)) != 0) {
                               name += *p;
                             }
                           }
                           return name;
                         });

TEST(TreatmentRecorder, KeepsTheListAsItWasShownAtTheStart) {
  test::TempDir dir;
  RecordsOpening opened = openRecords(dir.path() / kRecordsFileName);
  ASSERT_TRUE(opened.store);
  const int64_t client = *opened.store->addClient({u"Ada", {}, {}, {}});
  TreatmentRecorder recorder(opened.store.get(), kPrograms,
                             [](int32_t n) { return n == 12 ? u"Twelve" : u"Forty-five"; });
  recorder.setCurrentClient(client);
  // Set before the start, as the treatment takes the version along when it is written.
  recorder.setDeviceVersion("2.10");
  recorder.runEvent({RunEventKind::RunStarted, 1, kListA});
  // Read while the run is still open: the treatment is in the database from its start, so a
  // program that stops midway doesn't lose it.
  const std::optional<Treatment> t = opened.store->newestTreatment();
  ASSERT_TRUE(t);
  // The pause is stored as 'T' with its 30 seconds as the value too, although the list gives it
  // value 0. Program names are copied in, and pauses and waits have none.
  const std::vector<TreatmentItem> items = {{'P', 12, u"Twelve", 300},
                                            {'T', 30, u"", 30},
                                            {'W', 0, u"", 0},
                                            {'P', 45, u"Forty-five", 600}};
  EXPECT_EQ(t->items, items);
  EXPECT_EQ(t->totalSeconds, 930);
  EXPECT_EQ(t->deviceVersion, "2.10");
}

TEST(TreatmentRecorder, KeepsWhatCannotBeWrittenAndWritesItWhenTheStoreIsBack) {
  test::TempDir dir;
  RecordsOpening opened = openRecords(dir.path() / kRecordsFileName);
  ASSERT_TRUE(opened.store);
  // No store at all, so each of the writes fails.
  TreatmentRecorder recorder(nullptr, kPrograms, {});
  recorder.runEvent({RunEventKind::RunStarted, 1, kListA});
  recorder.runEvent({RunEventKind::Waiting, 3, kListA});
  recorder.runEvent({RunEventKind::RunEnded, 0, kListA});
  // Three events, one report: asking for the failure also clears it.
  EXPECT_TRUE(recorder.takeFailure());
  EXPECT_FALSE(recorder.takeFailure());  // said once
  // Kept as a single treatment with everything that happened to it, not as one entry for each
  // event.
  EXPECT_EQ(recorder.unwritten(), 1u);
  // Handing over the store writes what was kept, without a call to flush.
  recorder.setStore(opened.store.get());
  EXPECT_EQ(recorder.unwritten(), 0u);
  const std::optional<Treatment> t = opened.store->newestTreatment();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->outcome, TreatmentOutcome::Completed);
  EXPECT_EQ(t->events.size(), 1u);
}

// A later program takes up the run an earlier one started while it may still be going; a run
// long past its total (and without a wait) is left as it was.
TEST(TreatmentRecorder, ALaterProgramClosesTheRunAnEarlierOneStarted) {
  // The first recorder starts at 10:00:00 on 01-04. kListB is adopted one second before its time
  // is up and left one second after. kListA is adopted even five days later, because its wait can
  // last any time.
  struct Later {
    const ControlList* list;
    const char* now;
    TreatmentOutcome outcome;
  };
  // kListA holds a wait; kListB's 120 seconds are over at 10:02:00.
  for (const Later& later : {Later{&kListA, "2027-01-09 10:00:00", TreatmentOutcome::Completed},
                             Later{&kListB, "2027-01-04 10:01:59", TreatmentOutcome::Completed},
                             Later{&kListB, "2027-01-04 10:02:01", TreatmentOutcome::EndNotSeen}}) {
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / kRecordsFileName;
    {
      // The inner block ends the first program: its recorder and its store are gone before the
      // second opens the file, and the treatment stays without an end.
      RecordsOpening opened = openRecords(file);
      ASSERT_TRUE(opened.store);
      TreatmentRecorder first(opened.store.get(), kPrograms, {},
                              [] { return std::string("2027-01-04 10:00:00"); });
      first.runEvent({RunEventKind::RunStarted, 1, *later.list});
    }
    RecordsOpening opened = openRecords(file);
    ASSERT_TRUE(opened.store);
    TreatmentRecorder next(opened.store.get(), kPrograms, {},
                           [&] { return std::string(later.now); });
    // Has to come before the events: a new recorder knows of no run, so the end that follows would
    // find nothing to close.
    next.adoptUnendedTreatment();
    next.runEvent({RunEventKind::RunEnded, 0, *later.list});
    const std::optional<std::vector<Treatment>> all = opened.store->treatments(std::nullopt, "");
    ASSERT_TRUE(all);
    // The end goes into the treatment already there and makes no second one.
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ(all->front().outcome, later.outcome) << later.now;
  }
}

}  // namespace
}  // namespace vamo
