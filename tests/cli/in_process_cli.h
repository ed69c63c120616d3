#pragma once
// A vamo-cli command run in the test's own process, with what it prints captured: register adds
// the commands to the app and gives each the place of its exit status; a command line the
// parser refuses is exit 2, as vamo-cli's main makes it.
#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace vamo::test {

struct CliOutcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline CliOutcome runInProcess(const std::function<void(CLI::App&, int&)>& registerCommands,
                               std::vector<std::string> args) {
  CLI::App app;
  int exitCode = 0;
  registerCommands(app, exitCode);
  args.insert(args.begin(), "vamo-cli");
  std::vector<char*> argv;
  argv.reserve(args.size());
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
  std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError&) {
    exitCode = 2;
  }
  std::cout.rdbuf(oldOut);
  std::cerr.rdbuf(oldErr);
  return {exitCode, out.str(), err.str()};
}

}  // namespace vamo::test
