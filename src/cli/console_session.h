#pragma once
// What the device commands of vamo-cli (download, status, selftest) share on the console: Ctrl-C
// as the dialogs' close box, yes/no questions on a terminal, the device chosen with --device and
// the in-process simulated device's options, and the language texts of vamo.cff.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/journal.h"
#include "device/device_link.h"
#include "device/hid_backend.h"
#include "device/simulated_device.h"
#include "format/language_texts.h"

namespace vamo::cli {

inline constexpr int kInterrupted = 130;  // the exit code after Ctrl-C

bool isTerminal(int fd);

// Ctrl-C sets a flag for as long as the guard lives (no restart of system calls: a question
// waiting on the terminal ends at once); the previous handler comes back after.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};
bool interrupted();

// A yes/no question on the terminal (standard error); false on anything but yes, and when
// interrupted.
bool askYes(const std::string& question);

// --device hid|sim|unix:PATH and, for sim, the simulated device's settings.
struct DeviceOptions {
  std::string device = "hid";
  int speed = 1;
  std::string version = "1.0.0.0";
  int correction = 0;
  int power = 122;
  std::vector<std::string> faults;
  // The options above that act on the simulated device only; given with another device they
  // are refused rather than quietly left without effect.
  std::vector<const CLI::Option*> simulatedOnly;
};
void addDeviceOptions(CLI::App& command, DeviceOptions& options);

struct OpenedDevice {
  std::unique_ptr<SimulatedDevice> simulated;  // with --device sim
  std::unique_ptr<HidBackend> backend;         // nullptr: exitCode says why
  int exitCode = 0;
  // The journal its runs go to: a simulated or socket device's are kept apart from the real's.
  JournalKind journal = JournalKind::RealDevice;
};
// The backend of the chosen device; its error on standard error, prefixed with name.
OpenedDevice openDevice(const std::string& name, const DeviceOptions& options, int productId);
// " (process N)" after the held-device message when the link found the device held by a
// process that can be named; empty otherwise.
std::string deviceHolderNote(const DeviceLink& link);

// The texts of the configured language; without a file the lines go by number.
LanguageTexts loadConsoleTexts(const std::string& name, const std::filesystem::path& dir,
                               int programCount, bool quiet);

// The run journal the device commands write, as the windows do. Once the command is over, a
// journal that could not be written is said on standard error, once, in the language of the
// texts; the command's outcome is the device's, whatever the journal did.
class ConsoleJournal {
 public:
  ConsoleJournal(std::string name, const LanguageTexts& texts, JournalKind kind);
  ~ConsoleJournal();
  ConsoleJournal(const ConsoleJournal&) = delete;
  ConsoleJournal& operator=(const ConsoleJournal&) = delete;
  Journal& journal() { return journal_; }

 private:
  std::string name_;
  const LanguageTexts& texts_;
  Journal journal_;
};

// Each message box in English when the language file has no text for it.
std::string fallbackMessage(int n);

}  // namespace vamo::cli
