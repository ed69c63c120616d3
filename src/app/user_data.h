#pragma once
// An installed copy runs in a per-user folder, made on first start from the installed data, so
// that it can write its settings file.
#include <filesystem>
#include <optional>

namespace vamo {

// <exe folder>/../share/vamo when it holds the program library; nullopt for a build tree.
std::optional<std::filesystem::path> installedDataDir(const std::filesystem::path& exeDir);
// $XDG_DATA_HOME/vamo, or ~/.local/share/vamo (%APPDATA%\vamo on Windows); nullopt when that
// can't be told.
std::optional<std::filesystem::path> userDataDir();
// Creates the folder and copies every installed file it doesn't have yet (the operator's
// settings are never overwritten). False when the folder can't be made.
bool prepareUserDataDir(const std::filesystem::path& installed, const std::filesystem::path& user);

}  // namespace vamo
