// vamo-cli download: the download dialog's conversation with a console for its window, in real
// time, against the real device, the simulated one in process, or a device on a unix socket.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/control_items.h"
#include "device/device_link.h"
#include "device/device_lock.h"
#include "device/download_image.h"
#include "device/hid_backend.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"
#include "device/simulated_options.h"
#ifdef VAMO_SOCKET_DEVICE
#include "device/socket_backend.h"
#endif
#include "dialogs/download_conversation.h"
#include "dialogs/process_values.h"
#include "dialogs/real_time_timer.h"
#include "dialogs/sound_player.h"
#include "dialogs/version_check.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/settings.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "vamo-cli download";
constexpr int kInterrupted = 130;

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) {
  gInterrupted = 1;
}

bool isTerminal(int fd) {
#ifndef _WIN32
  return ::isatty(fd) == 1;
#else
  return _isatty(fd) != 0;
#endif
}

// Each message box in English when the language file has no text for it.
std::string fallbackMessage(int n) {
  switch (n) {
    case kMessageNotSent:
      return "The device was not found.";
    case kMessageNoReply:
      return "The device did not answer as expected.";
    case kMessageEmptyState:
      return "The device's state reply was empty.";
    case kMessageCompared:
      return "The device still holds a different list after three comparisons.";
    case static_cast<int>(ImageRefusal::TooLarge):
      return "The control list is too large for the device.";
    case static_cast<int>(ImageRefusal::UnknownProgram):
      return "The control list names a program that is not in the library.";
    default:
      return "Message " + std::to_string(n);
  }
}

// A yes/no question on the terminal; false on anything but yes, and when interrupted.
bool askYes(const std::string& question) {
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer) || gInterrupted) {
    std::cin.clear();
    return false;
  }
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

enum class RunningChoice { Ask, Abort, Continue };

struct DownloadOptions {
  std::string data = ".";
  std::string device = "hid";
  std::string mode;
  std::optional<int> startItem;
  std::string running;
  bool start = false;
  bool quiet = false;
  bool selftest = false;
  int speed = 1;
  std::string version = "1.0.0.0";
  int correction = 0;
  int power = 122;
  std::vector<std::string> faults;
  std::vector<std::string> items;
};

// The download dialog on the console: list lines and progress on standard output, the message
// boxes and the version dialog on standard error, the warning dialog answered as told.
class ConsoleView : public DownloadView {
 public:
  ConsoleView(bool quiet, RunningChoice running, bool progressBar, bool askOnTerminal)
      : quiet_(quiet), running_(running), bar_(progressBar), ask_(askOnTerminal) {}

  void clearList() override {}
  void addListLine(int textNumber, const std::u16string& text) override {
    if (quiet_) {
      return;
    }
    endBar();
    std::cout << (text.empty() ? "(list text " + std::to_string(textNumber) + ")" : toUtf8(text))
              << std::endl;
  }
  void setProgressMaximum(int maximum) override {
    maximum_ = maximum;
    reset_ = true;
  }
  void setProgressPosition(int position) override {
    // The bar counts once the transfer has its size; its reset to 0 then is no frame sent.
    const bool reset = reset_ && position == 0;
    reset_ = false;
    if (quiet_ || !maximum_ || reset) {
      return;
    }
    if (bar_) {
      constexpr int kWidth = 30;
      const int filled = *maximum_ > 0 ? kWidth * position / *maximum_ : kWidth;
      std::cout << "\r[" << std::string(static_cast<size_t>(filled), '#')
                << std::string(static_cast<size_t>(kWidth - filled), '.') << "] " << position << "/"
                << *maximum_ << std::flush;
      barShown_ = true;
    } else {
      std::cout << "progress " << position << "/" << *maximum_ << std::endl;
    }
  }
  void setStartEnabled(bool) override {}
  void setCloseEnabled(bool) override {}
  void closeDialog() override {}

  void showMessage(int messageNumber, const std::u16string& text, const std::u16string&) override {
    endBar();
    message = messageNumber;
    std::cerr << kName << ": " << (text.empty() ? fallbackMessage(messageNumber) : toUtf8(text))
              << std::endl;
  }
  void showVersionDialog(const DeviceVersion& required, const DeviceVersion& device) override {
    endBar();
    versionRefused = true;
    std::cerr << kName << ": the device's version is too low\n"
              << "  required version: " << toUtf8(FormatVersion(required)) << "\n"
              << "  device version:   " << toUtf8(FormatVersion(device)) << std::endl;
  }
  WarningAnswer askWarning() override {
    endBar();
    std::cerr << kName << ": the device is running a process" << std::endl;
    WarningAnswer answer = WarningAnswer::ContinueProcessing;
    if (running_ == RunningChoice::Abort && !aborted_) {
      answer = WarningAnswer::Abort;  // once: still running after it, it is left running
    } else if (running_ == RunningChoice::Ask && ask_ && !aborted_) {
      answer = askYes("Abort the process running in the device?")
                   ? WarningAnswer::Abort
                   : WarningAnswer::ContinueProcessing;
      if (gInterrupted) {
        answer = WarningAnswer::Unanswered;  // the close box: neither abort nor continue
      }
    }
    if (answer == WarningAnswer::Abort) {
      aborted_ = true;
      std::cerr << kName << ": aborting it" << std::endl;
    } else if (answer == WarningAnswer::ContinueProcessing) {
      std::cerr << kName << ": it goes on; nothing was loaded" << std::endl;
    }
    return answer;
  }

