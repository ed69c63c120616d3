#pragma once
// The command lines of vamo and vamo-demo, read before any window system is needed: --help and
// --version answer without a display, and an option neither the program nor the window system
// knows is refused with the usage, so that a mistyped option never starts the program as if it
// had not been given.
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

// Reads the arguments of a program whose only options are --help (-h) and --version (answered
// before, by printVersionIfAsked), the window system's set apart, by the rules of vamo-demo's
// parser (CLI11), so that both programs read a command line alike: nothing when the program goes
// on; else its exit code, 0 after --help (the help on standard output, even beside an unknown
// argument), 2 after a usage error (the error and the help on standard error). vamo takes this
// instead of CLI11, whose standard streams would cost its start-up time and memory.
std::optional<int> parseHelpAndVersion(std::string_view program, std::string_view description,
                                       int argc, const char* const* argv);

}  // namespace vamo
