/*
 * Builds the command's name for error texts, and a stream that prefixes lines. PrefixedLines hands
 * its characters to Buffer, which stores none of them, so they reach the target one by one through
 * overflow().
 */
#include "cli/command_messages.h"

namespace vamo::cli {

std::string commandName(const CLI::App& app) {
  std::string name = "vamo-cli";
  const CLI::App* at = &app;
  for (;;) {
    const std::vector<CLI::App*> chosen = at->get_subcommands();
    if (chosen.empty()) {
      return name;
    }
    at = chosen.front();
    name += " " + at->get_name();
  }
}

std::string commandFailureMessage(const CLI::App* app, const CLI::Error& error) {
  std::string text = app != nullptr ? commandName(*app) : std::string("vamo-cli");
  text += ": ";
  text += error.what();
  text += "\nRun with --help for more information.\n";
  return text;
}

class PrefixedLines::Buffer final : public std::streambuf {
 public:
  Buffer(std::ostream& out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    // The prefix waits for a line's first character, so text ending in '\n' leaves no bare prefix
    // behind; "a\n\n" gives two prefixed lines.
    if (lineStart_) {
      out_ << prefix_;
      lineStart_ = false;
    }
    const char ch = traits_type::to_char_type(c);
    out_.put(ch);
    lineStart_ = ch == '\n';
    return c;
  }
  int sync() override {
    out_.flush();
    return out_ ? 0 : -1;
  }

 private:
  std::ostream& out_;
  std::string prefix_;
  bool lineStart_ = true;
};

PrefixedLines::PrefixedLines(std::ostream& target, std::string prefix)
    : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(target, std::move(prefix))) {
  // The base is constructed before buffer_ exists, hence with nullptr; setting the buffer here
  // also clears the bad state that left.
  rdbuf(buffer_.get());
}

PrefixedLines::~PrefixedLines() {
  flush();
}

}  // namespace vamo::cli
