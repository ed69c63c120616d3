#pragma once
// vamo-cli as a child process for the command tests: its standard output and error read with a
// time limit on every wait, and a child that does not outlive the test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace vamo::test {

// A vamo-cli child (VAMO_CLI_PATH), or another program of ours, whose standard output and error
// are read with a time limit on every wait, and that does not outlive the test.
class Child {
 public:
  // Closed: the child starts with standard input, output and error closed.
  enum class Streams { Piped, Closed };

#ifdef VAMO_CLI_PATH
  explicit Child(std::vector<std::string> args, Streams streams = Streams::Piped)
      : Child(VAMO_CLI_PATH, std::move(args), {}, streams) {}
#endif
  // program with args, in this environment without the variables named in unset.
  Child(std::string program, std::vector<std::string> args,
        const std::vector<std::string>& unset = {}, Streams streams = Streams::Piped) {
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams == Streams::Closed) {
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addclose(&actions, fd);
      }
    } else {
      if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return;
      posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    args.insert(args.begin(), std::move(program));
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
      bool keep = true;
      for (const std::string& name : unset) {
        keep = keep && !(std::string(*e).rfind(name + "=", 0) == 0);
      }
      if (keep) env.push_back(*e);
    }
    env.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (streams == Streams::Closed) return;
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    out_ = outPipe[0];
    err_ = errPipe[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const {
    return pid_ > 0;
  }
  pid_t pid() const {
    return pid_;
  }
  void signal(int s) {
    ::kill(pid_, s);
  }

  // Waits for a line of standard output containing text; false after timeoutMs without it.
  bool waitFor(const std::string& text, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || !readSome(static_cast<int>(left))) return false;
    }
    return true;
  }
  // Reads both outputs to their end and reaps the child: its exit code, -1 on a time-out.
  int finish(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_ >= 0 || err_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || !readSome(static_cast<int>(left))) break;
    }
    int status = 0;
    for (;;) {
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) break;
      if (done < 0 || std::chrono::steady_clock::now() > end) return -1;
      ::usleep(10000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string out, err;

 private:
  bool readSome(int timeoutMs) {
    pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_ : err_;
      if (fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
      char b[512];
      const ssize_t n = ::read(fd, b, sizeof b);
      if (n <= 0) {
        ::close(fd);
        fd = -1;
      } else {
        (i == 0 ? out : err).append(b, static_cast<size_t>(n));
      }
    }
    return true;
  }
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

}  // namespace vamo::test