  void endBar() {
    if (barShown_) {
      std::cout << std::endl;
      barShown_ = false;
    }
  }

  std::optional<int> message;
  bool versionRefused = false;

 private:
  bool quiet_;
  RunningChoice running_;
  bool bar_;
  bool ask_;
  bool barShown_ = false;
  bool aborted_ = false;
  std::optional<int> maximum_;
  bool reset_ = false;
};

// Who holds the device, for the message that it was not found.
void explainAbsentDevice(const std::string& device, HidBackend& backend, int productId) {
  std::vector<std::string> paths;
#ifdef VAMO_SOCKET_DEVICE
  if (device.rfind("unix:", 0) == 0) {
    paths.push_back(socketLockName(device.substr(5)));
  }
#endif
  if (device == "hid") {
    for (const HidDeviceInfo& d : backend.enumerate(kDeviceVendorId)) {
      if (d.productId == productId) {
        paths.push_back(d.path);
      }
    }
  }
  for (const std::string& path : paths) {
    if (auto pid = deviceLockHolder(path)) {
      std::cerr << kName << ": another program";
      if (*pid > 0) {
        std::cerr << " (process " << *pid << ")";
      }
      std::cerr << " holds the device at " << path << std::endl;
    }
  }
}

// The one line that says how it ended, also with --quiet.
void outcome(const std::string& text) {
  std::cout << text << std::endl;
}

