#pragma once
// Text for a console window goes to it as UTF-16, by the console's own call, so that every
// language's letters show whatever code page the console is set to; output to a file or a pipe
// stays the UTF-8 bytes. The buffer here is the part without the console: it gathers the UTF-8
// that the streams write and hands it on as UTF-16 in whole characters.
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace vamo::cli {

// The length of text's longest beginning that doesn't end inside a UTF-8 sequence cut off by
// the end (a lead byte whose continuation bytes are still to come); malformed bytes count as
// whole (they are replaced when converted).
size_t wholeUtf8Length(std::string_view text);

class Utf16ConsoleBuffer : public std::streambuf {
 public:
  // write takes the text as UTF-16 and answers false when it could not be written.
  explicit Utf16ConsoleBuffer(std::function<bool(std::u16string_view)> write);
  ~Utf16ConsoleBuffer() override;
  Utf16ConsoleBuffer(const Utf16ConsoleBuffer&) = delete;
  Utf16ConsoleBuffer& operator=(const Utf16ConsoleBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Hands on what is whole; with atEnd, a cut-off rest too (as replacement characters).
  bool handOn(bool atEnd);

  std::function<bool(std::u16string_view)> write_;
  std::string pending_;
};

}  // namespace vamo::cli
