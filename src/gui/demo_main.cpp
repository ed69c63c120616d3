// vamo-demo: the same program in front of the simulated device, to be tried without hardware.
#include "gui/application_window.h"

int main(int argc, char** argv) {
  return vamo::runApplication(argc, argv, {});
}
