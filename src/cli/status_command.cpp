// vamo-cli status and selftest: the status dialog and the self test with a console for their
// windows, in real time, against the real device, the simulated one in process, or a device on a
// unix socket.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/console_download.h"
#include "cli/console_session.h"
#include "cli/console_status.h"
#include "cli/data_files.h"
#ifdef VAMO_RECORDS
#include "cli/records_commands.h"
#endif
#include "conversations/download_conversation.h"
#include "conversations/process_values.h"
#include "conversations/self_test.h"
#include "device/device_link.h"
#include "format/program_library.h"
#include "format/settings.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

// Turns the status and selftest options into one run against one opened device. openSession loads
// the library, texts and product id and opens the device; a code other than 0 ends the command
// there. Otherwise a DeviceLink is built on the session's backend and held to the end, and one
// list and one set of process values serve the dialogs. status calls its dialog directly, while
// selftest passes a ConsoleSelfTest to TestButtonClick, which calls back for the warning, the
// download and the status. The subcommand callbacks store the result in the caller's exitCode.
struct StatusOptions {
  std::string data;
  // Empty means that no records are opened; in a build without VAMO_RECORDS no option sets it.
  std::optional<int64_t> client;  // status: whose treatment a restart's run is
  DeviceOptions device;
  bool watch = false;
  // Empty without --press, which gives PressMode::None; selftest has no such option, so it stays
  // empty there.
  std::string press;
  // selftest
  bool yes = false;
  // status offers --running too; empty becomes RunningChoice::Ask.
  std::string running;
  bool quiet = false;
};

// What both commands need before the dialog opens: the library, the texts, the device.
struct Session {
  // Empty only when exitCode is not 0, so check that code before dereferencing it.
  std::optional<ProgramLibrary> library;
  LanguageTexts texts;
  // The DeviceLink refers to this backend, so the Session has to outlive the link.
  OpenedDevice device;
  int productId = 0;
  int exitCode = 0;  // not 0: the command ends with it
};

// The order matters: the texts need the library's program count, and openDevice needs the product
// id from the settings. An unreadable library returns before the device is touched.
Session openSession(const std::string& name, const StatusOptions& o) {
  Session s;
  const fs::path dir = dataFolder(o.data);
  s.library = loadProgramLibrary(dir / kLibraryFileName);
  if (!s.library) {
    std::cerr << name << ": cannot read " << utf8FromPath(dir / kLibraryFileName) << "\n";
    s.exitCode = kExitRefused;
    return s;
  }
  s.texts = loadConsoleTexts(name, dir, s.library->programCount, o.quiet);
  nameMissingTexts(s.texts);
  s.productId = loadSettings(dir / kSettingsFileName).productId;
  s.device = openDevice(name, o.device, s.productId);
  s.exitCode = s.device.backend ? 0 : s.device.exitCode;
  return s;
}

// Fills in what follows from the options and the terminal; the observers are left for the caller
// to set.
StatusRunOptions statusRunOptions(const std::string& name, const StatusOptions& o, bool watch) {
  StatusRunOptions run;
  run.watch = watch;
  run.press = o.press == "wait"       ? PressMode::Wait
              : o.press == "continue" ? PressMode::Continue
              : o.press == "restart"  ? PressMode::Restart
                                      : PressMode::None;
  run.bell = isTerminal(1);
  run.restart.name = name;
  run.restart.quiet = o.quiet;
  run.restart.running = o.running == "abort"      ? RunningChoice::Abort
                        : o.running == "continue" ? RunningChoice::Continue
                                                  : RunningChoice::Ask;
  run.restart.start = true;  // the press, or the confirmation, is the operator's request
  // Descriptors 0 and 2 are standard input and standard error. With only standard output sent to a
  // file, this stays true while bell and progressBar are false.
  run.restart.terminal = isTerminal(0) && isTerminal(2);
  run.restart.progressBar = isTerminal(1);
  return run;
}

