// What an atomic write does with a target that is not a plain file (links, FIFOs, folders), with
// the modes of what it replaces and makes, and with other writers of the same file; and what the
// readers do with a file that is not a regular one.
#include "base/file_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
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

// The reading end of a FIFO, opened without waiting (so that the test holds nothing up) before
// the writer comes: it then finds a reader.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& fifo)
      : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  bool opened() const { return fd_ >= 0; }
  // What the pipe holds; never waits (the end of the data, or no writer, ends it).
  std::string taken() {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd_, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(n));
    return text;
  }

 private:
  int fd_;
};

// A FIFO that something reads takes the bytes as a stream, directly or through a link, and is
// still a FIFO after, with nothing left beside it.
TEST(WriteFileAtomically, AFifoWithAReaderIsWrittenIntoNotReplaced) {
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "directly");
    test::TempDir temp;
    const fs::path fifo = temp.path() / "out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    if (throughLink) fs::create_symlink("out", temp.path() / "link");
    FifoReader reader(fifo);
    ASSERT_TRUE(reader.opened());
    std::string problem;
    EXPECT_TRUE(writeFileAtomically(temp.path() / (throughLink ? "link" : "out"),
                                    bytesOf("through the pipe"), &problem))
        << problem;
    EXPECT_EQ(reader.taken(), "through the pipe");
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(entries(temp.path()), throughLink ? 2u : 1u);
  }
}

// A name the system follows to a pipe with no name of its own (/dev/stdout into a pipe) is
// written into as well.
TEST(WriteFileAtomically, ALinkOfTheSystemToAPipeIsWrittenInto) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const fs::path name = "/proc/self/fd/" + std::to_string(ends[1]);
  if (!fs::exists(name)) GTEST_SKIP() << "no /proc";
  std::string problem;
  EXPECT_TRUE(writeFileAtomically(name, bytesOf("piped"), &problem)) << problem;
  ::close(ends[1]);
  char got[16] = {};
  EXPECT_EQ(::read(ends[0], got, sizeof got), 5);
  EXPECT_EQ(std::string(got), "piped");
  ::close(ends[0]);
}

// A FIFO that nothing reads, in the place of a file the program saves, is a write that fails at
// once and changes nothing. (The command line's -o waits for a reader instead, as cat does:
// with one there, that write goes through as well.)
TEST(WriteFileAtomically, AFifoWithNoReaderFailsAtOnce) {
  test::TempDir temp;
  const fs::path fifo = temp.path() / "vamo.cff";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string problem;
  EXPECT_FALSE(writeFileAtomically(fifo, bytesOf("settings"), &problem));
  EXPECT_EQ(problem, "is a FIFO that nothing reads");
  AtomicFileWriter streamed(fifo, {.ownerOnly = true});
  EXPECT_FALSE(streamed.ok());
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(entries(temp.path()), 1u);

  FifoReader reader(fifo);
  ASSERT_TRUE(reader.opened());
  EXPECT_TRUE(writeFileAtomically(fifo, bytesOf("waited"), &problem, {.waitForReader = true}))
      << problem;
  EXPECT_EQ(reader.taken(), "waited");
}

// A reader that goes away while the bytes are written makes the write fail; it doesn't end the
// program by the broken pipe's signal.
TEST(WriteFileAtomically, AReaderThatGoesAwayFailsTheWriteOnly) {
  test::TempDir temp;
  const fs::path fifo = temp.path() / "out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::make_unique<FifoReader>(fifo);
  ASSERT_TRUE(reader->opened());
  AtomicFileWriter streamed(fifo);
  ASSERT_TRUE(streamed.ok()) << streamed.problem();
  reader.reset();
  EXPECT_FALSE(streamed.write(bytesOf("nobody").data(), 6));
  EXPECT_EQ(streamed.problem(), "can't be written");
  sigset_t pending;
  sigemptyset(&pending);
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);  // nor left waiting to be delivered
}

