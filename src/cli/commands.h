#pragma once
// The vamo-cli subcommands. Each group registers its subcommands on the app; a subcommand's
// callback stores its exit code (0 clean, 1 findings or refusal, 2 bad input).
#include <CLI/CLI.hpp>

namespace vamo::cli {

void registerDataCommands(CLI::App& app, int& exitCode);
void registerDeviceCommands(CLI::App& app, int& exitCode);
void registerDownloadCommand(CLI::App& app, int& exitCode);
void registerListCommand(CLI::App& app, int& exitCode);
void registerStatusCommands(CLI::App& app, int& exitCode);

}  // namespace vamo::cli
