// Programs writing the records at once, and one killed in the middle of a write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "records/sqlite_store.h"
#include "records/treatment_recorder.h"
#include "support/data_files.h"

namespace vamo {
namespace {

// Forks processes that use the same database file as the test, then checks from the parent that
// whole records are there and no part of a failed write. A child reports through its exit status,
// since a failed expectation in it wouldn't reach the parent, and leaves by _exit so that it
// doesn't run the parent's remaining tests or destructors. Where the order matters, a hook before
// the commit writes to a pipe and the parent goes on after reading it. The treatments have the
// full number of items, so that a partly written one shows in the count.
Treatment treatmentNumbered(int n) {
  Treatment t;
  t.started = "2027-01-04 10:00:00";
  t.startItem = n;
  for (int i = 0; i < kMaxControlItems; ++i) {
    t.items.push_back({'P', n, u"Program", 60});
  }
  t.totalSeconds = 60 * kMaxControlItems;
  return t;
}

TEST(RecordsProcesses, TwoProgramsWritingAtOnceLoseNothing) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / kRecordsFileName;
  // Makes the file and closes it again at the end of this statement, so that no SQLite connection
  // is open across the forks; one must not be carried into a child.
  ASSERT_TRUE(openRecords(file).store);
  constexpr int kEach = 60;
  pid_t children[2] = {};
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      RecordsOpening opened = openRecords(file);
      bool ok = opened.store != nullptr;
      // Stops at the first failed write, and the child then exits with 1.
      for (int i = 0; ok && i < kEach; ++i) {
        // The first child writes numbers 0 to 59, the second 60 to 119.
        Treatment t = treatmentNumbered(c * kEach + i);
        ok = opened.store->saveTreatment(t) && opened.store->addClient({u"C", {}, {}, {}});
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status means something only if the child exited by itself, so that is asked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  RecordsOpening opened = openRecords(file);
  ASSERT_TRUE(opened.store);
  const std::optional<std::vector<Treatment>> all = opened.store->treatments(std::nullopt, "");
  ASSERT_TRUE(all);
  // 2 x 60 = 120 treatments, and as many clients: a write that met the other program's lock had to
  // wait and not fail.
  EXPECT_EQ(all->size(), 2u * kEach);
  EXPECT_EQ(opened.store->clients()->size(), 2u * kEach);
  for (const Treatment& t : *all) {
    EXPECT_EQ(t.items.size(), static_cast<size_t>(kMaxControlItems));
  }
}

TEST(RecordsProcesses, AWriterKilledInATransactionLeavesEveryCommittedTreatmentAndNoPart) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / kRecordsFileName;
  constexpr int kCommitted = 5;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    RecordsOpening opened = openRecords(file);
    if (!opened.store) {
      ::_exit(1);
    }
    // These are committed before the hook is set, so it can't hold them up.
    for (int i = 0; i < kCommitted; ++i) {
      Treatment t = treatmentNumbered(i);
      if (!opened.store->saveTreatment(t)) {
        ::_exit(1);
      }
    }
    // The next one stops with all its rows written, before its commit, and waits to be killed.
    opened.store->setBeforeCommit([&] {
      const char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      // pause returns after a handled signal; the loop keeps the transaction open regardless.
      for (;;) {
        ::pause();
      }
    });
    Treatment t = treatmentNumbered(99);
    // Doesn't return while the hook waits. If it did, the child would exit by itself and the check
    // for a signal below would fail.
    opened.store->saveTreatment(t);
    ::_exit(1);
  }
  ::close(ready[1]);
  char byte = 0;
  // Blocks until the rows are written. The parent has closed its own writing end, so a child that
  // dies early makes this read return 0 and the test fails instead of hanging.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  // SIGKILL can't be caught, so the child neither rolls back nor closes the database.
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  // Opening finds the log the child left behind: SQLite takes its committed transactions and
  // ignores the rest. That isn't damage, so no file is moved.
  RecordsOpening opened = openRecords(file);
  ASSERT_TRUE(opened.store) << opened.error;
  EXPECT_FALSE(opened.damagedMovedTo);
  const std::optional<std::vector<Treatment>> all = opened.store->treatments(std::nullopt, "");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), static_cast<size_t>(kCommitted));
  for (int i = 0; i < kCommitted; ++i) {
    // The starts are all equal, so this also needs treatments of the same start to come back in
    // the order written.
    EXPECT_EQ((*all)[static_cast<size_t>(i)].startItem, i);
    EXPECT_EQ((*all)[static_cast<size_t>(i)].items.size(), static_cast<size_t>(kMaxControlItems));
  }
  // The killed process's lock went with it, so a new write isn't held up.
  Treatment next = treatmentNumbered(6);
  EXPECT_TRUE(opened.store->saveTreatment(next));
}

}  // namespace
}  // namespace vamo

