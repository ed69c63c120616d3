/*
 * Checks how the program finds its data: the installed files beside its binaries, the per-user
 * copy made from them, the folder it works in, and the documents folder for saved lists. The tests
 * that need files build a small tree in a temporary folder and pass its paths in. Where the code
 * under test reads the environment instead, a guard object points the variables into that tree and
 * puts them back when the test ends.
 */
#include "app/user_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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
  // No share/vamo lies beside home/bin, so there is no installed data to find.
  EXPECT_EQ(installedDataDir(root.path() / "home" / "bin"), std::nullopt);

  const fs::path user = root.path() / "home" / "vamo";
  ASSERT_TRUE(prepareUserDataDir(installed, user));
  EXPECT_TRUE(fs::exists(user / "vamo.mcb"));
  test::writeText(user / "vamo.cff", "operator settings");
  // Added after the first copy, so the second call has to bring in what is missing even though the
  // user's folder already exists.
  test::writeText(installed / "Deu.txt", "new language");
  ASSERT_TRUE(prepareUserDataDir(installed, user));
  EXPECT_TRUE(fs::exists(user / "Deu.txt"));
  // The size tells the two texts apart: the operator's has 17 bytes, the installed one 18.
  EXPECT_EQ(fs::file_size(user / "vamo.cff"), std::string("operator settings").size());
}

TEST(UserData, AFolderThatCannotBeMadeIsReported) {
  test::TempDir root;
  // A plain file in the place of a parent folder makes creation fail whatever the user's rights,
  // root's included.
  test::writeText(root.path() / "file", "x");
  EXPECT_FALSE(prepareUserDataDir(root.path(), root.path() / "file" / "vamo"));
}

// An environment variable set for one test and put back after it.
class EnvironmentValue {
 public:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  EnvironmentValue(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied before set() runs, because changing the environment can invalidate the pointer getenv
    // gave.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  // A variable that didn't exist before has no old_, so this removes it again rather than leaving
  // it empty.
  ~EnvironmentValue() { set(old_); }
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable here, so empty and unset are the same on this platform.
    _putenv_s(name_, value ? value->c_str() : "");
#else
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
#endif
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserData, AnInstalledCopyWorksInThePerUserFolderAndABuildWhereItWasStarted) {
  test::TempDir root;
  const fs::path installed = root.path() / "usr" / "share" / "vamo";
  fs::create_directories(installed);
  fs::create_directories(root.path() / "usr" / "bin");
  fs::create_directories(root.path() / "build" / "bin");
  test::writeText(installed / "vamo.mcb", "library");
#ifdef _WIN32
  const EnvironmentValue data("APPDATA", (root.path() / "home").string());
#else
  const EnvironmentValue data("XDG_DATA_HOME", (root.path() / "home").string());
#endif
  const fs::path user = root.path() / "home" / "vamo";
  EXPECT_EQ(workingDataDir(root.path() / "usr" / "bin"), user);
  EXPECT_TRUE(fs::exists(user / "vamo.mcb"));
  // build/share/vamo doesn't exist, so this counts as a build and the current folder is used.
  EXPECT_EQ(workingDataDir(root.path() / "build" / "bin"), fs::current_path());
  EXPECT_EQ(workingDataDir(fs::path()), fs::current_path());
  // The test's own program is a build: it works where it was started.
  EXPECT_EQ(workingDataDir(), fs::current_path());
  EXPECT_FALSE(executableFolder().empty());
}

TEST(UserData, TheDocumentsFolderAsTheUserDirsFileNamesIt) {
  const fs::path home = "/home/ada";
  const struct {
    const char* text;
    std::optional<fs::path> documents;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "  XDG_DOCUMENTS_DIR=\"/srv/docs/ada\"\r\n",
       fs::path("/srv/docs/ada")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"papers\\\"\"", home / "My \"papers\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", home / "b"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", std::nullopt},  // unset: the home itself
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR_OLD=\"$HOME/x\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(documentsDirFromUserDirs(c.text, home), c.documents) << c.text;
  }
}

#ifndef _WIN32
TEST(UserData, SavedListsGoIntoAVamoFolderOfTheDocuments) {
  test::TempDir root;
  const EnvironmentValue home("HOME", root.path().string());
  const EnvironmentValue config("XDG_CONFIG_HOME", (root.path() / "config").string());
  const EnvironmentValue documents("XDG_DOCUMENTS_DIR", std::nullopt);
  // The config folder doesn't exist yet, so the answer falls back to Documents under HOME.
  EXPECT_EQ(savedListsDir(), root.path() / "Documents" / "vamo");
  fs::create_directories(root.path() / "config");
  test::writeText(root.path() / "config" / "user-dirs.dirs",
                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(savedListsDir(), root.path() / "Dokumente" / "vamo");
  // A second guard on the same variable. Guards end in reverse order: this one restores the unset
  // state, then the earlier one restores what the test was started with.
  const EnvironmentValue given("XDG_DOCUMENTS_DIR", (root.path() / "papers").string());
  EXPECT_EQ(savedListsDir(), root.path() / "papers" / "vamo");
  EXPECT_FALSE(fs::exists(root.path() / "papers"));  // made when a list is saved, not here
}
#endif

}  // namespace
}  // namespace vamo
