/*
 * Gathers the start's data files into one value, either on the spot or from a future filled
 * earlier. The settings are loaded first, because their language code picks the text file.
 */
#include "app/start_up_files.h"

#include <utility>

namespace vamo {

StartUpFiles readStartUpFiles(const std::filesystem::path& dir) {
  StartUpFiles files;
  files.dir = dir;
  files.settings = loadSettings(dir / kSettingsFileName);
  files.library = loadProgramLibrary(dir / kLibraryFileName);
  files.protocols = loadProtocolFile(dir / kProtocolFileName);
  files.languageBytes = readLanguageFile(dir, files.settings.code());
  if (files.library && files.languageBytes) {
    // The room the start reserves for the program names before it parses the texts.
    files.languageCapacity = programNameCapacity(files.library->programCount);
    files.language = parseLanguageFile(*files.languageBytes, files.languageCapacity);
  }
  return files;
}

StartUpFiles takeStartUpFiles(std::future<StartUpFiles>& ahead, const std::filesystem::path& dir) {
  // Taking the result waits for the reader and leaves the future invalid, so a later call reads
  // afresh.
  if (ahead.valid()) {
    StartUpFiles files = ahead.get();
    if (files.dir == dir) {
      return files;
    }
  }
  return readStartUpFiles(dir);
}

}  // namespace vamo
