// Every test program runs with the per-user folders of the build, never the machine's own: the
// run journal and the settings go to its data folder, the file dialogs start in its documents,
// Qt's file dialog keeps its history and the sound server's client its cookie in its
// configuration and cache, and with no runtime folder the channel a later start hands its list
// file through lands in the data folder too. Set before main, so that children started by a
// test (vamo-cli, vamo-demo) inherit them. On Windows the programs ask the system for their
// folders instead, and Wine keeps those inside its own prefix.
#include <cstdlib>
#include <string>

#ifndef _WIN32
namespace {

struct UserFolders {
  UserFolders() {
    const std::string root = VAMO_TEST_USER_FOLDERS;
    ::setenv("XDG_DATA_HOME", (root + "/test-user-data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (root + "/test-documents").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/test-user-config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/test-user-cache").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
  }
};
const UserFolders kUserFolders;

}  // namespace
#endif
