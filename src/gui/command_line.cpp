#include "gui/command_line.h"

#include <cstdio>
#include <string_view>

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
#endif

namespace vamo {
namespace {

// The options every Qt application takes from its command line.
constexpr std::string_view kWithValue[] = {
    "-style",   "-stylesheet",      "-platform",    "-platformpluginpath", "-platformtheme",
    "-plugin",  "-qwindowgeometry", "-qwindowicon", "-qwindowtitle",       "-session",
    "-display", "-geometry",        "-dialogs",     "-fontengine",         "-qmljsdebugger"};
constexpr std::string_view kAlone[] = {"-reverse", "-widgetcount", "-nograb", "-dograb"};

}  // namespace

std::vector<std::string> withoutWindowSystemOptions(int argc, const char* const* argv) {
  std::vector<std::string> kept;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i == 0 || arg.size() < 2 || arg[0] != '-') {
      kept.emplace_back(arg);
      continue;
    }
    if (arg == "--") {  // everything after it is the program's
      for (; i < argc; ++i) kept.emplace_back(argv[i]);
      break;
    }
    // Two dashes count as one, so "--style=x" is compared as "-style".
    std::string_view name = arg.starts_with("--") ? arg.substr(1) : arg;
    const size_t equals = name.find('=');
    const bool valueJoined = equals != std::string_view::npos;
    if (valueJoined) name = name.substr(0, equals);
    bool windowSystem = false;
    // With a joined value these don't match: "-reverse=1" is kept and goes to the program's
    // parser.
    for (std::string_view known : kAlone)
      windowSystem = windowSystem || (!valueJoined && name == known);
    for (std::string_view known : kWithValue) {
      if (name == known) {
        windowSystem = true;
        // The next argument is dropped unseen, even if it starts with a dash.
        if (!valueJoined && i + 1 < argc) ++i;  // its value
      }
    }
    if (!windowSystem) kept.emplace_back(arg);
  }
  return kept;
}

namespace {

// A switch's value as CLI11 takes one ("Could not convert" for anything else): true or false in
// their words, one of the characters 0-9, t, y, +, f, n, -, or a whole number with anything
// after it, as strtoll reads one.
bool isSwitchValue(std::string_view value) {
  std::string lower(value);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (lower.size() == 1) {
    return std::string_view("0123456789ty+fn-").find(lower[0]) != std::string_view::npos;
  }
  for (std::string_view word : {"true", "on", "yes", "enable", "false", "off", "no", "disable"}) {
    if (lower == word) {
      return true;
    }
  }
  size_t at = lower.find_first_not_of(" \t\n\v\f\r");
  if (at != std::string::npos && (lower[at] == '+' || lower[at] == '-')) {
    ++at;
  }
  return at < lower.size() && lower[at] >= '0' && lower[at] <= '9';
}

// What CLI11 takes for an argument rather than an option: neither "--name" nor "-n" with a
// name's first character (not '-', not a space, '!' or a control character).
bool validFirstCharacter(char c) {
  return c != '-' && static_cast<unsigned char>(c) > 33;
}
bool isArgument(std::string_view arg) {
  const bool longOption = arg.size() > 2 && arg.starts_with("--") && validFirstCharacter(arg[2]);
  const bool shortOption = arg.size() > 1 && arg[0] == '-' && validFirstCharacter(arg[1]);
  return !longOption && !shortOption && arg != "--";
}

std::string helpText(std::string_view program, std::string_view description, bool takesFile) {
  std::string help(description);
  help += "\nUsage: ";
  help += program;
  help += takesFile ? " [OPTIONS] [FILE]\n\n" : " [OPTIONS]\n\n";
  if (takesFile) {
    std::string line = "  FILE TEXT";
    line.resize(30, ' ');
    help += "Positionals:\n" + line + std::string(kListFileArgumentHelp) + "\n\n";
  }
  help +=
      "Options:\n"
      "  -h,--help                   Print this help message and exit\n"
      "  --version                   print the program's version\n\n";
  help += kWindowSystemOptionsNote;
  help += "\n";
  return help;
}

void write(std::FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
}

}  // namespace

