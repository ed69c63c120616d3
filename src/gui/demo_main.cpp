// vamo-demo: the same program in front of the simulated device, to be tried without hardware.
// The device runs in this process in real time or faster; with --socket, the device is
// whatever serves that unix socket (vamo-cli simulate, for instance).
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/standard_descriptors.h"
#include "device/simulated_backend.h"
#include "device/simulated_options.h"
#ifdef VAMO_SOCKET_DEVICE
#include "device/socket_backend.h"
#endif
#include "gui/application.h"
#include "gui/command_line.h"
#include "gui/simulated_device_menu.h"

namespace {

// The simulated device together with its backend: the program owns both.
struct DeviceHolder {
  explicit DeviceHolder(const vamo::SimulatedDeviceConfig& config)
      : device(config, vamo::steadyDeviceClock()) {}
  vamo::SimulatedDevice device;
};

class OwnedSimulatedBackend final : private DeviceHolder, public vamo::SimulatedBackend {
 public:
  explicit OwnedSimulatedBackend(const vamo::SimulatedDeviceConfig& config)
      : DeviceHolder(config), SimulatedBackend(DeviceHolder::device) {}
  vamo::SimulatedDevice& simulated() { return DeviceHolder::device; }
};

// Parses the program's own arguments with cli (named as the program; it allows no extras), the
// window system's set apart: nothing when the program goes on; else its exit code, 0 after
// --help (the help on standard output), 2 after a usage error (the error and the usage on
// standard error).
std::optional<int> parseProgramArguments(CLI::App& cli, int argc, const char* const* argv) {
  std::vector<std::string> args = vamo::withoutWindowSystemOptions(argc, argv);
  cli.allow_extras(false);
  cli.footer(std::string(vamo::kWindowSystemOptionsNote));
  std::vector<const char*> pointers;
  pointers.reserve(args.size());
  for (const std::string& a : args) pointers.push_back(a.c_str());
  try {
    cli.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::Success& e) {
    return cli.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    std::cerr << cli.get_name() << ": " << e.what() << "\n\n" << cli.help();
    return 2;
  }
  return std::nullopt;
}

int runDemo(int argc, char** argv) {
  if (vamo::printVersionIfAsked(argc, argv, "vamo-demo", true)) {
    return 0;
  }
  CLI::App cli{"vamo-demo: the companion program in front of a simulated device", "vamo-demo"};
  int speed = 1;
  std::string version = "1.0.0.0";
  int correction = 0;
  int power = 122;
  std::vector<std::string> faults;
  std::string socket;
  std::optional<std::string> listFile;
  cli.add_option("FILE", listFile, std::string(vamo::kListFileArgumentHelp));
  cli.add_option("--speed", speed, "device seconds per second")
      ->check(CLI::Range(1, vamo::kMaxDeviceSpeed))
      ->capture_default_str();
  cli.add_option("--version", version,
                 "the simulated firmware's version A.B.C.D (alone: print this program's version)")
      ->capture_default_str();
  cli.add_option("--correction", correction, "frequency correction")
      ->check(CLI::Range(0, 255))
      ->capture_default_str();
  cli.add_option("--power", power, "power value")->check(CLI::Range(0, 255))->capture_default_str();
  cli.add_option("--fault", faults, std::string("faults to switch on: ") + vamo::kDeviceFaultHelp);
#ifdef VAMO_SOCKET_DEVICE
  cli.add_option("--socket", socket, "talk to the device served on this unix socket instead");
#endif
  if (const auto exitCode = parseProgramArguments(cli, argc, argv)) {
    return *exitCode;  // bad usage is 2, as vamo-cli has it
  }

  vamo::SimulatedDeviceConfig config;
  const auto parsed = vamo::parseDeviceVersion(version);
  if (!parsed) {
    std::cerr << "vamo-demo: not a version A.B.C.D: " << version << "\n";
    return 2;
  }
  config.version = *parsed;
  config.frequencyCorrection = static_cast<uint8_t>(correction);
  config.power = static_cast<uint8_t>(power);
  config.speed = speed;
  vamo::DeviceFaults deviceFaults;
  for (const std::string& fault : faults) {
    if (!vamo::applyDeviceFault(fault, deviceFaults)) {
      std::cerr << "vamo-demo: no such fault: " << fault << "\n";
      return 2;
    }
  }

  vamo::DeviceChoice device;
  device.programName = "vamo-demo";
  device.versionTakesValue = true;
  device.journal = vamo::JournalKind::SimulatedDevice;  // socket devices are for tests and demos
#ifdef VAMO_SOCKET_DEVICE
  if (!socket.empty()) {
    if (const auto problem = vamo::socketPathProblem(socket)) {
      std::cerr << "vamo-demo: --socket: " << *problem << "\n";
      return 2;
    }
    device.makeBackend = [socket] { return std::make_unique<vamo::SocketBackend>(socket); };
    device.titleNote = [socket](const vamo::LanguageTexts&) {
      return QStringLiteral(" \u2014 device on socket %1").arg(QString::fromStdString(socket));
    };
  } else
#endif
  {
    // The device the backend holds, for the menu that plays what it does on its own.
    auto made = std::make_shared<vamo::SimulatedDevice*>(nullptr);
    device.makeBackend = [config, deviceFaults, made] {
      auto backend = std::make_unique<OwnedSimulatedBackend>(config);
      backend->simulated().faults() = deviceFaults;
      *made = &backend->simulated();
      return backend;
    };
    device.simulatedDevice = [made] { return *made; };
    device.titleNote = [speed](const vamo::LanguageTexts& texts) {
      return vamo::simulatedTitleNote(texts, speed);
    };
  }
  return vamo::runApplication(
      argc, argv, device, listFile ? std::optional(vamo::argumentPath(*listFile)) : std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  vamo::ensureStandardDescriptors();
  // What is expected to fail is reported where it happens; anything else thrown (no memory, a
  // file system error) ends the program with one line instead of an abort.
  try {
    return runDemo(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vamo-demo: " << e.what() << "\n";
    return 2;
  }
}
