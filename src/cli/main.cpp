#include <CLI/CLI.hpp>

#include "cli/commands.h"

int main(int argc, char** argv) {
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
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return exitCode;
}
