#pragma once
// The process-wide state, created once at start-up and handed down by reference, so that a test
// can build a fresh one in one line.
#include <filesystem>
#include <memory>

#include "app/journal.h"
#include "app/start_up_files.h"
#include "compose/control_list.h"
#include "conversations/process_values.h"
#include "device/device_link.h"
#include "device/hid_backend.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "format/settings.h"

namespace vamo {

struct World {
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  std::filesystem::path dir;  // the working directory: every data file is named without a path
  Settings settings;
  ProgramLibrary library;
  ProtocolTable protocols;
  LanguageTexts texts;
  ControlList controlList;
  ProcessValues values;
  // The run journal; it keeps nothing until the program's entry opens the operator's own.
  Journal journal;
  // The data files the entry reads ahead for the start, if it does; the start takes them once.
  std::future<StartUpFiles> startUpFiles;

  std::filesystem::path file(const char* name) const { return dir / name; }
  // Closing: the loaded tables are released and marked absent (an empty library and table, no
  // program names).
  void releaseTables();

  // The device, chosen by the entry: vamo talks to hidapi, vamo-demo to the simulated device or
  // a socket peer. Until one is chosen there is no device (every open fails). Choosing closes
  // the link to the previous one.
  void useBackend(std::unique_ptr<HidBackend> backend);
  HidBackend& backend() { return *backend_; }
  // The one link every device dialog talks through.
  DeviceLink& link() { return *link_; }

 private:
  std::unique_ptr<HidBackend> backend_;
  std::unique_ptr<DeviceLink> link_;
};

}  // namespace vamo