namespace vamo {
namespace {

// A treatment that can't be written (the disk full, the database locked past the time-out) is
// kept by the recorder and written once the store takes it again; nothing written before is
// touched.
TEST(RecordsFaults, ADatabaseLockedPastTheTimeOutLosesNothing) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / kRecordsFileName;
  RecordsOpening opened = openRecords(file);
  ASSERT_TRUE(opened.store);
  // A write that meets a lock fails at once instead of waiting, which keeps the test short.
  opened.store->setBusyTimeout(0);
  // A second connection, so that the result is read from the file and not through the recorder's
  // own.
  RecordsOpening other = openRecords(file);
  ASSERT_TRUE(other.store);
  ControlList list;
  list.count = 1;
  list.items[0] = {kKindProgram, 12, 0, 0, 300};
  TreatmentRecorder recorder(opened.store.get(), 100, {});

  // Another program holds the write lock while the run starts and ends.
  int locker[2];
  // One pipe tells the parent that the lock is held, the other tells the child to commit.
  int release[2];
  ASSERT_EQ(::pipe(locker), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordsOpening mine = openRecords(file);
    if (!mine.store) {
      ::_exit(1);
    }
    // The hook runs inside the transaction, so the write lock is held until the parent's byte
    // arrives.
    mine.store->setBeforeCommit([&] {
      const char byte = 1;
      (void)!::write(locker[1], &byte, 1);
      char answer = 0;
      (void)!::read(release[0], &answer, 1);
    });
    ::_exit(mine.store->addClient({u"Held", {}, {}, {}}) ? 0 : 1);
  }
  char byte = 0;
  ASSERT_EQ(::read(locker[0], &byte, 1), 1);
  recorder.runEvent({RunEventKind::RunStarted, 1, list});
  recorder.runEvent({RunEventKind::RunEnded, 0, list});
  EXPECT_TRUE(recorder.takeFailure());
  // Both events failed to be written, but they belong to one run, so one treatment waits.
  EXPECT_EQ(recorder.unwritten(), 1u);
  ASSERT_EQ(::write(release[1], &byte, 1), 1);
  int status = 0;
  // The child has to be gone before the flush: with no time-out, a lock still held would make that
  // fail too.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(recorder.flush());
  const std::optional<std::vector<Treatment>> all = other.store->treatments(std::nullopt, "");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ(all->front().outcome, TreatmentOutcome::Completed);
  EXPECT_EQ(other.store->clients()->size(), 1u);
}

TEST(RecordsFaults, AFullDiskRefusesTheWriteWholeAndKeepsWhatWasWritten) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / kRecordsFileName;
  {
    RecordsOpening opened = openRecords(file);
    ASSERT_TRUE(opened.store);
    ASSERT_TRUE(opened.store->addClient({u"Before", {}, {}, {}}));
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // A write past the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write return an error that the store can handle.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Opened before the limit is set, so that the limit meets the save alone. Exit status 2 tells
    // a failed opening from a wrong save, which gives 1.
    RecordsOpening opened = openRecords(file);
    if (!opened.store) {
      ::_exit(2);
    }
    // No file may grow past where it stands: the log can't take the big note.
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Treatment big;
    big.started = "2027-01-04 10:00:00";
    // 204800 characters, at least a byte each, against a limit of 65536 bytes.
    big.note = std::u16string(200 * 1024, u'x');
    const bool saved = opened.store->saveTreatment(big);
    ::_exit(!saved && big.id == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  RecordsOpening opened = openRecords(file);
  ASSERT_TRUE(opened.store) << opened.error;
  EXPECT_FALSE(opened.damagedMovedTo);
  EXPECT_EQ(opened.store->clients()->size(), 1u);
  EXPECT_TRUE(opened.store->treatments(std::nullopt, "")->empty());
}

TEST(RecordsFaults, AFolderThatCantBeWrittenIsSaidAndNothingIsRenamed) {
  // Rights don't hold the superuser back, so the folder would be written and the test would prove
  // nothing.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "the superuser writes any folder";
  }
  test::TempDir dir;
  const std::filesystem::path folder = dir.path() / "locked";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0500);
  // 0500 lets the folder be read and entered but no file be made in it. The rights are given back
  // right after, so that the folder can be removed.
  const RecordsOpening opened = openRecords(folder / kRecordsFileName);
  ::chmod(folder.c_str(), 0700);
  EXPECT_FALSE(opened.store);
  EXPECT_FALSE(opened.damagedMovedTo);
  EXPECT_FALSE(opened.error.empty());
}

}  // namespace
}  // namespace vamo
