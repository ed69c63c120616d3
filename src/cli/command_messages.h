#pragma once
// Every message vamo-cli writes on standard error begins with "vamo-cli COMMAND: ", the command
// named as it was given ("vamo-cli build lang: "), the command line's own errors too.
#include <CLI/CLI.hpp>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace vamo::cli {

// "vamo-cli" and the names of the subcommands the command line chose, as far as it was read.
std::string commandName(const CLI::App& app);

// CLI11's failure message with the command's name in front of it (app.failure_message).
std::string commandFailureMessage(const CLI::App* app, const CLI::Error& error);

// A stream into another that puts prefix at the start of each line written to it.
class PrefixedLines : public std::ostream {
 public:
  PrefixedLines(std::ostream& target, std::string prefix);
  ~PrefixedLines() override;
  PrefixedLines(const PrefixedLines&) = delete;
  PrefixedLines& operator=(const PrefixedLines&) = delete;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

}  // namespace vamo::cli
