// Reading a file whole and line by line: short files and long, pieces across the reader's
// chunks, a name of any characters, a missing file and a folder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// The first maxBytes bytes, read in chunks of 64 KiB; nothing for a missing file or a folder.
TEST(ReadFileBytes, TheFirstBytesUpToTheLimit) {
  test::TempDir temp;
  const struct {
    size_t size;
    size_t maxBytes;
  } cases[] = {{0, 10},        {5, 10},          {10, 5},         {65536, 65536},
               {65537, 65536}, {70000, 1 << 20}, {200000, 140000}};
  // A name no ANSI code page holds whole.
  const fs::path file = temp.path() / fs::path(u8"\u00dcbung \u263a\u0416.bin");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, at most " + std::to_string(c.maxBytes));
    const std::vector<uint8_t> bytes = pattern(c.size);
    test::writeFile(file, bytes);
    const auto read = readFileBytes(file, c.maxBytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read,
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(c.size, c.maxBytes)));
  }
  EXPECT_FALSE(readFileBytes(temp.path() / "missing.bin", 10).has_value());
  EXPECT_FALSE(readFileBytes(temp.path(), 10).has_value());
  EXPECT_FALSE(openInputFile(temp.path() / "missing.bin"));
}

// The lines std::getline gives, across the reader's chunks of 16 KiB too.
TEST(ForEachLine, TheLinesGetlineGives) {
  const std::string longLine(40000, 'x');
  const std::string chunkLine(16383, 'c');  // its '\n' is the chunk's last byte
  const std::string cases[] = {
      "",
      "a",
      "a\n",
      "\n",
      "a\n\nb",
      "a\r\nb\r\n\r\n",
      std::string("nul\0inside\nnext", 15),
      longLine + "\n" + longLine + "x\nend",
      chunkLine + "\nb\n",
      chunkLine + "c\nb",
  };
  test::TempDir temp;
  const fs::path file = temp.path() / "lines.txt";
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    test::writeText(file, text);
    std::vector<std::string> expected;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) expected.push_back(line);
    std::vector<std::string> lines;
    const InputFile input = openInputFile(file);
    ASSERT_TRUE(input);
    forEachLine(input.get(), [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    });
    EXPECT_EQ(lines, expected);
  }
  // false from take stops the reading.
  test::writeText(file, "one\ntwo\nthree\n");
  const InputFile input = openInputFile(file);
  ASSERT_TRUE(input);
  std::vector<std::string> lines;
  forEachLine(input.get(), [&](std::string_view line) {
    lines.emplace_back(line);
    return line != "two";
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace vamo
