// What an atomic write does with a target that is not a plain file: links, FIFOs, folders.
#include "base/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

size_t entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// A link is replaced where it points, in the pointed-to file's own folder, and stays a link;
// that holds for a chain of links, relative ones taken from the link's folder, and for a link
// whose file isn't there yet.
TEST(WriteFileAtomically, ALinkIsWrittenWhereItPoints) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link (in "here") -> what it says
    std::string target;                                      // the file that gets the bytes
    bool targetExists;
  };
  const Case cases[] = {
      {"absolute", {{"vamo.cff", "@/there/real.cff"}}, "there/real.cff", true},
      {"relative", {{"vamo.cff", "../there/real.cff"}}, "there/real.cff", true},
      {"chain", {{"vamo.cff", "second"}, {"second", "../there/real.cff"}}, "there/real.cff", true},
      {"dangling", {{"vamo.cff", "../there/new.cff"}}, "there/new.cff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir temp;
    fs::create_directories(temp.path() / "here");
    fs::create_directories(temp.path() / "there");
    if (c.targetExists) test::writeText(temp.path() / c.target, "old");
    for (const auto& [link, to] : c.links) {
      const std::string said = to[0] == '@' ? (temp.path() / to.substr(2)).string() : to;
      fs::create_symlink(said, temp.path() / "here" / link);
    }
    std::string problem;
    ASSERT_TRUE(writeFileAtomically(temp.path() / "here" / "vamo.cff", bytesOf("new"), &problem))
        << problem;
    EXPECT_EQ(textOf(temp.path() / c.target), "new");
    EXPECT_TRUE(fs::is_symlink(temp.path() / "here" / "vamo.cff"));
    EXPECT_EQ(entries(temp.path() / "here"), c.links.size());  // nothing was put beside the link
    EXPECT_EQ(entries(temp.path() / "there"), 1u);             // nor left beside the file
  }
}

// A FIFO takes the bytes as a stream and is still a FIFO after.
TEST(WriteFileAtomically, AFifoIsWrittenIntoNotReplaced) {
  test::TempDir temp;
  const fs::path fifo = temp.path() / "out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return textOf(fifo); });
  EXPECT_TRUE(writeFileAtomically(fifo, bytesOf("through the pipe")));
  EXPECT_EQ(reader.get(), "through the pipe");
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(entries(temp.path()), 1u);
}

// Through a link to a FIFO, too.
TEST(WriteFileAtomically, ALinkToAFifoWritesIntoTheFifo) {
  test::TempDir temp;
  const fs::path fifo = temp.path() / "out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("out", temp.path() / "link");
  auto reader = std::async(std::launch::async, [&] { return textOf(fifo); });
  EXPECT_TRUE(writeFileAtomically(temp.path() / "link", bytesOf("linked")));
  EXPECT_EQ(reader.get(), "linked");
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(temp.path() / "link"));
}

// A folder, directly or through a link, and a loop of links are refused and left as they were.
TEST(WriteFileAtomically, AFolderOrALoopIsRefusedByName) {
  test::TempDir temp;
  fs::create_directories(temp.path() / "folder");
  fs::create_symlink("folder", temp.path() / "to-folder");
  fs::create_symlink("loop-b", temp.path() / "loop-a");
  fs::create_symlink("loop-a", temp.path() / "loop-b");
  const std::pair<const char*, const char*> cases[] = {
      {"folder", "is a folder"},
      {"to-folder", "is a folder"},
      {"loop-a", "is a link that leads nowhere"},
  };
  for (const auto& [name, expected] : cases) {
    std::string problem;
    EXPECT_FALSE(writeFileAtomically(temp.path() / name, bytesOf("x"), &problem)) << name;
    EXPECT_EQ(problem, expected) << name;
  }
  EXPECT_TRUE(fs::is_directory(temp.path() / "folder"));
  EXPECT_EQ(entries(temp.path() / "folder"), 0u);
  EXPECT_EQ(entries(temp.path()), 4u);
}

}  // namespace
}  // namespace vamo
