/*
 * Ties a console command to its device, texts, journal and Ctrl-C. addDeviceOptions() binds the
 * command line's options to a DeviceOptions, which openDevice() turns into a backend and a journal
 * kind, or into a printed refusal with an exit code. An InterruptGuard routes SIGINT to a
 * process-wide flag that interrupted() and askYes() read. loadConsoleTexts() fills the kind of
 * texts that ConsoleJournal draws on when it reports a failed journal at its end.
 */
#include "cli/console_session.h"

#include <csignal>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/u16.h"
#include "device/device_lock.h"
#include "device/download_image.h"
#include "device/simulated_backend.h"
#include "device/simulated_options.h"
#ifdef VAMO_SOCKET_DEVICE
#include "device/socket_backend.h"
#endif
#include "conversations/download_conversation.h"
#include "format/settings.h"

namespace vamo::cli {
namespace {

// A type that a signal handler may store to; volatile makes the code that polls it read it afresh.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) {
  gInterrupted = 1;
}

// The first option of the simulated device's that the command line gave.
const CLI::Option* givenSimulatedOption(const DeviceOptions& o) {
  for (const CLI::Option* option : o.simulatedOnly) {
    if (option != nullptr && option->count() > 0) {
      return option;
    }
  }
  return nullptr;
}

}  // namespace

bool isTerminal(int fd) {
#ifndef _WIN32
  return ::isatty(fd) == 1;
#else
  return _isatty(fd) != 0;
#endif
}

struct InterruptGuard::Saved {
#ifndef _WIN32
  struct sigaction previous {};
#else
  void (*previous)(int) = nullptr;
#endif
};

InterruptGuard::InterruptGuard() : saved_(std::make_unique<Saved>()) {
#ifndef _WIN32
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a question waiting on the terminal ends at once
  sigaction(SIGINT, &action, &saved_->previous);
#else
  saved_->previous = std::signal(SIGINT, onInterrupt);
#endif
  // A Ctrl-C noted under an earlier guard doesn't count for this one.
  gInterrupted = 0;
}

// Puts back the handler found at construction, so nested guards must end in the reverse order of
// their making.
InterruptGuard::~InterruptGuard() {
#ifndef _WIN32
  sigaction(SIGINT, &saved_->previous, nullptr);
#else
  std::signal(SIGINT, saved_->previous);
#endif
}

bool interrupted() {
  return gInterrupted != 0;
}

