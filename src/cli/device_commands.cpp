// vamo-cli image, probe and simulate: the device side seen from the command line.
#include <cctype>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/control_items.h"
#include "cli/data_files.h"
#include "cli/probe.h"
#include "device/download_image.h"
#include "device/frames.h"
#include "device/hid_backend.h"
#include "device/simulated_device.h"
#include "device/simulated_options.h"
#ifdef VAMO_SOCKET_DEVICE
#include "device/socket_backend.h"
#include "device/socket_device_server.h"
#endif
#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/settings.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

// Bytes 0A FF give "0A FF", with no space at either end; an empty span gives an empty string.
std::string hexBytes(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) {
      out += ' ';
    }
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The refusal's message from the language file of the configured language, else in English.
std::string refusalText(const fs::path& dir, int message, int programCount) {
  const Settings settings = loadSettings(dir / kSettingsFileName);
  if (auto bytes = readLanguageFile(dir, settings.code())) {
    LanguageTexts texts;
    // Room for the names must be made before parsing, because the capacity is handed to
    // parseLanguageFile().
    texts.reserveProgramNames(programCount);
    applyLanguageFile(texts, parseLanguageFile(*bytes, texts.programCapacity));
    // The refusal's numeric value serves directly as the index of its message.
    const std::u16string& text = texts.messages[static_cast<size_t>(message)];
    // An empty entry counts as no translation and falls through to the English text.
    if (!text.empty()) {
      return toUtf8(text);
    }
  }
  return message == static_cast<int>(ImageRefusal::TooLarge)
             ? "The control list is too large for the device."
             : "The control list names a program that is not in the library.";
}

struct ImageOptions {
  std::string data;
  int correction = 0;
  // Left empty, it lets runImage() choose the mode by whether this is a self test.
  std::string mode;
  bool selftest = false;
  std::vector<std::string> items;
};

int runImage(const ImageOptions& o) {
  const fs::path dir = dataFolder(o.data);
  const auto library = loadProgramLibrary(dir / kLibraryFileName);
  if (!library) {
    std::cerr << "vamo-cli image: cannot read " << utf8FromPath(dir / kLibraryFileName) << "\n";
    return kExitRefused;
  }
  ControlList list;
  if (o.selftest) {
    if (!o.items.empty()) {
      std::cerr << "vamo-cli image: --selftest takes no items\n";
      return 2;
    }
    list.items[0] = ControlItem{kKindProgram, library->programCount + 1, 0, 0, 240};
    list.count = 1;
  } else {
    if (o.items.empty() || o.items.size() > static_cast<size_t>(kMaxControlItems)) {
      std::cerr << "vamo-cli image: give 1 to " << kMaxControlItems << " items\n";
      return 2;
    }
    for (const std::string& text : o.items) {
      auto item = parseItem(text, *library);
      if (!item) {
        std::cerr << "vamo-cli image: " << notAnItem(text) << "\n";
        return 2;
      }
      list.items[static_cast<size_t>(list.count++)] = *item;
    }
  }
  const uint8_t mode = o.mode.empty() ? (o.selftest ? kDownloadModeSelfTest : kDownloadModeProgram)
                                      : static_cast<uint8_t>(o.mode[0]);
  DownloadImage image;
  const ImageRefusal refusal = image.buildImage(list, *library, static_cast<uint8_t>(o.correction));
  if (refusal != ImageRefusal::None) {
    std::cout << refusalText(dir, static_cast<int>(refusal), library->programCount) << "\n";
    return 1;
  }
  nlohmann::json requests = nlohmann::json::array();
  for (const Request& r : image.loadRequests(mode)) {
    requests.push_back(hexBytes(r.meaningful()));
  }
  requests.push_back(hexBytes(buildQueryChecksums().meaningful()));
  const FrameCounts counts = image.frameCounts();
  nlohmann::ordered_json out;
  out["requests"] = requests;
  out["controlChecksum"] = image.controlChecksum();
  out["indexChecksum"] = image.indexChecksum();
  out["therapyChecksum"] = image.therapyChecksum();
  out["frameCounts"] = {counts.control, counts.index, counts.therapy};
  std::cout << out.dump(2) << "\n";
  return 0;
}

int runProbe(const std::string& data) {
  auto backend = makeHidapiBackend();
  const fs::path dir = dataFolder(data);
  if (!backend || !hidapiLoads()) {
    return probeWithoutHidapi(dir, std::cout, backend != nullptr);
  }
  return probeDevices(dir, *backend, std::cout);
}