std::filesystem::path argumentPath(const std::string& argument) {
#ifdef _WIN32
  int count = 0;
  std::filesystem::path found;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count && found.empty(); ++i) {
      // The ANSI text of each UTF-16 argument, as the runtime made argv from it.
      const int size = WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      if (size <= 1 || static_cast<size_t>(size - 1) != argument.size()) {
        continue;
      }
      std::string ansi(static_cast<size_t>(size), '\0');
      WideCharToMultiByte(CP_ACP, 0, wide[i], -1, ansi.data(), size, nullptr, nullptr);
      ansi.resize(static_cast<size_t>(size - 1));
      if (ansi == argument) {
        found = std::filesystem::path(std::wstring(wide[i]));
      }
    }
    LocalFree(wide);
  }
  if (!found.empty()) {
    return found;
  }
#endif
  return std::filesystem::path(argument);
}

std::optional<int> parseHelpAndVersion(std::string_view program, std::string_view description,
                                       int argc, const char* const* argv,
                                       std::optional<std::string>* file) {
  const std::vector<std::string> args = withoutWindowSystemOptions(argc, argv);
  // The arguments still to read (not the program's name), the next one last: "-hX" reads as -h,
  // then "-X".
  std::vector<std::string> pending(args.rbegin(), args.rend());
  if (!pending.empty()) {
    pending.pop_back();
  }
  bool help = false;
  std::vector<std::string> versionValues;
  std::vector<std::string> unexpected;
  size_t unexpectedCount = 0;  // without the "--" that starts the arguments
  bool argumentsOnly = false;
  while (!pending.empty()) {
    const std::string arg = std::move(pending.back());
    pending.pop_back();
    unexpected.push_back(arg);  // taken back below when it is an option of ours
    if (file != nullptr && !*file && (argumentsOnly || isArgument(arg))) {
      *file = arg;  // the one argument taken
      unexpected.pop_back();
      continue;
    }
    if (argumentsOnly) {
      ++unexpectedCount;
      continue;
    }
    if (arg == "--") {
      argumentsOnly = true;
      continue;
    }
    // A long option's name starts with none of '-', '!', ' ', '\n' (as CLI11 has it); anything
    // else is an argument.
    if (arg.size() > 2 && arg.starts_with("--") &&
        std::string_view("-! \n").find(arg[2]) == std::string_view::npos) {
      const size_t equals = arg.find('=');
      const std::string_view name = std::string_view(arg).substr(2, equals - 2);
      if (name == "help") {
        help = true;  // whatever value it was given
        unexpected.pop_back();
      } else if (name == "version") {
        const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        versionValues.push_back(value.empty() || value == "{}" ? "true" : value);  // as CLI11
        unexpected.pop_back();
      } else {
        ++unexpectedCount;
      }
    } else if (arg.starts_with("-h")) {
      help = true;
      unexpected.pop_back();
      if (arg.size() > 2) {
        pending.push_back("-" + arg.substr(2));
      }
    } else {
      ++unexpectedCount;
    }
  }

  const std::string usage = helpText(program, description, file != nullptr);
  std::string error;
  if (!versionValues.empty() && !isSwitchValue(versionValues.back())) {
    error = "Could not convert: --version = ";
    for (size_t i = 0; i < versionValues.size(); ++i) {
      error += (i > 0 ? "," : "") + versionValues[i];
    }
  } else if (help) {
    write(stdout, usage);
    return 0;
  } else if (unexpectedCount > 0) {
    error = unexpected.size() > 1 ? "The following arguments were not expected:"
                                  : "The following argument was not expected:";
    for (auto it = unexpected.rbegin(); it != unexpected.rend(); ++it) {
      error += " " + *it;  // the last first, as CLI11 lists them
    }
  } else {
    return std::nullopt;
  }
  write(stderr, std::string(program) + ": " + error + "\n\n" + usage);
  return 2;
}

}  // namespace vamo
