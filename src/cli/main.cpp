#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "cli/commands.h"

int main(int argc, char** argv) {
  // A subcommand reports what it expects to fail; anything else that goes wrong (no memory, a
  // file system error) ends the program with one line instead of an abort.
  try {
    CLI::App app{"vamo-cli: the data and device tools of the companion program"};
    app.set_version_flag("--version", "vamo-cli " VAMO_VERSION);
    app.require_subcommand(1);
    int exitCode = 0;
    vamo::cli::registerDataCommands(app, exitCode);
    vamo::cli::registerDeviceCommands(app, exitCode);
    vamo::cli::registerDownloadCommand(app, exitCode);
    vamo::cli::registerStatusCommands(app, exitCode);
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      const int code = app.exit(e);
      return code == 0 ? 0 : 2;
    }
    return exitCode;
  } catch (const std::exception& e) {
    std::cerr << "vamo-cli: " << e.what() << "\n";
    return 2;
  }
}
