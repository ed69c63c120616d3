// vamo-cli as it is installed (its data in ../share/vamo): without --data it works in the
// per-user folder that vamo works in, made from the installed data, wherever it was started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "child_process.h"
#include "support/data_files.h"
#include "support/sample_world.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

TEST(InstalledCopy, WithoutDataItWorksInThePerUserFolderOfAnInstalledCopy) {
  test::TempDir root;
  const fs::path bin = root.path() / "usr" / "bin";
  const fs::path share = root.path() / "usr" / "share" / "vamo";
  fs::create_directories(bin);
  fs::create_directories(share);
  test::writeSampleWorld(share, false);
  // The program's own file in the installation (a link would name the build's folder).
  std::error_code ec;
  fs::create_hard_link(VAMO_CLI_PATH, bin / "vamo-cli", ec);
  if (ec) fs::copy_file(VAMO_CLI_PATH, bin / "vamo-cli");
  const fs::path home = root.path() / "home";
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> oldHome = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  const fs::path list = root.path() / "morning.vamolist";
  {
    test::Child save((bin / "vamo-cli").string(), {"list", "--save", list.string(), "P1", "W"});
    EXPECT_EQ(save.finish(20000), 0) << save.err;
  }
  EXPECT_TRUE(fs::is_regular_file(home / "vamo" / "vamo.mcb"));  // made from the installed data
  {
    test::Child print((bin / "vamo-cli").string(), {"list", list.string()});
    EXPECT_EQ(print.finish(20000), 0) << print.err;
    EXPECT_NE(print.out.find("One"), std::string::npos) << print.out;
  }
  {
    // The build itself is no installed copy: it reads the folder it was started in, which has
    // no data here.
    test::Child build(VAMO_CLI_PATH, {"list", list.string()});
    EXPECT_EQ(build.finish(20000), 1);  // the data refused
    EXPECT_NE(build.err.find("cannot read"), std::string::npos) << build.err;
  }
  {
    test::Child help(VAMO_CLI_PATH, {"--help"});
    EXPECT_EQ(help.finish(20000), 0);
    EXPECT_NE(help.out.find("a build works in the folder it was started in"), std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("simulate"), std::string::npos);  // this build has unix sockets
  }
  if (oldHome) {
    ::setenv("XDG_DATA_HOME", oldHome->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace vamo
