#pragma once
// The command lines of vamo and vamo-demo, read before any window system is needed: --help and
// --version answer without a display, and an option neither the program nor the window system
// knows is refused with the usage, so that a mistyped option never starts the program as if it
// had not been given.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

// The arguments without the window system's own options (-platform NAME, -style=NAME, -reverse,
// ... as Qt takes them, also written with "--"), which go on to the application object as they
// stand. The program's name stays first.
std::vector<std::string> withoutWindowSystemOptions(int argc, const char* const* argv);

// The last lines of both programs' help.
inline constexpr std::string_view kWindowSystemOptionsNote =
    "The window system's own options (-platform NAME, -style NAME, -reverse, ...) go on to it.";

// Both programs take one argument, a list file to open (as a list opened from the file manager):
// handed to the copy of the program that runs already, else opened once the window is up.
inline constexpr std::string_view kListFileArgumentHelp = "a saved control list to open";

// The file an argument names. On Windows argv is in the ANSI code page, which loses what it can't
// hold: the name comes from the UTF-16 command line instead, the argument that argv has as text.
std::filesystem::path argumentPath(const std::string& argument);

// Reads the arguments of a program whose only options are --help (-h) and --version (answered
// before, by printVersionIfAsked), the window system's set apart, by the rules of vamo-demo's
// parser (CLI11), so that both programs read a command line alike: nothing when the program goes
// on; else its exit code, 0 after --help (the help on standard output, even beside an unknown
// argument), 2 after a usage error (the error and the help on standard error). vamo takes this
// instead of CLI11, whose standard streams would cost its start-up time and memory.
// With file, one argument (the list file, as vamo-demo's FILE) is taken into it.
std::optional<int> parseHelpAndVersion(std::string_view program, std::string_view description,
                                       int argc, const char* const* argv,
                                       std::optional<std::string>* file = nullptr);

}  // namespace vamo
