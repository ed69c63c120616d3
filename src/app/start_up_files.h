#pragma once
// The data files the start reads, read ahead of the main window: the entry reads them on a
// thread of its own while the window system starts, and the start takes them from there. Read
// ahead or on the spot, they are the same files read by the same functions; only the moment
// differs.
#include <filesystem>
#include <future>
#include <optional>
#include <vector>

#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "format/settings.h"

namespace vamo {

struct StartUpFiles {
  std::filesystem::path dir;  // the folder they were read from
  Settings settings;
  std::optional<ProgramLibrary> library;  // nullopt: the file can't be opened
  ProtocolLoad protocols;
  // The settings' language: its text file as read (nullopt: it can't be opened), and parsed for
  // the room the start reserves for the library's program names.
  std::optional<std::vector<uint8_t>> languageBytes;
  int languageCapacity = 0;
  std::optional<LanguageFile> language;
};

// Reads them all from dir, whichever fails: the start reports the first failure in its order.
StartUpFiles readStartUpFiles(const std::filesystem::path& dir);

// The files read ahead when they are from dir, else read now.
StartUpFiles takeStartUpFiles(std::future<StartUpFiles>& ahead, const std::filesystem::path& dir);

}  // namespace vamo
