/*
 * Splits the command line between Qt and the program's own parser. Qt's options are filtered out
 * of a copy, and CLI11 parses the rest strictly, so an unknown option is an error. argv itself
 * stays unchanged, still holding Qt's options.
 */
#include "gui/command_line.h"

#include <iostream>
#include <string_view>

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

// An empty result means go on; a number is the exit code to end with.
std::optional<int> parseProgramArguments(CLI::App& cli, int argc, const char* const* argv) {
  std::vector<std::string> args = withoutWindowSystemOptions(argc, argv);
  cli.allow_extras(false);
  cli.footer(
      "The window system's own options (-platform NAME, -style NAME, -reverse, ...) go on to "
      "it.");
  std::vector<const char*> pointers;
  pointers.reserve(args.size());
  // These point into args, which must not change until the parse is done.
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

}  // namespace vamo