// Whatever is not a regular file is refused at once by the readers, as a file that can't be
// read, with a few words on why; a FIFO is never waited on, nor a link to one.
TEST(OpenInputFile, RefusesAtOnceWhatIsNotARegularFile) {
  test::TempDir temp;
  ASSERT_EQ(::mkfifo((temp.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", temp.path() / "to-fifo");
  fs::create_directories(temp.path() / "folder");
  test::writeText(temp.path() / "plain", "plain");
  const std::pair<const char*, const char*> cases[] = {
      {"fifo", "is not a regular file"},
      {"to-fifo", "is not a regular file"},
      {"folder", "is a folder"},
      {"missing", "can't be opened"},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    std::string problem;
    EXPECT_FALSE(openInputFile(temp.path() / name, &problem));
    EXPECT_EQ(problem, expected);
    problem.clear();
    EXPECT_FALSE(readFileBytes(temp.path() / name, 100, &problem).has_value());
    EXPECT_EQ(problem, expected);
  }
  EXPECT_EQ(readFileBytes(temp.path() / "plain", 100), bytesOf("plain"));
}

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The umask for one test, given back after.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// A replaced file keeps its mode; one whose mode doesn't let its owner write it is refused and
// left as it was, even in a folder anyone may write to (and for root, whom no mode stops, by the
// owner's write bit). A new file gets 0666 less the umask, or 0600 when it is the operator's
// own, whatever the umask.
TEST(WriteFileAtomically, ModesAreKeptAndReadOnlyFilesRefused) {
  const Umask mask(022);
  struct Case {
    mode_t mode;
    bool written;
  };
  const Case cases[] = {{0600, true},  {0640, true},  {0664, true}, {0751, true},
                        {0400, false}, {0444, false}, {0500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode));
    test::TempDir temp;
    fs::permissions(temp.path(), fs::perms::all);
    const fs::path file = temp.path() / "list.json";
    test::writeText(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    for (const bool ownerOnly : {false, true}) {
      std::string problem;
      EXPECT_EQ(writeFileAtomically(file, bytesOf("new"), &problem, {.ownerOnly = ownerOnly}),
                c.written);
      EXPECT_EQ(textOf(file), c.written ? "new" : "old");
      EXPECT_EQ(problem, c.written ? "" : "is read-only");
      EXPECT_EQ(modeOf(file), c.mode);  // an operator's file that exists keeps its mode too
      EXPECT_EQ(entries(temp.path()), 1u);
    }
  }

  const struct {
    mode_t umask;
    bool ownerOnly;
    mode_t mode;
  } created[] = {{022, false, 0644}, {027, false, 0640}, {0, false, 0666},
                 {0, true, 0600},    {022, true, 0600},  {077, true, 0600}};
  for (const auto& c : created) {
    SCOPED_TRACE(std::to_string(c.umask) + (c.ownerOnly ? " owner only" : " document"));
    test::TempDir temp;
    const Umask inner(c.umask);
    ASSERT_TRUE(writeFileAtomically(temp.path() / "new", bytesOf("new"), nullptr,
                                    {.ownerOnly = c.ownerOnly}));
    EXPECT_EQ(modeOf(temp.path() / "new"), c.mode);
    AtomicFileWriter streamed(temp.path() / "streamed", {.ownerOnly = c.ownerOnly});
    ASSERT_TRUE(streamed.write(reinterpret_cast<const uint8_t*>("x"), 1) && streamed.commit());
    EXPECT_EQ(modeOf(temp.path() / "streamed"), c.mode);
  }
}

// A replaced file keeps its owner and group where the process may set them (root may).
TEST(WriteFileAtomically, OwnerAndGroupAreKeptWhereTheProcessMaySetThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another owner";
  test::TempDir temp;
  const fs::path file = temp.path() / "list.json";
  test::writeText(file, "old");
  ASSERT_EQ(::chown(file.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(file.c_str(), 02640),
            0);  // the set-group-id bit, which a change of owner clears
  ASSERT_TRUE(writeFileAtomically(file, bytesOf("new")));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 02640u);
}

// A writer at work keeps its file beside the target while another saves the same file: both
// saves succeed, and the one renamed last is what the target holds, whole. What a killed writer
// left there (nothing holds it) is swept by the next save.
TEST(WriteFileAtomically, TheSweepLeavesLiveWritersAlone) {
  test::TempDir temp;
  const fs::path file = temp.path() / "vamo.rcl";
  const fs::path left = temp.path() / "vamo.rcl.new-0a1b2c3d4e5f";
  test::writeText(left, "what a killed save left");
  AtomicFileWriter first(file);
  ASSERT_TRUE(first.ok());
  EXPECT_FALSE(fs::exists(left));
  ASSERT_TRUE(first.write(bytesOf("first").data(), 5));
  std::string problem;
  ASSERT_TRUE(writeFileAtomically(file, bytesOf("second"), &problem)) << problem;
  EXPECT_EQ(textOf(file), "second");
  EXPECT_EQ(entries(temp.path()), 2u);  // the target and the first writer's file
  ASSERT_TRUE(first.commit()) << first.problem();
  EXPECT_EQ(textOf(file), "first");
  EXPECT_EQ(entries(temp.path()), 1u);
}

// The content of one save: its writer and number, and a body long enough that a file read half
// written or mixed from two saves shows.
std::string saveContent(int writer, int save) {
  std::string text = "writer " + std::to_string(writer) + " save " + std::to_string(save) + "\n";
  const std::string line = text;
  while (text.size() < 20000) text += line;
  return text;
}

bool isWholeSave(const std::string& text) {
  const size_t end = text.find('\n');
  if (end == std::string::npos) return false;
  int writer = 0;
  int save = 0;
  if (std::sscanf(text.c_str(), "writer %d save %d", &writer, &save) != 2) return false;
  return text == saveContent(writer, save);
}

// Processes that save one file at once, 100 times each: every save says it succeeded, every
// reading of the file meanwhile finds one save's content whole, and nothing is left beside the
// file at the end. (A save that succeeds has been renamed into place, so its content was the
// file's at that moment; a refused save changes nothing, as the tests above show.)
TEST(WriteFileAtomically, ConcurrentSavesOfOneFileAllSucceed) {
  test::TempDir temp;
  const fs::path file = temp.path() / "list.json";
  constexpr int kWriters = 4;
  constexpr int kSaves = 100;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failed = 0;
      for (int k = 0; k < kSaves; ++k) {
        const std::string text = saveContent(w, k);
        if (!writeFileAtomically(file, bytesOf(text))) ++failed;
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  int reads = 0;
  int torn = 0;
  size_t running = children.size();
  while (running > 0) {
    for (pid_t& child : children) {
      int status = 0;
      if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save said it failed";
        child = 0;
        --running;
      }
    }
    if (const auto bytes = readFileBytes(file, 1 << 20)) {
      ++reads;
      if (!isWholeSave(std::string(bytes->begin(), bytes->end()))) ++torn;
    }
  }
  EXPECT_EQ(torn, 0) << "of " << reads << " readings";
  EXPECT_TRUE(isWholeSave(textOf(file)));
  EXPECT_EQ(entries(temp.path()), 1u);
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
