/*
 * Finds the installed data and the user's folder, and fills the second from the first. The
 * filesystem calls report through error codes, so a disk error ends in nullopt, false or a skipped
 * file.
 */
#include "app/user_data.h"

#include <cstdlib>
#include <system_error>

#include "format/program_library.h"

namespace vamo {

namespace fs = std::filesystem;

std::optional<fs::path> installedDataDir(const fs::path& exeDir) {
  // For /opt/x/bin this is /opt/x/share/vamo; a trailing slash would make parent_path stay in bin.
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
  // A relative value counts as unset and HOME decides.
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
  // create_directories also returns false for an existing folder, so the folder itself is checked.
  if (!fs::is_directory(user, ec)) {
    return false;
  }
  for (fs::directory_iterator it(installed, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so that one unreadable file doesn't end the loop.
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

}  // namespace vamo
