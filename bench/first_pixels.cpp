// Time to the first pixels on screen and the memory then, for a program against two anchors.
// Each run starts the program on the X display in DISPLAY, waits for the first damage the X
// server reports on the screen (X DAMAGE: pixels drawn, not a paint event handled), reads the
// program's resident memory at once, and ends it. The programs run in paired rounds, so that a
// slower moment of the machine falls on all of them alike.
//
//   vamo-first-pixels DATA_DIR RUNS PROGRAM ANCHOR1 ANCHOR2
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Sample {
  double ms = 0;
  double mib = 0;
};

long residentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

class DamageWatch {
 public:
  DamageWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    int error = 0;
    if (!XDamageQueryExtension(display_, &event_, &error)) {
      XCloseDisplay(display_);
      display_ = nullptr;
      return;
    }
    damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportNonEmpty);
  }
  ~DamageWatch() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Forgets the damage so far: what the previous program left (its window going) is not counted.
  void settle() {
    XSync(display_, False);
    usleep(150000);
    drain();
    XDamageSubtract(display_, damage_, None, None);
    XSync(display_, False);
    drain();
  }

  // Waits until something is drawn on the screen; false after the time limit.
  bool waitForDamage(int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == event_ + XDamageNotify) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long>(left, 100)));
    }
  }

 private:
  void drain() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

  Display* display_;
  int event_ = 0;
  Damage damage_ = 0;
};

std::optional<Sample> runOnce(DamageWatch& screen, const char* program, const char* dir) {
  screen.settle();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir) != 0) _exit(127);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return std::nullopt;
  std::optional<Sample> sample;
  if (screen.waitForDamage(20000)) {
    Sample s;
    s.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Held still while its memory is read: the figure and the map below are of one moment, not
    // of whatever the program goes on to load (vamo's sound module) while they are read.
    kill(pid, SIGSTOP);
    waitpid(pid, nullptr, WUNTRACED);
    s.mib = static_cast<double>(residentKib(pid)) / 1024.0;
    // VAMO_BENCH_SMAPS=DIR keeps each program's memory map as it was then, in DIR/PID.smaps: where
    // the resident memory is (which libraries, the heap, the program's own pages).
    if (const char* keep = std::getenv("VAMO_BENCH_SMAPS")) {
      std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
      std::ofstream out(std::string(keep) + "/" + std::to_string(pid) + ".smaps");
      out << in.rdbuf();
    }
    if (s.mib > 0) sample = s;
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s DATA_DIR RUNS PROGRAM ANCHOR1 ANCHOR2\n", argv[0]);
    return 2;
  }
  const char* dir = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  std::vector<const char*> programs;
  for (int i = 3; i < 6; ++i) {
    char* full = realpath(argv[i], nullptr);  // the programs start in the data folder
    if (full == nullptr) {
      std::fprintf(stderr, "first-pixels: no such program: %s\n", argv[i]);
      return 2;
    }
    programs.push_back(full);
  }
  DamageWatch screen;
  if (!screen.ok()) {
    std::fprintf(stderr, "first-pixels: no X display with the DAMAGE extension in DISPLAY\n");
    return 2;
  }
  for (const char* program : programs) runOnce(screen, program, dir);  // warm the file cache

  std::vector<Sample> samples[3];
  std::printf("%4s %10s %10s %10s %8s %8s %10s %10s %10s %8s %8s\n", "run", "vamo ms", "label ms",
              "bare ms", "/label", "/bare", "vamo MiB", "label MiB", "bare MiB", "/label", "/bare");
  for (int run = 0; run < runs; ++run) {
    Sample round[3];
    for (int k = 0; k < 3; ++k) {
      // Each round starts with a different program, so none always comes first.
      const int which = (run + k) % 3;
      const auto sample = runOnce(screen, programs[static_cast<size_t>(which)], dir);
      if (!sample) {
        std::fprintf(stderr, "first-pixels: %s drew nothing within 20 s\n",
                     programs[static_cast<size_t>(which)]);
        return 1;
      }
      round[which] = *sample;
      samples[which].push_back(*sample);
    }
    std::printf("%4d %10.1f %10.1f %10.1f %8.2f %8.2f %10.1f %10.1f %10.1f %8.2f %8.2f\n", run + 1,
                round[0].ms, round[1].ms, round[2].ms, round[0].ms / round[1].ms,
                round[0].ms / round[2].ms, round[0].mib, round[1].mib, round[2].mib,
                round[0].mib / round[1].mib, round[0].mib / round[2].mib);
  }
  std::vector<double> ms[3], mib[3], timeRatio, memoryRatio;
  for (int k = 0; k < 3; ++k) {
    for (const Sample& s : samples[k]) {
      ms[k].push_back(s.ms);
      mib[k].push_back(s.mib);
    }
  }
  for (int run = 0; run < runs; ++run) {
    timeRatio.push_back(samples[0][static_cast<size_t>(run)].ms /
                        samples[1][static_cast<size_t>(run)].ms);
    memoryRatio.push_back(samples[0][static_cast<size_t>(run)].mib /
                          samples[1][static_cast<size_t>(run)].mib);
  }
  std::printf(
      "median: vamo %.1f ms %.1f MiB, one-label window %.1f ms %.1f MiB, bare window %.1f "
      "ms %.1f MiB\n",
      median(ms[0]), median(mib[0]), median(ms[1]), median(mib[1]), median(ms[2]), median(mib[2]));
  std::printf(
      "median of the paired ratios to the one-label window: first pixels %.2f (target at "
      "most 1.20), memory %.2f (target at most 1.15)\n",
      median(timeRatio), median(memoryRatio));
  std::printf("ratios of the medians to the bare window: first pixels %.2f, memory %.2f\n",
              median(ms[0]) / median(ms[2]), median(mib[0]) / median(mib[2]));
  return 0;
}