// The simulated device served on a unix socket: only where the build has them.
#ifdef VAMO_SOCKET_DEVICE
struct SimulateOptions {
  std::string socket;
  int speed = 1;
  std::string version = "1.0.0.0";
  int correction = 0;
  int power = 122;
  std::vector<std::string> faults;
};

// A signal handler receives only the signal's number, so it needs a global to find the server. It
// is set only while runSimulate() is serving, and null otherwise.
SocketDeviceServer* gServing = nullptr;

extern "C" void stopServing(int) {
  if (gServing) {
    gServing->stop();
  }
}

int runSimulate(const SimulateOptions& o) {
  SimulatedDeviceConfig config;
  auto version = parseDeviceVersion(o.version);
  if (!version) {
    std::cerr << "vamo-cli simulate: not a version A.B.C.D: " << o.version << "\n";
    return 2;
  }
  config.version = *version;
  config.frequencyCorrection = static_cast<uint8_t>(o.correction);
  config.power = static_cast<uint8_t>(o.power);
  config.speed = o.speed;
  SimulatedDevice device(config, steadyDeviceClock());
  for (const std::string& fault : o.faults) {
    if (!applyDeviceFault(fault, device.faults())) {
      std::cerr << "vamo-cli simulate: no such fault: " << fault << "\n";
      return 2;
    }
  }
  if (const auto problem = socketPathProblem(o.socket)) {
    std::cerr << "vamo-cli simulate: " << *problem << "\n";  // the command line's mistake
    return kExitBadInput;
  }
  SocketDeviceServer server(o.socket, device);
  if (!server.error().empty()) {
    std::cerr << "vamo-cli simulate: " << server.error() << "\n";
    return kExitRefused;
  }
  gServing = &server;
  struct sigaction action {};
  action.sa_handler = stopServing;
  sigemptyset(&action.sa_mask);
  struct sigaction oldInt {
  }, oldTerm{};
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);
  std::cout << "vamo-cli simulate: serving on " << o.socket << std::endl;
  server.run([](const DeviceReport& r) {
    const RequestKind kind = classifyRequest(r);
    const size_t length = r[0] == kCommandFrame && kind != RequestKind::Unknown ? r[1] + 2u : 1u;
    std::cout << requestName(kind) << "  " << hexBytes(std::span(r).first(length)) << std::endl;
  });
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  gServing = nullptr;
  std::cout << "vamo-cli simulate: stopped" << std::endl;
  return 0;
}
#endif

}  // namespace

void registerDeviceCommands(CLI::App& app, int& exitCode) {
  // Options are --name everywhere; on Windows "/name" would be one too, and a path that begins
  // with a slash would be taken for it.
  app.allow_windows_style_options(false);
  auto image = std::make_shared<ImageOptions>();
  CLI::App* imageCmd =
      app.add_subcommand("image", "print every request a download of the list would send");
  addDataOption(*imageCmd, image->data, "folder of the data files");
  imageCmd->add_option("--correction", image->correction, "the device's frequency correction")
      ->check(CLI::Range(0, 255));
  imageCmd->add_option("--mode", image->mode, "download mode")->check(CLI::IsMember({"P", "X"}));
  imageCmd->add_flag("--selftest", image->selftest, "the self test's one item");
  imageCmd->add_option("items", image->items, "P<program>, T<seconds> or W");
  imageCmd->callback([image, &exitCode] { exitCode = runImage(*image); });

  auto data = std::make_shared<std::string>();
  CLI::App* probe = app.add_subcommand("probe", "list the devices present and whether they open");
  addDataOption(*probe, *data, "folder of vamo.cff");
  probe->callback([data, &exitCode] { exitCode = runProbe(*data); });

#ifdef VAMO_SOCKET_DEVICE
  auto sim = std::make_shared<SimulateOptions>();
  CLI::App* simulate =
      app.add_subcommand("simulate", "serve the simulated device on a unix socket until stopped");
  simulate->add_option("--socket", sim->socket, "socket path")->required();
  simulate->add_option("--speed", sim->speed, "device seconds per second")
      ->check(CLI::Range(1, kMaxDeviceSpeed));
  simulate->add_option("--version", sim->version, "firmware version A.B.C.D");
  simulate->add_option("--correction", sim->correction, "frequency correction")
      ->check(CLI::Range(0, 255));
  simulate->add_option("--power", sim->power, "power value")->check(CLI::Range(0, 255));
  simulate->add_option("--fault", sim->faults, kDeviceFaultHelp)->allow_extra_args(false);
  simulate->callback([sim, &exitCode] { exitCode = runSimulate(*sim); });
#endif
}

}  // namespace vamo::cli
