// vamo-cli download: the download dialog's conversation with a console for its window, in real
// time, against the real device, the simulated one in process, or a device on a unix socket.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/console_download.h"
#include "cli/console_session.h"
#include "cli/control_items.h"
#include "cli/data_files.h"
#ifdef VAMO_RECORDS
#include "cli/records_commands.h"
#endif
#include "conversations/download_conversation.h"
#include "conversations/process_values.h"
#include "device/device_link.h"
#include "device/download_image.h"
#include "format/program_library.h"
#include "format/settings.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "vamo-cli download";

struct DownloadOptions {
  std::optional<int64_t> client;  // the client whose treatment it is
  std::string data;
  DeviceOptions device;
  std::string mode;
  std::optional<int> startAt;    // from 1, as the operator counts the control list's lines
  std::optional<int> startItem;  // the old option, counted from 0: refused, naming --start-at
  std::string running;
  bool start = false;
  bool quiet = false;
  bool selftest = false;
  std::string listFile;  // a saved list, in front of the items
  std::vector<std::string> items;
};

// The one line that says how it ended, also with --quiet.
void outcome(const std::string& text) {
  std::cout << text << std::endl;
}

int runDownload(const DownloadOptions& o) {
  if (o.startItem) {
    // It counted from 0; taking its number from 1 now would start a script's device one item
    // early without a word.
    std::cerr << kName << ": --start-item is gone (it counted items from 0); use --start-at ITEM, "
              << "which counts from 1: --start-item " << *o.startItem << " is --start-at "
              << static_cast<long long>(*o.startItem) + 1 << "\n";
    return kExitBadInput;
  }
  const fs::path dir = dataFolder(o.data);
  const auto library = loadProgramLibrary(dir / kLibraryFileName);
  if (!library) {
    std::cerr << kName << ": cannot read " << utf8FromPath(dir / kLibraryFileName) << "\n";
    return kExitRefused;
  }
  ControlList list;
  if (o.selftest) {
    if (!o.items.empty() || !o.listFile.empty()) {
      std::cerr << kName << ": --selftest takes no items\n";
      return 2;
    }
    list.items[0] = ControlItem{kKindProgram, library->programCount + 1, 0, 0, 240};
    list.count = 1;
  } else {
    std::vector<ControlItem> saved;
    if (!o.listFile.empty()) {
      const LanguageTexts texts = loadConsoleTexts(kName, dir, library->programCount, true);
      std::optional<std::vector<ControlItem>> read =
          readListItems(kName, o.listFile, *library, texts);
      if (!read) {
        return kExitRefused;  // the file refused, as vamo-cli list has it
      }
      saved = std::move(*read);
    }
    // The window offers Download only for a list with an item in it.
    const size_t count = saved.size() + o.items.size();
    if (count == 0 || count > static_cast<size_t>(kMaxControlItems)) {
      std::cerr << kName << ": give 1 to " << kMaxControlItems << " items (or --selftest)"
                << (o.listFile.empty() ? "" : ", the saved list's included") << "\n";
      return 2;
    }
    for (const ControlItem& item : saved) {
      list.items[static_cast<size_t>(list.count++)] = item;
    }
    for (const std::string& text : o.items) {
      auto item = parseItem(text, *library);
      if (!item) {
        std::cerr << kName << ": " << notAnItem(text) << "\n";
        return 2;
      }
      list.items[static_cast<size_t>(list.count++)] = *item;
    }
  }
  if (o.startAt && (*o.startAt < 1 || *o.startAt > list.count)) {
    std::cerr << kName << ": --start-at must be 1 to " << list.count << " (the list's items)\n";
    return kExitBadInput;
  }

  const Settings settings = loadSettings(dir / kSettingsFileName);
  const LanguageTexts texts = loadConsoleTexts(kName, dir, library->programCount, o.quiet);
  const int productId = settings.productId;
  OpenedDevice device = openDevice(kName, o.device, productId);
  if (!device.backend) {
    return device.exitCode;
  }

  DownloadValues values;
  values.downloadMode = o.mode.empty() ? (o.selftest ? kDownloadModeSelfTest : kDownloadModeProgram)
                                       : static_cast<uint8_t>(o.mode[0]);
  values.startItem = o.startAt.value_or(1) - 1;
  DownloadDialogOptions dialog;
  dialog.name = kName;
  dialog.quiet = o.quiet;
  dialog.running = o.running == "abort"      ? RunningChoice::Abort
                   : o.running == "continue" ? RunningChoice::Continue
                                             : RunningChoice::Ask;
  dialog.start = o.start;
  dialog.terminal = isTerminal(0) && isTerminal(2);
  dialog.progressBar = isTerminal(1);
  ConsoleJournal journal(kName, texts, device.journal);
  dialog.observer = &journal.journal();
#ifdef VAMO_RECORDS
  std::unique_ptr<ConsoleRecords> records;
  std::optional<BothObservers> both;
  if (o.client) {
    records = ConsoleRecords::open(kName, *o.client, device.journal == JournalKind::SimulatedDevice,
                                   texts, library->programCount);
    if (!records) {
      return 1;
    }
    records->recorder().watchDeviceVersion(&values.deviceVersion);
    both.emplace(journal.journal(), records->recorder());
    dialog.observer = &*both;
  }
#endif
  DeviceLink link(*device.backend, productId);
  DownloadDialogResult result;
  {
    InterruptGuard interrupts;
    const DeviceHoldScope hold(link);  // the device is this command's until it ends
    result = runDownloadDialog(link, list, *library, texts, values, dialog);
  }

  if (result.interrupted) {
    outcome("interrupted");
    return kInterrupted;
  }
  if (!values.startPending) {
    outcome("started");
    return 0;
  }
  if (result.startDeclined) {
    outcome("loaded");  // the device holds the list; Start was not asked for
    return 0;
  }
  if (result.message) {
    const bool refused = *result.message == static_cast<int>(ImageRefusal::TooLarge) ||
                         *result.message == static_cast<int>(ImageRefusal::UnknownProgram);
    outcome(refused ? "refused" : "failed");
  } else if (result.versionRefused) {
    outcome("version too low");
  } else if (result.startAsked) {
    // Start was pressed and went unacknowledged: the device may well be running it.
    outcome("not confirmed");
  } else {
    outcome("left running");
  }
  return 1;
}

}  // namespace

