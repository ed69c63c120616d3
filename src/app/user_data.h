#pragma once
// An installed copy runs in a per-user folder, made on first start from the installed data, so
// that it can write its settings file. vamo, vamo-demo and vamo-cli all find their data folder by
// the one rule here.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vamo {

// <exe folder>/../share/vamo when it holds the program library; nullopt for a build tree.
std::optional<std::filesystem::path> installedDataDir(const std::filesystem::path& exeDir);
// $XDG_DATA_HOME/vamo, or ~/.local/share/vamo (%APPDATA%\vamo on Windows); nullopt when that
// can't be told.
std::optional<std::filesystem::path> userDataDir();
// Creates the folder and copies every installed file it doesn't have yet (the operator's
// settings are never overwritten). False when the folder can't be made.
bool prepareUserDataDir(const std::filesystem::path& installed, const std::filesystem::path& user);

// The folder of the running program's file, in the platform's own form; empty when it can't be
// told.
std::filesystem::path executableFolder();

// The folder the programs work in: an installed copy (its data in <exe folder>/../share/vamo)
// works in the per-user folder, made and filled from the installed data on first use; a build
// (or an installed copy whose per-user folder can't be made) works in the folder it was started
// in. Nothing changes the process's working folder here.
std::filesystem::path workingDataDir(const std::filesystem::path& exeDir);
std::filesystem::path workingDataDir();

// The rule above in a few words, for the programs' help.
#ifdef _WIN32
inline constexpr std::string_view kWorkingDataRule =
    "an installed copy works in %APPDATA%\\vamo (made from the installed data on first use); "
    "a build works in the folder it was started in";
#else
inline constexpr std::string_view kWorkingDataRule =
    "an installed copy works in $XDG_DATA_HOME/vamo or ~/.local/share/vamo (made from the "
    "installed data on first use); a build works in the folder it was started in";
#endif

// Where saved control lists go by default: a "vamo" folder in the user's documents (the
// Documents known folder on Windows; $XDG_DOCUMENTS_DIR, as the user-dirs file names it, else
// ~/Documents elsewhere). nullopt when there is no home to tell it from. Not made here.
std::optional<std::filesystem::path> savedListsDir();
// The documents folder from a user-dirs.dirs text ('XDG_DOCUMENTS_DIR="$HOME/Documents"'),
// with $HOME put in; nullopt when the text names none or names it relative.
std::optional<std::filesystem::path> documentsDirFromUserDirs(std::string_view text,
                                                              const std::filesystem::path& home);

}  // namespace vamo
