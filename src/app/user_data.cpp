/*
 * Works out folders from the executable's place and the environment, and fills the per-user one.
 * The working folder is settled in steps: find the executable, look for installed data beside it,
 * name the user's folder, then create and fill it; a step that fails leads to the current folder.
 * The folder for saved lists is found separately and only named, with the user-dirs text parsed by
 * a function that touches no files.
 */
#include "app/user_data.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "base/file_bytes.h"
#include "format/program_library.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h, which they need
#include <knownfolders.h>
#include <shlobj.h>
#endif

namespace vamo {

namespace fs = std::filesystem;

// For /usr/bin the parent is /usr, so the data is looked for in /usr/share/vamo. The library file
// must be there; the folder alone doesn't count.
std::optional<fs::path> installedDataDir(const fs::path& exeDir) {
  const fs::path dir = exeDir.parent_path() / "share" / "vamo";
  std::error_code ec;
  if (fs::is_regular_file(dir / kLibraryFileName, ec)) {
    return dir;
  }
  return std::nullopt;
}

std::optional<fs::path> userDataDir() {
#ifdef _WIN32
  // %APPDATA%\vamo, read as UTF-16: a user name outside the ANSI code page is common there.
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (appData != nullptr && fs::path(appData).is_absolute()) {
    return fs::path(appData) / "vamo";
  }
  return std::nullopt;
#else
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // An empty or relative value counts as unset, and HOME is tried next.
  if (xdg != nullptr && *xdg == '/') {
    return fs::path(xdg) / "vamo";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') {
    return fs::path(home) / ".local" / "share" / "vamo";
  }
  return std::nullopt;
#endif
}

bool prepareUserDataDir(const fs::path& installed, const fs::path& user) {
  std::error_code ec;
  fs::create_directories(user, ec);
  // The folder itself decides, not the error code of its creation, so one that already exists
  // passes.
  if (!fs::is_directory(user, ec)) {
    return false;
  }
  // Only the top level is copied. A file that fails to copy doesn't stop the others or change the
  // result.
  for (fs::directory_iterator it(installed, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) {
      continue;
    }
    const fs::path target = user / it->path().filename();
    if (!fs::exists(target, fileError)) {
      fs::copy_file(it->path(), target, fileError);
    }
  }
  return true;
}

fs::path executableFolder() {
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    // A name that doesn't fit returns the full buffer size, so only a smaller count means a whole
    // path. The buffer doubles from 260 units, and the last try is made with 33280.
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) {
      return {};
    }
    if (n < name.size()) {
      name.resize(n);
      return fs::path(name).parent_path();
    }
    if (name.size() >= 32768) {
      return {};
    }
    name.resize(name.size() * 2);
  }
#else
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) {
    return exe.parent_path();
  }
  return {};
#endif
}

fs::path workingDataDir(const fs::path& exeDir) {
  std::error_code ec;
  if (!exeDir.empty()) {
    const std::optional<fs::path> installed = installedDataDir(exeDir);
    const std::optional<fs::path> user = userDataDir();
    // The user's folder is created only once installed data has been found, so a build leaves none
    // behind.
    if (installed && user && prepareUserDataDir(*installed, *user)) {
      return *user;
    }
  }
  return fs::current_path(ec);
}

fs::path workingDataDir() {
  return workingDataDir(executableFolder());
}

std::optional<fs::path> documentsDirFromUserDirs(std::string_view text, const fs::path& home) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  std::optional<fs::path> found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // On a last line without a newline, end is npos and substr takes all that is left.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      line.remove_prefix(1);
    }
    if (!line.starts_with(kKey)) {
      continue;
    }
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    // The value is quoted: "$HOME/name" or "/absolute/name", with \ before a quote or a \.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
      continue;
    }
    line = line.substr(1, line.size() - 2);
    std::string value;
    for (size_t i = 0; i < line.size(); ++i) {
      // The backslash is dropped and the next character kept as it is; a lone one at the end
      // stays.
      if (line[i] == '\\' && i + 1 < line.size()) {
        ++i;
      }
      value += line[i];
    }
    fs::path dir;
    if (value == "$HOME" || value.starts_with("$HOME/")) {
      if (home.empty()) {
        continue;
      }
      // "$HOME/Docs" is cut after 6 characters to "Docs". With its slash kept, it would be an
      // absolute path and replace home in the join. A bare "$HOME" gives an empty rest.
      dir = home / value.substr(value.size() > 5 ? 6 : 5);
    } else if (value.starts_with('/')) {
      dir = value;
    } else {
      continue;
    }
    // A documents folder that is the home itself, as user-dirs writes for an unset one, is none.
    if (dir.lexically_normal() == (home / "").lexically_normal() ||
        dir.lexically_normal() == home.lexically_normal()) {
      // This also drops a folder that an earlier line set.
      found.reset();
      continue;
    }
    found = dir;  // the last line that sets it holds, as the shell reads the file
  }
  return found;
}

std::optional<fs::path> savedListsDir() {
#ifdef _WIN32
  PWSTR documents = nullptr;
  std::optional<fs::path> dir;
  if (SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &documents) == S_OK &&
      documents != nullptr) {
    dir = fs::path(documents) / "vamo";
  }
  // Freed whether or not the call succeeded; a null pointer is accepted.
  CoTaskMemFree(documents);
  return dir;
#else
  const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
  // The environment wins over the user-dirs file.
  if (xdg != nullptr && *xdg == '/') {
    return fs::path(xdg) / "vamo";
  }
  const char* homeText = std::getenv("HOME");
  if (homeText == nullptr || *homeText != '/') {
    return std::nullopt;
  }
  const fs::path home(homeText);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path userDirs =
      (config != nullptr && *config == '/' ? fs::path(config) : home / ".config") /
      "user-dirs.dirs";
  // The file is a few lines; a larger one is no user-dirs file.
  if (const auto bytes = readFileBytes(userDirs, 64 * 1024)) {
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto documents = documentsDirFromUserDirs(text, home)) {
      return *documents / "vamo";
    }
  }
  // Reached when the file can't be read or yields no usable folder.
  return home / "Documents" / "vamo";
#endif
}

}  // namespace vamo
