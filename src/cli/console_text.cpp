#include "cli/console_text.h"

#include <utility>

#include "base/u16.h"

namespace vamo::cli {

size_t wholeUtf8Length(std::string_view text) {
  // A cut-off sequence is at most three bytes: its lead byte is among the last three.
  const size_t size = text.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) {
      continue;  // a continuation byte: its lead is further back
    }
    size_t needs = 1;
    if ((byte & 0xE0) == 0xC0) {
      needs = 2;
    } else if ((byte & 0xF0) == 0xE0) {
      needs = 3;
    } else if ((byte & 0xF8) == 0xF0) {
      needs = 4;
    }
    return needs > back ? size - back : size;
  }
  return size;
}

Utf16ConsoleBuffer::Utf16ConsoleBuffer(std::function<bool(std::u16string_view)> write)
    : write_(std::move(write)) {}

Utf16ConsoleBuffer::~Utf16ConsoleBuffer() {
  handOn(true);
}

Utf16ConsoleBuffer::int_type Utf16ConsoleBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return handOn(false) ? traits_type::not_eof(c) : traits_type::eof();
  }
  pending_.push_back(traits_type::to_char_type(c));
  if (traits_type::to_char_type(c) == '\n' && !handOn(false)) {
    return traits_type::eof();
  }
  return c;
}

std::streamsize Utf16ConsoleBuffer::xsputn(const char* text, std::streamsize count) {
  if (count <= 0) {
    return 0;
  }
  const std::string_view added(text, static_cast<size_t>(count));
  pending_ += added;
  // A line at a time, as a terminal's stream would show it.
  if (added.find('\n') != std::string_view::npos && !handOn(false)) {
    return 0;
  }
  return count;
}

int Utf16ConsoleBuffer::sync() {
  return handOn(false) ? 0 : -1;
}

bool Utf16ConsoleBuffer::handOn(bool atEnd) {
  const size_t whole = atEnd ? pending_.size() : wholeUtf8Length(pending_);
  if (whole == 0) {
    return true;
  }
  const std::u16string text = fromUtf8(std::string_view(pending_).substr(0, whole));
  pending_.erase(0, whole);
  return write_(text);
}

}  // namespace vamo::cli
