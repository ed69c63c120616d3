#include "app/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// What the running copy was handed, taken on the channel's thread.
struct Taken {
  std::mutex mutex;
  std::vector<fs::path> files;
  std::atomic<bool> answer{true};
  bool take(const fs::path& file) {
    const std::lock_guard lock(mutex);
    files.push_back(file);
    return answer;
  }
};

TEST(InstanceChannel, TheFirstCopyHoldsTheChannelAndLaterStartsHandTheirFilesToIt) {
  test::TempDir dir;
  const std::string address = (dir.path() / "vamo.instance").string();
  Taken taken;
  {
    InstanceChannel running(address);
    ASSERT_TRUE(running.listen());
    struct stat st {};
    ASSERT_EQ(::stat(address.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // only this user may connect
    ASSERT_TRUE(running.serve([&taken](const fs::path& file) { return taken.take(file); }));

    InstanceChannel later(address);
    EXPECT_FALSE(later.listen());  // held by the running copy
    const fs::path file = dir.path() / "Tägliche Liste.vamolist";
    EXPECT_TRUE(InstanceChannel::handOver(address, file));
    taken.answer = false;  // a copy that can't take it now says so
    EXPECT_FALSE(InstanceChannel::handOver(address, dir.path() / "b.vamolist"));
    ASSERT_EQ(taken.files.size(), 2u);
    EXPECT_EQ(taken.files[0], file);
  }
  // The copy that ended took its socket with it; no one holds the channel now.
  EXPECT_FALSE(fs::exists(address));
  EXPECT_FALSE(InstanceChannel::handOver(address, dir.path() / "c.vamolist"));
}

TEST(InstanceChannel, ASocketLeftByACopyThatEndedIsTakenOverButNoOtherFile) {
  test::TempDir dir;
  const std::string address = (dir.path() / "vamo.instance").string();
  {
    // A socket bound and never served: what a copy that was killed leaves.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, address.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(fd);
  }
  {
    InstanceChannel next(address);
    EXPECT_TRUE(next.listen());
  }
  test::writeText(address, "not a socket");
  InstanceChannel blocked(address);
  EXPECT_FALSE(blocked.listen());
  EXPECT_TRUE(fs::is_regular_file(address));  // left as it was
}

// A message that is no file's name (empty, without its end, too long) is refused and nothing is
// taken; the channel goes on serving.
TEST(InstanceChannel, MessagesThatNameNoFileAreRefused) {
  test::TempDir dir;
  const std::string address = (dir.path() / "vamo.instance").string();
  Taken taken;
  InstanceChannel running(address);
  ASSERT_TRUE(running.listen());
  ASSERT_TRUE(running.serve([&taken](const fs::path& file) { return taken.take(file); }));
  const std::string messages[] = {std::string(1, '\0'), "no end", std::string("a\0b\0", 4),
                                  std::string(kMaxHandedPathBytes + 10, 'x') + '\0'};
  for (const std::string& message : messages) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, address.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(message.size()));
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    EXPECT_EQ(::recv(fd, &answer, 1, 0), 1);
    EXPECT_EQ(answer, '0') << message.size();
    ::close(fd);
  }
  EXPECT_TRUE(taken.files.empty());
  EXPECT_TRUE(InstanceChannel::handOver(address, dir.path() / "a.vamolist"));
}

TEST(InstanceChannel, EachProgramHasAChannelInTheRuntimeFolder) {
  test::TempDir dir;
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string oldValue = old ? old : "";
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(InstanceChannel::addressFor("vamo"), (dir.path() / "vamo.instance").string());
  EXPECT_EQ(InstanceChannel::addressFor("vamo-demo"), (dir.path() / "vamo-demo.instance").string());
  ::setenv("XDG_RUNTIME_DIR", (dir.path() / std::string(200, 'x')).c_str(), 1);
  // No such folder: the per-user data folder (the tests' own), if its name fits an address.
  const auto fallback = InstanceChannel::addressFor("vamo");
  if (fallback) {
    EXPECT_TRUE(fallback->ends_with("/vamo/vamo.instance")) << *fallback;
  }
  if (old) {
    ::setenv("XDG_RUNTIME_DIR", oldValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace vamo
