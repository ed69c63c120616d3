// vamo-demo in a process of its own, closed by the signals of a logout or a closed terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "format/settings.h"
#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Whether the process catches the signal yet (its handlers are installed).
bool catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1)) & 1;
    }
  }
  return false;
}

// The exit code, -1 when it did not end within the limit (it is then killed).
int waitForExit(pid_t pid, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SIGTERM and SIGHUP close the program as Exit does: the settings file is written.
TEST(QuitSignals, CloseTheProgramAsExitDoesAndWriteTheSettings) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    test::TempDir dir;
    for (const auto& entry : fs::directory_iterator(VAMO_SAMPLE_DATA_DIR)) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    // Settings of its own that the program keeps: they come back as they went in.
    Settings settings;
    settings.listOrder = ListOrder::Alphabetical;
    settings.languageCode = "Deu";
    ASSERT_TRUE(saveSettings(dir.path() / kSettingsFileName, settings));
    const auto written = fs::last_write_time(dir.path() / kSettingsFileName);

    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VAMO_DEMO_PATH;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!catches(pid, signal) && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a later mtime than before
    ::kill(pid, signal);
    EXPECT_EQ(waitForExit(pid, std::chrono::seconds(20)), 0);
    EXPECT_GT(fs::last_write_time(dir.path() / kSettingsFileName), written);  // written anew
    const Settings after = loadSettings(dir.path() / kSettingsFileName);
    EXPECT_EQ(after.listOrder, ListOrder::Alphabetical);
    EXPECT_EQ(after.languageCode, "Deu");
  }
}

// vamo-demo started in dir with args, its runtime folder runtime, on the offscreen platform.
pid_t startDemo(const fs::path& dir, const fs::path& runtime, std::vector<std::string> args) {
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0) {
      env.push_back(entry);
    }
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), VAMO_DEMO_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A list file given to a later start goes to the copy that runs (the later start ends at once,
// no second window); that copy opens it, and so it is first among its recent lists.
TEST(ListFileHandOver, ALaterStartHandsItsListFileToTheRunningCopy) {
  test::TempDir dir;
  for (const auto& entry : fs::directory_iterator(VAMO_SAMPLE_DATA_DIR)) {
    if (entry.is_regular_file()) fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  const fs::path runtime = dir.path() / "runtime";
  fs::create_directories(runtime);
  const fs::path list = dir.path() / "morning.vamolist";
  test::writeText(list,
                  "{\"format\": \"vamo control list\", \"version\": 1, \"items\": "
                  "[{\"kind\": \"wait\"}]}");
  const pid_t running = startDemo(dir.path(), runtime, {});
  ASSERT_GT(running, 0);
  ASSERT_TRUE(waitUntil([&] { return fs::exists(runtime / "vamo-demo.instance"); },
                        std::chrono::seconds(20)));
  // Started elsewhere, with the list named from there.
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directories(elsewhere);
  const pid_t later = startDemo(elsewhere, runtime, {"../morning.vamolist"});
  ASSERT_GT(later, 0);
  EXPECT_EQ(waitForExit(later, std::chrono::seconds(20)), 0);
  EXPECT_TRUE(waitUntil(
      [&] {
        std::ifstream recent(dir.path() / "vamo.rcl");
        std::string first;
        std::getline(recent, first);
        return fs::path(first) == list;
      },
      std::chrono::seconds(20)));
  ::kill(running, SIGTERM);
  EXPECT_EQ(waitForExit(running, std::chrono::seconds(20)), 0);
  EXPECT_FALSE(fs::exists(runtime / "vamo-demo.instance"));  // gone with the copy that held it
}

}  // namespace
}  // namespace vamo
