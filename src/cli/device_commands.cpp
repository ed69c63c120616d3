#include "cli/commands.h"

namespace vamo::cli {

void registerDeviceCommands(CLI::App&, int&) {}

}  // namespace vamo::cli
