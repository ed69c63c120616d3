#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/user_data.h"
#include "base/running_mark.h"
#include "base/standard_descriptors.h"
#include "cli/command_messages.h"
#include "cli/commands.h"
#ifdef VAMO_RECORDS
#include "cli/records_commands.h"
#endif

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "base/u16.h"
#include "cli/console_text.h"

namespace {

// The arguments as UTF-8, which every subcommand takes its paths and texts in: argv itself is in
// the ANSI code page there and loses whatever it can't hold.
std::vector<std::string> utf8Arguments() {
  std::vector<std::string> out;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) {
      const std::wstring_view arg(wide[i]);
      out.push_back(vamo::toUtf8(std::u16string(arg.begin(), arg.end())));
    }
    LocalFree(wide);
  }
  return out;
}

// The console shows what vamo-cli prints as UTF-8 while it runs, and what it showed before after.
class Utf8Console {
 public:
  Utf8Console() : old_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
  ~Utf8Console() { SetConsoleOutputCP(old_); }
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  UINT old_;
};

// While it lives, a stream whose handle is a console window writes there as UTF-16 through
// WriteConsoleW; redirected to a file or a pipe (GetConsoleMode fails on those), it keeps its
// UTF-8 bytes.
class ConsoleStream {
 public:
  ConsoleStream(std::ostream& stream, DWORD handleId) : stream_(stream) {
    const HANDLE handle = GetStdHandle(handleId);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
      return;
    }
    stream.flush();
    buffer_.emplace([handle](std::u16string_view text) {
      while (!text.empty()) {
        DWORD written = 0;
        // At most 16 Ki units a call: older consoles refuse larger writes.
        const DWORD count = static_cast<DWORD>(std::min<size_t>(text.size(), 16384));
        if (WriteConsoleW(handle, text.data(), count, &written, nullptr) == 0 || written == 0) {
          return false;
        }
        text.remove_prefix(written);
      }
      return true;
    });
    old_ = stream.rdbuf(&*buffer_);
  }
  ~ConsoleStream() {
    if (old_ != nullptr) {
      stream_.flush();
      stream_.rdbuf(old_);
    }
  }
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

 private:
  std::ostream& stream_;
  std::optional<vamo::cli::Utf16ConsoleBuffer> buffer_;
  std::streambuf* old_ = nullptr;
};

}  // namespace
#endif

int main(int argc, char** argv) {
  vamo::ensureStandardDescriptors();
  // Seen by the setup program and the uninstaller, which wait until it has ended.
  const vamo::RunningMark running;
  // A subcommand reports what it expects to fail; anything else that goes wrong (no memory, a
  // file system error) ends the program with one line instead of an abort.
  try {
    CLI::App app{"vamo-cli: the data and device tools of the companion program"};
    app.footer("Without --data, a command reads the data files in the folder vamo works in: " +
               std::string(vamo::kWorkingDataRule) + ".");
    app.set_version_flag("--version", "vamo-cli " VAMO_VERSION);
    app.require_subcommand(1);
    app.failure_message(vamo::cli::commandFailureMessage);  // "vamo-cli COMMAND: ..."
    int exitCode = 0;
    vamo::cli::registerDataCommands(app, exitCode);
    vamo::cli::registerDeviceCommands(app, exitCode);
    vamo::cli::registerDownloadCommand(app, exitCode);
    vamo::cli::registerListCommand(app, exitCode);
    vamo::cli::registerStatusCommands(app, exitCode);
    vamo::cli::registerJournalCommand(app, exitCode);
    vamo::cli::registerFindCommand(app, exitCode);
#ifdef VAMO_RECORDS
    vamo::cli::registerRecordsCommands(app, exitCode);
#endif
#ifdef _WIN32
    const Utf8Console console;
    const ConsoleStream out(std::cout, STD_OUTPUT_HANDLE);
    const ConsoleStream err(std::cerr, STD_ERROR_HANDLE);
    std::vector<std::string> arguments = utf8Arguments();
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    if (!pointers.empty()) {
      argc = static_cast<int>(pointers.size());
      argv = pointers.data();
    }
#endif
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      const int code = app.exit(e);
      return code == 0 ? 0 : 2;
    }
    return exitCode;
  } catch (const std::exception& e) {
    std::cerr << "vamo-cli: " << e.what() << "\n";
    return 2;
  }
}
