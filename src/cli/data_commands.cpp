#include "cli/commands.h"

namespace vamo::cli {

void registerDataCommands(CLI::App&, int&) {}

}  // namespace vamo::cli
