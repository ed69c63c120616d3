/*
 * Checks the list of recently used files in memory, as text and on disk: rememberRecentList keeps
 * the order and the limit, and the parser applies the same limit and drops lines it can't use.
 */
#include "format/recent_lists.h"

#include <gtest/gtest.h>

#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

TEST(RecentLists, TheNewestComesFirstEachOnceAndFiveAtMost) {
  std::vector<fs::path> paths;
  for (const char* name :
       {"/a.json", "/b.json", "/c.json", "/b.json", "/d.json", "/e.json", "/f.json"}) {
    rememberRecentList(paths, name);
  }
  // The second /b.json moves to the front instead of being added, giving b, c, a; after d, e and f
  // the list would hold six, so /a.json falls off the end.
  EXPECT_EQ(paths, (std::vector<fs::path>{"/f.json", "/e.json", "/d.json", "/b.json", "/c.json"}));
  // A name a line can't hold is not remembered.
  rememberRecentList(paths, "/two\nlines.json");
  EXPECT_EQ(paths.front(), "/f.json");
}

TEST(RecentLists, TheFileRoundTripsAndDamagedLinesAreDropped) {
  test::TempDir dir;
  const fs::path file = dir.path() / kRecentListsFileName;
  EXPECT_TRUE(loadRecentLists(file).empty());  // none yet
  const std::vector<fs::path> paths{"/lists/Daily.json", "/lists/Ab\xc3\xa4nd.json"};
  ASSERT_TRUE(saveRecentLists(file, paths));
  EXPECT_EQ(loadRecentLists(file), paths);

  EXPECT_EQ(parseRecentLists("\r\n/x.json\r\n\n/x.json\n/y.json"),
            (std::vector<fs::path>{"/x.json", "/y.json"}));
  EXPECT_EQ(parseRecentLists("/1\n/2\n/3\n/4\n/5\n/6\n").size(), 5u);
  // The explicit length 5 keeps the zero byte and what follows it in the string; a plain literal
  // would end at "/a".
  EXPECT_TRUE(parseRecentLists(std::string("/a\0b\n", 5)).empty());
}

}  // namespace
}  // namespace vamo
