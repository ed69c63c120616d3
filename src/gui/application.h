#pragma once
// The entry of vamo and vamo-demo: the application object, the designed font, the working
// directory, the main window and the message loop.
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/journal.h"
#include "app/world.h"
#include "device/simulated_device.h"

class QApplication;
class QStyle;
class QWidget;

namespace vamo {

class DeviceThread;
class ModalRunner;

// The style the programs draw with on this platform: windowsvista on Windows, Fusion elsewhere.
QStyle* platformStyle();

// Tahoma at 13 pixels; where the machine has none, a free font of the same metrics from its
// file, else the system's sans font at that size.
void useDesignedFont(QApplication& app);

// What the entry puts in front of the program: vamo the real device over hidapi, vamo-demo the
// simulated device or a socket peer.
struct DeviceChoice {
  std::function<std::unique_ptr<HidBackend>()> makeBackend;  // nullptr: no device
  // Added to the main window's title, in the language current at each switch; nullptr: none.
  std::function<QString(const LanguageTexts&)> titleNote;
  const char* programName = "vamo";  // what --version names
  bool versionTakesValue = false;    // vamo-demo: --version A.B.C.D is the simulated firmware's
  // Where the runs are journaled: a simulated or socket device's apart from the real one's.
  JournalKind journal = JournalKind::RealDevice;
  // The in-process simulated device that makeBackend made, for the menu that plays what the
  // device does on its own; nullptr for any other device. It is touched on the device thread only.
  std::function<SimulatedDevice*()> simulatedDevice;
};
DeviceChoice hidDevice();

// --version without a value: prints "PROGRAM VERSION" and answers true.
bool printVersionIfAsked(int argc, char** argv, const char* program, bool versionTakesValue);

// Closes the program as Exit does, whatever is open: no box or dialog opens any more, every open
// conversation ends as at shutdown (an unanswered question is neither answer, FormClose runs,
// nothing more is sent), the dialogs close, then the main window closes and writes the settings.
// SIGTERM and SIGHUP come here.
void closeAsExit(QWidget& mainWindow, DeviceThread& device, ModalRunner& modals);

// The program's exit code: 0 after a normal close (or once the list file went to the copy of the
// program that runs already), 1 when the start-up failed. listFile: a list to open, given on the
// command line (a list opened from the file manager).
int runApplication(int argc, char** argv, const DeviceChoice& device,
                   const std::optional<std::filesystem::path>& listFile = std::nullopt);

}  // namespace vamo