int runDownload(const DownloadOptions& o) {
  const fs::path dir = pathFromUtf8(o.data);
  const auto library = loadProgramLibrary(dir / kLibraryFileName);
  if (!library) {
    std::cerr << kName << ": cannot read " << utf8FromPath(dir / kLibraryFileName) << "\n";
    return 2;
  }
  ControlList list;
  if (o.selftest) {
    if (!o.items.empty()) {
      std::cerr << kName << ": --selftest takes no items\n";
      return 2;
    }
    list.items[0] = ControlItem{kKindProgram, library->programCount + 1, 0, 0, 240};
    list.count = 1;
  } else {
    if (o.items.size() > static_cast<size_t>(kMaxControlItems)) {
      std::cerr << kName << ": give at most " << kMaxControlItems << " items\n";
      return 2;
    }
    for (const std::string& text : o.items) {
      auto item = parseItem(text, *library);
      if (!item) {
        std::cerr << kName << ": not an item: " << text << " (P<program>, T<seconds>, W)\n";
        return 2;
      }
      list.items[static_cast<size_t>(list.count++)] = *item;
    }
  }
  if (o.startItem && (*o.startItem < 0 || *o.startItem >= list.count)) {
    std::cerr << kName << ": --start-item must be 0 to " << list.count - 1 << "\n";
    return 2;
  }

  const Settings settings = loadSettings(dir / kSettingsFileName);
  LanguageTexts texts;
  texts.reserveProgramNames(library->programCount);
  if (auto bytes = readLanguageFile(dir, settings.code())) {
    applyLanguageFile(texts, parseLanguageFile(*bytes, texts.programCapacity));
  } else if (!o.quiet) {
    std::cerr << kName << ": no language file for " << settings.code()
              << "; list lines go by number" << std::endl;
  }

  // The device.
  std::unique_ptr<SimulatedDevice> simulated;
  std::unique_ptr<HidBackend> backend;
  int productId = settings.productId;
  if (o.device == "sim") {
    SimulatedDeviceConfig config;
    auto version = parseDeviceVersion(o.version);
    if (!version) {
      std::cerr << kName << ": not a version A.B.C.D: " << o.version << "\n";
      return 2;
    }
    config.version = *version;
    config.frequencyCorrection = static_cast<uint8_t>(o.correction);
    config.power = static_cast<uint8_t>(o.power);
    config.speed = o.speed;
    simulated = std::make_unique<SimulatedDevice>(config, steadyDeviceClock());
    for (const std::string& fault : o.faults) {
      if (!applyDeviceFault(fault, simulated->faults())) {
        std::cerr << kName << ": no such fault: " << fault << "\n";
        return 2;
      }
    }
    backend = std::make_unique<SimulatedBackend>(*simulated, productId);
  } else if (!o.faults.empty()) {
    std::cerr << kName << ": --fault needs --device sim\n";
    return 2;
  } else if (o.device.rfind("unix:", 0) == 0 && o.device.size() > 5) {
#ifdef VAMO_SOCKET_DEVICE
    backend = std::make_unique<SocketBackend>(o.device.substr(5));
#else
    std::cerr << kName << ": this build has no unix sockets to reach a device on\n";
    return 2;
#endif
  } else if (o.device == "hid") {
    backend = makeHidapiBackend();
    if (!backend) {
      std::cerr << kName
                << ": this vamo-cli was built without hidapi: it cannot reach a real "
                   "device (try --device sim or unix:PATH)\n";
      return 1;
    }
  } else {
    std::cerr << kName << ": --device is hid, sim or unix:PATH, not " << o.device << "\n";
    return 2;
  }

  DownloadValues values;
  values.downloadMode = o.mode.empty() ? (o.selftest ? kDownloadModeSelfTest : kDownloadModeProgram)
                                       : static_cast<uint8_t>(o.mode[0]);
  values.startItem = o.startItem.value_or(0);
  const RunningChoice running = o.running == "abort"      ? RunningChoice::Abort
                                : o.running == "continue" ? RunningChoice::Continue
                                                          : RunningChoice::Ask;
  const bool terminal = isTerminal(0) && isTerminal(2);
  ConsoleView view(o.quiet, running, isTerminal(1), terminal);
  SilentSoundPlayer sounds;  // a console has no sounds to play
  DeviceLink link(*backend, productId);
  DownloadConversation conversation(link, list, *library, texts, values, view, sounds);

#ifndef _WIN32
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a question waiting on the terminal ends at once
  struct sigaction oldInt {};
  sigaction(SIGINT, &action, &oldInt);
#else
  auto oldInt = std::signal(SIGINT, onInterrupt);
#endif
  gInterrupted = 0;

  // The dialog's timer: armed after every call into the conversation from the conversation's
  // interval, as a single-shot timer would be.
  conversation.FormActivate();
  RealTimeTimer timer;
  timer.arm();
  bool startAsked = false;
  bool startDeclined = false;
  const auto interrupted = [] { return gInterrupted != 0; };
  while (!conversation.closeRequested() && !gInterrupted) {
    if (conversation.timerEnabled()) {
      if (!timer.sleepToDue(conversation.timerIntervalMs(), interrupted)) {
        break;
      }
      conversation.tick();
      timer.arm();
    } else if (conversation.startEnabled() && !startAsked) {
      startAsked = true;
      view.endBar();
      const bool press = o.start || (terminal && askYes("Start the device?"));
      if (gInterrupted) {
        break;
      }
      if (press) {
        conversation.StartButtonClick();
        timer.arm();
      } else {
        startDeclined = true;
        conversation.CloseButtonClick();
      }
    } else if (conversation.closeEnabled()) {
      conversation.CloseButtonClick();  // the start was not acknowledged: only Close is left
    } else {
      break;  // nothing more can happen
    }
  }
  conversation.FormClose();
  view.endBar();

#ifndef _WIN32
  sigaction(SIGINT, &oldInt, nullptr);
#else
  std::signal(SIGINT, oldInt);
#endif

  if (view.message == kMessageNotSent) {
    explainAbsentDevice(o.device, *backend, productId);
  }
  if (gInterrupted) {
    outcome("interrupted");
    return kInterrupted;
  }
  if (!values.startPending) {
    outcome("started");
    return 0;
  }
  if (startDeclined) {
    outcome("loaded");  // the device holds the list; Start was not asked for
    return 0;
  }
  if (view.message) {
    const bool refused = *view.message == static_cast<int>(ImageRefusal::TooLarge) ||
                         *view.message == static_cast<int>(ImageRefusal::UnknownProgram);
    outcome(refused ? "refused" : "failed");
  } else if (view.versionRefused) {
    outcome("version too low");
  } else if (startAsked) {
    outcome("not started");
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
  cmd->add_option("--data", o->data, "folder of the data files")->capture_default_str();
  cmd->add_option("--device", o->device, "hid, sim (simulated, in process) or unix:PATH")
      ->capture_default_str();
  cmd->add_option("--mode", o->mode, "download mode (P, or X with --selftest)")
      ->check(CLI::IsMember({"P", "X"}));
  cmd->add_option("--start-item", o->startItem, "the item the device starts at, from 0");
  cmd->add_option("--running", o->running,
                  "answer to a process running in the device (default: ask on a terminal, "
                  "else continue)")
      ->check(CLI::IsMember({"abort", "continue"}));
  cmd->add_flag("--start", o->start, "press Start once the device holds the list");
  cmd->add_flag("--quiet", o->quiet, "only the messages and one outcome line");
  cmd->add_flag("--selftest", o->selftest, "the self test's one item");
  cmd->add_option("--speed", o->speed, "sim: device seconds per second")
      ->check(CLI::Range(1, 3600));
  cmd->add_option("--version", o->version, "sim: firmware version A.B.C.D");
  cmd->add_option("--correction", o->correction, "sim: frequency correction")
      ->check(CLI::Range(0, 255));
  cmd->add_option("--power", o->power, "sim: power value")->check(CLI::Range(0, 255));
  cmd->add_option("--fault", o->faults, std::string("sim: ") + kDeviceFaultHelp)
      ->allow_extra_args(false);
  cmd->add_option("items", o->items, "P<program>, T<seconds> or W, 0 to 20 of them");
  cmd->callback([o, &exitCode] { exitCode = runDownload(*o); });
}

}  // namespace vamo::cli