bool askYes(const std::string& question) {
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  // An interrupt or the end of input counts as no. A failed read leaves std::cin in an error
  // state, which would fail the next question too unless cleared.
  if (!std::getline(std::cin, answer) || gInterrupted) {
    std::cin.clear();
    return false;
  }
  // The first character decides: "yes" passes; "ok", " y" and an empty line don't.
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// The devices this build reaches: a device on a unix socket only where it has them.
#ifdef VAMO_SOCKET_DEVICE
#define VAMO_DEVICE_CHOICES "hid, sim or unix:PATH"
// What the refusal of hid suggests instead, so hid itself is left out; a macro, to be joined to
// the string literals around it.
#define VAMO_OTHER_DEVICES "sim or unix:PATH"
constexpr const char* kDeviceHelp = "hid, sim (simulated, in process) or unix:PATH";
#else
#define VAMO_DEVICE_CHOICES "hid or sim"
#define VAMO_OTHER_DEVICES "sim"
constexpr const char* kDeviceHelp = "hid or sim (simulated, in process)";
#endif

// CLI11 writes into o when it parses, and o keeps pointers to options that cmd owns: both must
// stay in place until openDevice() has run.
void addDeviceOptions(CLI::App& cmd, DeviceOptions& o) {
  cmd.add_option("--device", o.device, kDeviceHelp)->capture_default_str();
  // Kept so that openDevice() can refuse them for another device. --fault takes one value and is
  // repeated for more, so that it doesn't swallow the words after it.
  o.simulatedOnly = {
      cmd.add_option("--speed", o.speed, "sim: device seconds per second")
          ->check(CLI::Range(1, kMaxDeviceSpeed)),
      cmd.add_option("--version", o.version, "sim: firmware version A.B.C.D"),
      cmd.add_option("--correction", o.correction, "sim: frequency correction")
          ->check(CLI::Range(0, 255)),
      cmd.add_option("--power", o.power, "sim: power value")->check(CLI::Range(0, 255)),
      cmd.add_option("--fault", o.faults, std::string("sim: ") + kDeviceFaultHelp)
          ->allow_extra_args(false),
  };
}

// Tries the kinds of device in turn. A refusal prints its reason, sets exitCode (1 when the build
// lacks hidapi, otherwise 2) and leaves backend unset, so a caller must look at the result before
// using it.
OpenedDevice openDevice(const std::string& name, const DeviceOptions& o, int productId) {
  OpenedDevice opened;
  if (o.device == "sim") {
    SimulatedDeviceConfig config;
    auto version = parseDeviceVersion(o.version);
    if (!version) {
      std::cerr << name << ": not a version A.B.C.D: " << o.version << "\n";
      opened.exitCode = 2;
      return opened;
    }
    config.version = *version;
    // Values given on the command line were held to 0 through 255 by their range checks, so these
    // casts keep them whole.
    config.frequencyCorrection = static_cast<uint8_t>(o.correction);
    config.power = static_cast<uint8_t>(o.power);
    config.speed = o.speed;
    opened.simulated = std::make_unique<SimulatedDevice>(config, steadyDeviceClock());
    for (const std::string& fault : o.faults) {
      if (!applyDeviceFault(fault, opened.simulated->faults())) {
        std::cerr << name << ": no such fault: " << fault << "\n";
        opened.exitCode = 2;
        return opened;
      }
    }
    opened.backend = std::make_unique<SimulatedBackend>(*opened.simulated, productId);
    opened.journal = JournalKind::SimulatedDevice;
  } else if (const CLI::Option* idle = givenSimulatedOption(o)) {
    // Comes before the other kinds are looked at: "--device hid --speed 5" ends here with 2,
    // rather than the speed being silently ignored.
    std::cerr << name << ": " << idle->get_name() << " acts on --device sim only, not on --device "
              << o.device << "\n";
    opened.exitCode = 2;
  } else if (o.device.rfind("unix:", 0) == 0 && o.device.size() > 5) {
#ifdef VAMO_SOCKET_DEVICE
    // substr(5) drops "unix:"; a bare "unix:" names no path and falls through to the last refusal.
    if (const auto problem = socketPathProblem(o.device.substr(5))) {
      std::cerr << name << ": --device " << o.device << ": " << *problem << "\n";
      opened.exitCode = 2;
      return opened;
    }
    opened.backend = std::make_unique<SocketBackend>(o.device.substr(5));
    opened.journal = JournalKind::SimulatedDevice;
#else
    std::cerr << name << ": this build has no unix sockets to reach a device on\n";
    opened.exitCode = 2;
#endif
  } else if (o.device == "hid") {
    opened.backend = makeHidapiBackend();
    if (!opened.backend) {
      std::cerr << name
                << ": this vamo-cli was built without hidapi: it cannot reach a real "
                   "device (try --device " VAMO_OTHER_DEVICES ")\n";
      opened.exitCode = 1;
    }
  } else {
    std::cerr << name << ": --device is " VAMO_DEVICE_CHOICES ", not " << o.device << "\n";
    opened.exitCode = 2;
  }
  return opened;
}

std::string deviceHolderNote(const DeviceLink& link) {
  if (const std::optional<std::string> lock = link.heldLock()) {
    // A holder that isn't known, or isn't a positive number, gives an empty note, so a message can
    // take the result as it is.
    if (const std::optional<long> pid = deviceLockHolder(*lock); pid && *pid > 0) {
      return " (process " + std::to_string(*pid) + ")";
    }
  }
  return {};
}

LanguageTexts loadConsoleTexts(const std::string& name, const std::filesystem::path& dir,
                               int programCount, bool quiet) {
  const Settings settings = loadSettings(dir / kSettingsFileName);
  LanguageTexts texts;
  texts.reserveProgramNames(programCount);
  if (auto bytes = readLanguageFile(dir, settings.code())) {
    applyLanguageFile(texts, parseLanguageFile(*bytes, texts.programCapacity));
  } else if (!quiet) {
    std::cerr << name << ": no language file for " << settings.code() << "; list lines go by number"
              << std::endl;
  }
  return texts;
}

ConsoleJournal::ConsoleJournal(std::string name, const LanguageTexts& texts, JournalKind kind)
    : name_(std::move(name)), texts_(texts), journal_(journalPath(kind)) {}

// A failure is told when the journal ends, in the language file's words, or in the built-in ones
// when that text is empty.
ConsoleJournal::~ConsoleJournal() {
  if (journal_.takeFailure()) {
    std::u16string text = texts_.messages[static_cast<size_t>(kMessageJournalFailed)];
    for (const BuiltInText& builtIn : kBuiltInMessages) {
      if (text.empty() && builtIn.number == kMessageJournalFailed) {
        text = builtIn.text;
      }
    }
    std::cerr << name_ << ": " << toUtf8(text) << std::endl;
  }
}

std::string fallbackMessage(int n) {
  switch (n) {
    case kMessageNotSent:
      return "The device was not found.";
    case kMessageNoReply:
      return "The device did not answer as expected.";
    case kMessageEmptyState:
      return "The device's state reply was empty.";
    case kMessageDeviceHeld:
      return toUtf8(kBuiltInDeviceHeldText);
    case kMessageCompared:
      return "The device still holds a different list after three comparisons.";
    // The refusals share one number range with the messages above; two equal numbers would be a
    // duplicate case, which doesn't compile.
    case static_cast<int>(ImageRefusal::TooLarge):
      return "The control list is too large for the device.";
    case static_cast<int>(ImageRefusal::UnknownProgram):
      return "The control list names a program that is not in the library.";
    default:
      return "Message " + std::to_string(n);
  }
}

}  // namespace vamo::cli
