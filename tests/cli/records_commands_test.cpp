// vamo-cli clients, client, treatments and download --client in process, on records made in the
// test's own per-user folder.
#include "cli/records_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/commands.h"
#include "cli/in_process_cli.h"
#include "records/records_file.h"
#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

using Outcome = test::CliOutcome;

// The download command is registered beside the records commands because a download with --client
// is what creates a treatment.
Outcome runCli(std::vector<std::string> args) {
  return test::runInProcess(
      [](CLI::App& app, int& exitCode) {
        cli::registerRecordsCommands(app, exitCode);
        cli::registerDownloadCommand(app, exitCode);
      },
      std::move(args));
}

// Each test gets its own data folder through XDG_DATA_HOME, so ids start again from 1 and the
// user's own records are not touched. The commands run in this process and therefore see the
// changed variable; within a test they build on what earlier commands stored.
class RecordsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer. An empty optional means the variable
    // was unset, which TearDown restores as unset and not as an empty text.
    if (old != nullptr) oldHome_ = old;
    ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
  }
  void TearDown() override {
    if (oldHome_) {
      ::setenv("XDG_DATA_HOME", oldHome_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  // Returns the new client's id as text, ready to be passed to later commands. The command prints
  // just the id and a newline, so "2\n" becomes "2". The checks are EXPECT because ASSERT can't be
  // used in a function that returns a value.
  std::string add(std::vector<std::string> args) {
    args.insert(args.begin(), {"client", "add"});
    const Outcome o = runCli(args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out.back(), '\n');
    return o.out.substr(0, o.out.size() - 1);
  }

  // Made before SetUp and removed after TearDown, so the variable never names a folder that is
  // already gone.
  test::TempDir home_;
  std::optional<std::string> oldHome_;
};

TEST_F(RecordsCommands, ClientsAreAddedFoundAndListedInEachFormat) {
  const std::string ada = add(
      {"Ada Müller", "--reference", "A-1", "--born", "1970-01-01", "--notes", "=HYPERLINK(\"x\")"});
  const std::string bo = add({"Bo Ek"});
  EXPECT_EQ(ada, "1");
  EXPECT_EQ(bo, "2");
  // Apart from the real device's: the simulated records hold no one yet.
  EXPECT_EQ(add({"Sim Person", "--simulated"}), "1");

  // The search ignores case and the umlaut: MULLER has to find Müller.
  Outcome o = runCli({"clients", "--find", "MULLER"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.out.find("Ada Müller"), std::string::npos);
  EXPECT_EQ(o.out.find("Bo Ek"), std::string::npos);

  o = runCli({"clients", "--format", "csv"});
  EXPECT_EQ(o.exitCode, 0);
  // The notes would be a formula in a spreadsheet: kept a text.
  EXPECT_NE(o.out.find(",\"'=HYPERLINK(\"\"x\"\")\","), std::string::npos) << o.out;

  o = runCli({"clients", "--format", "json", "--simulated"});
  const nlohmann::json list = nlohmann::json::parse(o.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Sim Person");

  // Exit code 2 is for a mistake in the command line, such as a date that doesn't exist or a
  // missing --yes; 1 is for a well-formed request about a client who isn't there.
  struct Refused {
    std::vector<std::string> args;
    int exitCode;
  };
  for (const Refused& r : std::vector<Refused>{
           {{"client", "add", "X", "--born", "1970-02-30"}, 2},
           {{"client", "add", "  "}, 2},
           {{"client", "show", "99"}, 1},
           {{"client", "show", "abc"}, 2},
           {{"client", "erase", ada}, 2},  // without --yes
           {{"client", "erase", "99", "--yes"}, 1},
           {{"treatments", "--since", "2027-13-01"}, 2},
           {{"treatments", "--client", "99"}, 1},
           {{"clients", "--format", "xml"}, 2},
       }) {
    EXPECT_EQ(runCli(r.args).exitCode, r.exitCode) << r.args[0] << ' ' << r.args[1];
  }
  EXPECT_EQ(runCli({"client", "show", ada}).exitCode, 0);  // not erased by the refusals
}

// Follows one simulated client from a download through the treatment list and the export to the
// erase. The steps depend on their order, as each reads what the one before left.
TEST_F(RecordsCommands, ADownloadForAClientIsItsTreatmentAndLeavesWithItsExportAndErase) {
  const std::string ada = add({"Ada Müller", "--simulated"});
  const std::string data = VAMO_SAMPLE_DATA_DIR;
  // No such client: refused before the device is asked anything.
  EXPECT_EQ(runCli({"download", "--data", data, "--device", "sim", "--start", "--quiet", "--client",
                    "7", "P1"})
                .exitCode,
            1);
  const Outcome run = runCli({"download", "--data", data, "--device", "sim", "--start", "--quiet",
                              "--version", "2.3.4.5", "--client", ada, "P1", "T30", "W"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  Outcome o = runCli({"treatments", "--simulated", "--format", "json"});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  nlohmann::json list = nlohmann::json::parse(o.out);
  // Exactly one: the refused download for client 7 must have left no treatment behind.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["client"], 1);
  EXPECT_EQ(list[0]["items"], "P1 T30 W");
  EXPECT_EQ(list[0]["outcome"], "end not seen");  // no end watched
  EXPECT_EQ(runCli({"treatments"}).out, "");      // the real device's records hold none

  o = runCli({"treatments", "--simulated", "--format", "csv", "--since", "2000-01-01"});
  // Only the header is compared, cut at the first CR LF, since the rows hold times that change
  // with each run.
  EXPECT_EQ(o.out.substr(0, o.out.find("\r\n")),
            "id,client,kind,started,ended,outcome,start_item,total_seconds,items,events,note");

  const fs::path exported = home_.path() / "ada.json";
  o = runCli({"client", "export", ada, "--simulated", "-o", exported.string()});
  ASSERT_EQ(o.exitCode, 0) << o.err;
  struct stat st {};
  ASSERT_EQ(::stat(exported.c_str(), &st), 0);
  // The export holds personal data, so only its owner may read or write it. The mask drops the
  // file type bits from the mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(exported);
  const nlohmann::json doc = nlohmann::json::parse(in);
  EXPECT_EQ(doc["format"], kRecordsFileFormat);
  EXPECT_EQ(doc["client"]["name"], "Ada Müller");
  ASSERT_EQ(doc["treatments"].size(), 1u);
  // The export keeps items in a structured form: the P1 that the list shows as text is program
  // number 1 here.
  EXPECT_EQ(doc["treatments"][0]["items"][0]["program"], 1);
  EXPECT_EQ(doc["treatments"][0]["deviceVersion"], "2.3.4.5");

  o = runCli({"client", "erase", ada, "--simulated", "--yes"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.out, "erased client 1 and 1 treatment\n");
  // The treatment goes with its client, and a later show fails with 1, just as for an id that
  // never existed.
  EXPECT_EQ(runCli({"treatments", "--simulated"}).out, "");
  EXPECT_EQ(runCli({"client", "show", ada, "--simulated"}).exitCode, 1);
}

}  // namespace
}  // namespace vamo
