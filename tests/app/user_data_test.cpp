/*
 * Runs the installed-folder lookup and the user-folder preparation on real temporary trees. The
 * first test prepares one user folder twice and changes both sides in between, so the second call
 * has to add the new file without overwriting the edited one.
 */
#include "app/user_data.h"

#include <gtest/gtest.h>

#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

TEST(UserData, FirstStartCopiesTheInstalledDataAndLaterStartsKeepTheOperatorsFiles) {
  test::TempDir root;
  const fs::path installed = root.path() / "share" / "vamo";
  fs::create_directories(installed);
  fs::create_directories(root.path() / "bin");
  test::writeText(installed / "vamo.mcb", "library");
  test::writeText(installed / "vamo.cff", "installed settings");
  EXPECT_EQ(installedDataDir(root.path() / "bin"), installed);
  EXPECT_EQ(installedDataDir(root.path() / "home" / "bin"), std::nullopt);

  const fs::path user = root.path() / "home" / "vamo";
  ASSERT_TRUE(prepareUserDataDir(installed, user));
  EXPECT_TRUE(fs::exists(user / "vamo.mcb"));
  test::writeText(user / "vamo.cff", "operator settings");
  test::writeText(installed / "Deu.txt", "new language");
  ASSERT_TRUE(prepareUserDataDir(installed, user));
  EXPECT_TRUE(fs::exists(user / "Deu.txt"));
  // The size tells the two texts apart: "operator settings" has 17 bytes, "installed settings" 18.
  EXPECT_EQ(fs::file_size(user / "vamo.cff"), std::string("operator settings").size());
}

TEST(UserData, AFolderThatCannotBeMadeIsReported) {
  test::TempDir root;
  // A plain file stands where the parent folder would be, so vamo can't be created below it.
  test::writeText(root.path() / "file", "x");
  EXPECT_FALSE(prepareUserDataDir(root.path(), root.path() / "file" / "vamo"));
}

}  // namespace
}  // namespace vamo
