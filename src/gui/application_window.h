#pragma once
// The entry of vamo and vamo-demo: the application object, the designed font, the working
// directory, the main window and the message loop.
#include "app/world.h"

class QApplication;

namespace vamo {

// Tahoma at 13 pixels; where the machine has none, a free font of the same metrics from its
// file, else the system's sans font at that size.
void useDesignedFont(QApplication& app);

enum class RunMode {
  Normal,
  CloseWhenShown,  // closes the main window once it is painted: the start-up benchmark
};

// The program's exit code: 0 after a normal close, 1 when the start-up failed.
int runApplication(int argc, char** argv, DeviceBackendChoice backend,
                   RunMode mode = RunMode::Normal);

}  // namespace vamo
