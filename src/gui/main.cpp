// vamo: the companion program, talking to the device over USB HID.
#include "base/standard_descriptors.h"
#include "gui/application.h"
#include "gui/command_line.h"

int main(int argc, char** argv) {
  vamo::ensureStandardDescriptors();
  if (vamo::printVersionIfAsked(argc, argv, "vamo", false)) {
    return 0;
  }
  CLI::App cli{"vamo: the companion program of the therapy device, over USB HID", "vamo"};
  bool version = false;  // answered above; named here for the help
  cli.add_flag("--version", version, "print the program's version");
  if (const auto exitCode = vamo::parseProgramArguments(cli, argc, argv)) {
    return *exitCode;
  }
  return vamo::runApplication(argc, argv, vamo::hidDevice());
}
