// --data: the folder of the data files, by default the one the window program works in.
#include <string>

#include "app/user_data.h"
#include "base/utf8_path.h"
#include "cli/commands.h"

namespace vamo::cli {

void addDataOption(CLI::App& command, std::string& data, const std::string& what) {
  command.add_option(
      "--data", data,
      what + " (without it, the folder vamo works in: " + std::string(kWorkingDataRule) + ")");
}

std::filesystem::path dataFolder(const std::string& option) {
  return option.empty() ? workingDataDir() : pathFromUtf8(option);
}

}  // namespace vamo::cli
