// vamo: the companion program, talking to the device over USB HID.
#include <exception>
#include <iostream>

#include "base/standard_descriptors.h"
#include "gui/application.h"
#include "gui/command_line.h"

namespace {

int runVamo(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
  vamo::ensureStandardDescriptors();
  // What is expected to fail is reported where it happens; anything else thrown (no memory, a
  // file system error) ends the program with one line instead of an abort, as vamo-demo does.
  try {
    return runVamo(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vamo: " << e.what() << "\n";
    return 2;
  }
}