int runStatus(const StatusOptions& o) {
  const std::string name = "vamo-cli status";
  Session s = openSession(name, o);
  if (s.exitCode != 0) {
    return s.exitCode;
  }
  DeviceLink link(*s.device.backend, s.productId);
  ControlList list;
  ProcessValues values;
  // Declared before the hold and so destroyed after it: the guard still stands while the device is
  // let go.
  InterruptGuard interrupts;
  const DeviceHoldScope hold(link);  // the device is this command's until it ends
  ConsoleJournal journal(name, s.texts, s.device.journal);
  StatusRunOptions run = statusRunOptions(name, o, o.watch);
  // The status dialog's list is the device's, whose programs are timed from the library.
  LibraryTimedEvents statusEvents(*s.library, journal.journal());
  run.observer = &statusEvents;
  // A restart's events go to the journal directly, without the library timing wrapped around the
  // status dialog's.
  run.restart.observer = &journal.journal();
#ifdef VAMO_RECORDS
  // With --client: the end of a run an earlier command started for them, and a restart's run.
  std::unique_ptr<ConsoleRecords> records;
  // Both live outside the if because run keeps plain pointers to them until the dialog returns.
  // They are optionals since their references can only be bound at construction, once the records
  // are open.
  std::optional<BothObservers> both;
  std::optional<LibraryTimedEvents> timedBoth;
  if (o.client) {
    records =
        ConsoleRecords::open(name, *o.client, s.device.journal == JournalKind::SimulatedDevice,
                             s.texts, s.library->programCount);
    if (!records) {
      return 1;
    }
    // The recorder gets the address, so it can see a version filled in later; values is declared
    // before records and outlives it.
    records->recorder().watchDeviceVersion(&values.download.deviceVersion);
    both.emplace(journal.journal(), records->recorder());
    timedBoth.emplace(*s.library, *both);
    // Replaces the journal-only observers set above. A status event now passes through timedBoth
    // to both, which gives it to the journal first and the recorder second.
    run.observer = &*timedBoth;
    run.restart.observer = &*both;
  }
#endif
  return runStatusDialog(link, list, *s.library, s.texts, values, run);
}

// The self test's three dialogs on the console.
class ConsoleSelfTest final : public SelfTestHost {
 public:
  // Keeps references only, so everything passed in must outlive the host; runSelfTest declares its
  // locals before it for that.
  ConsoleSelfTest(const StatusOptions& o, Session& s, DeviceLink& link, ControlList& list,
                  ProcessValues& values, Journal& journal)
      : o_(o), s_(s), link_(link), list_(list), values_(values), journal_(journal) {}

  // The warning is printed in every case, even with --yes. After it --yes decides, then the answer
  // on a terminal; with neither, as in a script, the result is false.
  bool showSelfTestWarning() override {
    const auto text = [this](int k) {
      return toUtf8(s_.texts.dialogTexts[static_cast<size_t>(k)]);
    };
    std::cerr << kName << ": " << text(17) << std::endl;
    if (o_.yes) {
      return true;
    }
    if (isTerminal(0) && isTerminal(2)) {
      // The warning's Start and Cancel, as the question below offers them.
      std::cerr << kName << ": " << text(18) << std::endl;
      return askYes("Start the self test?");
    }
    std::cerr << kName << ": not confirmed (--yes confirms it)" << std::endl;
    return false;
  }
  void runDownloadDialog() override {
    StatusRunOptions run = statusRunOptions(kName, o_, o_.watch);
    run.restart.observer = &journal_;
    // The qualified name is needed: inside the class the plain name finds this member, which takes
    // no arguments.
    const DownloadDialogResult result = vamo::cli::runDownloadDialog(
        link_, list_, *s_.library, s_.texts, values_.download, run.restart);
    interrupted_ = result.interrupted;
  }
  void runStatusDialog() override {
    // An interrupted download opens no status dialog and leaves statusCode at 1.
    if (interrupted_) {
      return;
    }
    StatusRunOptions run = statusRunOptions(kName, o_, o_.watch);
    // The empty press of selftest gives None already; setting it here keeps this dialog from
    // pressing the button whatever the options hold.
    run.press = PressMode::None;
    run.observer = run.restart.observer = &journal_;
    statusCode = vamo::cli::runStatusDialog(link_, list_, *s_.library, s_.texts, values_, run);
  }

