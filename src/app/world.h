#pragma once
// The process-wide state, created once at start-up and handed down by reference, so that a test
// can build a fresh one in one line.
#include <filesystem>

#include "compose/control_list.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "format/settings.h"

namespace vamo {

// vamo talks to the device over HID; vamo-demo to the simulated device.
enum class DeviceBackendChoice { Hid, Simulated };

struct World {
  std::filesystem::path dir;  // the working directory: every data file is named without a path
  Settings settings;
  ProgramLibrary library;
  ProtocolTable protocols;
  LanguageTexts texts;
  ControlList controlList;
  DeviceBackendChoice backend = DeviceBackendChoice::Hid;

  std::filesystem::path file(const char* name) const { return dir / name; }
  // Closing: the loaded tables are released and marked absent (an empty library and table, no
  // program names).
  void releaseTables();
};

}  // namespace vamo
