// vamo: the companion program, talking to the device over USB HID.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "base/standard_descriptors.h"
#include "gui/application.h"
#include "gui/command_line.h"

namespace {

int runVamo(int argc, char** argv) {
  if (vamo::printVersionIfAsked(argc, argv, "vamo", false)) {
    return 0;
  }
  // Its own few lines, without CLI11: nothing on vamo's way to its window includes the standard
  // streams, whose locale machinery would cost the start its time and memory.
  std::optional<std::string> listFile;
  if (const auto exitCode = vamo::parseHelpAndVersion(
          "vamo", "vamo: the companion program of the therapy device, over USB HID", argc, argv,
          &listFile)) {
    return *exitCode;
  }
  return vamo::runApplication(
      argc, argv, vamo::hidDevice(),
      listFile ? std::optional(vamo::argumentPath(*listFile)) : std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  vamo::ensureStandardDescriptors();
  // What is expected to fail is reported where it happens; anything else thrown (no memory, a
  // file system error) ends the program with one line instead of an abort, as vamo-demo does.
  try {
    return runVamo(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vamo: %s\n", e.what());
    return 2;
  }
}
