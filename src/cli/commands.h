#pragma once
// The vamo-cli subcommands. Each group registers its subcommands on the app; a subcommand's
// callback stores its exit code (0 clean, 1 findings or refusal, 2 bad input).
#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>

namespace vamo::cli {

void registerDataCommands(CLI::App& app, int& exitCode);
void registerDeviceCommands(CLI::App& app, int& exitCode);
void registerDownloadCommand(CLI::App& app, int& exitCode);
void registerListCommand(CLI::App& app, int& exitCode);
void registerStatusCommands(CLI::App& app, int& exitCode);
void registerJournalCommand(CLI::App& app, int& exitCode);
void registerFindCommand(CLI::App& app, int& exitCode);

// --data FOLDER; left out (empty), the command works in the folder that vamo would work in, by
// the same rule (an installed copy: the per-user folder; a build: the folder it was started in).
void addDataOption(CLI::App& command, std::string& data, const std::string& what);
std::filesystem::path dataFolder(const std::string& option);

}  // namespace vamo::cli
