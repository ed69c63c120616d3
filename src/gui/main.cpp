// vamo: the companion program, talking to the device over USB HID.
#include "gui/application.h"

int main(int argc, char** argv) {
  return vamo::runApplication(argc, argv, vamo::hidDevice());
}
