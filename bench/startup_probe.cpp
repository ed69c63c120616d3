// vamo as it starts, closing its main window as soon as it has been painted: what the start-up
// benchmark measures.
#include "gui/application.h"

int main(int argc, char** argv) {
  return vamo::runApplication(argc, argv, vamo::hidDevice(), vamo::RunMode::CloseWhenShown);
}
