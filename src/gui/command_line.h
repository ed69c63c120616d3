#pragma once
// The command lines of vamo and vamo-demo, read before any window system is needed: --help and
// --version answer without a display, and an option neither the program nor the window system
// knows is refused with the usage, so that a mistyped option never starts the program as if it
// had not been given.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vamo {

// The arguments without the window system's own options (-platform NAME, -style=NAME, -reverse,
// ... as Qt takes them, also written with "--"), which go on to the application object as they
// stand. The program's name stays first.
std::vector<std::string> withoutWindowSystemOptions(int argc, const char* const* argv);

// Parses the program's own arguments with cli (named as the program; it allows no extras): nothing
// when the program goes on; else its exit code, 0 after --help (the help on standard output), 2
// after a usage error (the error and the usage on standard error).
std::optional<int> parseProgramArguments(CLI::App& cli, int argc, const char* const* argv);

}  // namespace vamo