void registerDownloadCommand(CLI::App& app, int& exitCode) {
  auto o = std::make_shared<DownloadOptions>();
  CLI::App* cmd = app.add_subcommand(
      "download", "load a control list into the device as the download dialog does, and start it");
  addDataOption(*cmd, o->data, "folder of the data files");
  cmd->add_option("--mode", o->mode, "download mode (P, or X with --selftest)")
      ->check(CLI::IsMember({"P", "X"}));
  cmd->add_option("--start-at", o->startAt, "the item the device starts at, from 1 (default 1)");
  cmd->add_option("--start-item", o->startItem)->group("");  // refused: it counted from 0
  cmd->add_option("--running", o->running,
                  "answer to a process running in the device (default: ask on a terminal, "
                  "else continue)")
      ->check(CLI::IsMember({"abort", "continue"}));
  cmd->add_flag("--start", o->start, "press Start once the device holds the list");
  cmd->add_flag("--quiet", o->quiet, "only the messages and one outcome line");
  cmd->add_flag("--selftest", o->selftest, "the self test's one item");
  cmd->add_option("--list", o->listFile,
                  "a saved control list (vamo-cli list --save, or the window's Save list as); "
                  "the items given after it are appended");
  addDeviceOptions(*cmd, o->device);
#ifdef VAMO_RECORDS
  cmd->add_option("--client", o->client,
                  "record the treatment for this client of the records (vamo-cli clients)");
#endif
  cmd->add_option("items", o->items,
                  "P<program>, T<seconds> or W, 1 to 20 of them (with --list, 0 to 20 more)");
  cmd->callback([o, &exitCode] { exitCode = runDownload(*o); });
}

}  // namespace vamo::cli
