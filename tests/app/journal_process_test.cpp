// Two programs appending to one journal at once: every line arrives whole, none is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/journal.h"
#include "support/data_files.h"

namespace vamo {
namespace {

// Forks two children that write through appendJournalLine to one path, and reads the file back
// only after both have ended.
TEST(JournalProcesses, TwoProgramsAppendingAtOnceMixNoLines) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / "journal.txt";
  constexpr int kLines = 400;
  ControlList list;
  list.count = kMaxControlItems;  // the longest line
  for (ControlItem& item : list.items) {
    item = {kKindProgram, 512, 0, 0, 3600};
  }
  pid_t children[2] = {};
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    // The child leaves by _exit, so it never returns into the test runner, and its copy of dir is
    // not destroyed while the other child may still be writing.
    if (children[c] == 0) {
      bool ok = true;
      for (int i = 0; i < kLines; ++i) {
        ok =
            appendJournalLine(file, journalEntryOf({RunEventKind::RunStarted, c * kLines + i, list},
                                                   "2026-12-18 08:00:00")) &&
            ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const JournalContents contents = readJournal(file);
  EXPECT_EQ(contents.damagedLines, 0);
  ASSERT_EQ(contents.entries.size(), static_cast<size_t>(2 * kLines));
  // The first child writes values 0 to 399, the second 400 to 799. The two may interleave in any
  // way, but each one's values must rise by one, so a lost, doubled or reordered line fails.
  int next[2] = {0, kLines};  // each program's lines in its own order
  for (const JournalEntry& entry : contents.entries) {
    const int c = entry.value < kLines ? 0 : 1;
    EXPECT_EQ(entry.value, next[c]++);
    EXPECT_EQ(entry.items.size(), static_cast<size_t>(kMaxControlItems));
  }
}

}  // namespace
}  // namespace vamo