  static constexpr const char* kName = "vamo-cli selftest";
  int statusCode = 1;

 private:
  const StatusOptions& o_;
  Session& s_;
  DeviceLink& link_;
  ControlList& list_;
  ProcessValues& values_;
  Journal& journal_;
  bool interrupted_ = false;
};

int runSelfTest(const StatusOptions& o) {
  Session s = openSession(ConsoleSelfTest::kName, o);
  if (s.exitCode != 0) {
    return s.exitCode;
  }
  DeviceLink link(*s.device.backend, s.productId);
  ControlList list;
  ProcessValues values;
  InterruptGuard interrupts;
  const DeviceHoldScope hold(link);  // from the warning to the status's end
  ConsoleJournal journal(ConsoleSelfTest::kName, s.texts, s.device.journal);
  ConsoleSelfTest host(o, s, link, list, values, journal.journal());
  const SelfTestOutcome outcome =
      TestButtonClick(host, list, values.download, s.library->programCount, &journal.journal());
  // Asked before the outcome is looked at, so an interrupt ends with kInterrupted even if the
  // outcome is Cancelled or Watched.
  if (interrupted()) {
    std::cout << "interrupted" << std::endl;
    return kInterrupted;
  }
  // Cancelled and NotStarted both end with 1 and differ only in the printed line; Watched takes
  // the status dialog's code.
  switch (outcome) {
    case SelfTestOutcome::Cancelled:
      std::cout << "not confirmed" << std::endl;
      return 1;
    case SelfTestOutcome::NotStarted:
      std::cout << "not started" << std::endl;
      return 1;
    case SelfTestOutcome::Watched:
      break;
  }
  return host.statusCode;
}

// The options are bound to the fields of o, which must therefore stay alive until parsing is over.
void addCommonOptions(CLI::App& cmd, StatusOptions& o) {
  addDataOption(cmd, o.data, "folder of the data files");
  addDeviceOptions(cmd, o.device);
  cmd.add_flag("--watch", o.watch,
               "follow the run until the dialog stops after it has ended, or a notice comes");
}

}  // namespace

void registerStatusCommands(CLI::App& app, int& exitCode) {
  // Parsing happens after this function has returned. The callback's copy of the pointer keeps the
  // options alive until then, while exitCode is held by reference and must outlive the app.
  auto status = std::make_shared<StatusOptions>();
  CLI::App* statusCmd =
      app.add_subcommand("status", "watch and steer the device as the status dialog does");
  addCommonOptions(*statusCmd, *status);
  statusCmd
      ->add_option("--press", status->press,
                   "press the run-control button once it is in this mode, then end at the "
                   "next run-state reply")
      ->check(CLI::IsMember({"wait", "continue", "restart"}));
  statusCmd
      ->add_option("--running", status->running,
                   "the restart's answer to a process running in the device")
      ->check(CLI::IsMember({"abort", "continue"}));
#ifdef VAMO_RECORDS
  statusCmd->add_option(
      "--client", status->client,
      "record for this client of the records (vamo-cli clients) the end of the run and a "
      "restart's treatment");
#endif
  statusCmd->callback([status, &exitCode] { exitCode = runStatus(*status); });

  // A separate object, so the two subcommands share no option values.
  auto test = std::make_shared<StatusOptions>();
  CLI::App* testCmd = app.add_subcommand(
      "selftest", "run the device's self test: the warning, the download of the test, the status");
  addCommonOptions(*testCmd, *test);
  testCmd->add_flag("--yes", test->yes, "the accessories are attached: start the test");
  testCmd
      ->add_option("--running", test->running,
                   "answer to a process running in the device (default: ask on a terminal, "
                   "else continue)")
      ->check(CLI::IsMember({"abort", "continue"}));
  testCmd->add_flag("--quiet", test->quiet, "no download lines, only messages and the status");
  testCmd->callback([test, &exitCode] { exitCode = runSelfTest(*test); });
}

}  // namespace vamo::cli
