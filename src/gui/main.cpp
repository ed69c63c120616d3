// vamo: the companion program, talking to the device over USB HID.
#include "base/standard_descriptors.h"
#include "gui/application.h"

int main(int argc, char** argv) {
  vamo::ensureStandardDescriptors();
  return vamo::runApplication(argc, argv, vamo::hidDevice());
}
