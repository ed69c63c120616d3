// Starts each program several times in the given working directory and reports the median
// whole-process time and the peak resident memory of each, and the first's ratios to the second.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
  double seconds = 0;
  long peakKib = 0;
  int status = 0;
};

Run runOnce(const char* program, const char* dir) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir) != 0) _exit(127);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The programs' own notices (a missing runtime folder and the like) would only clutter.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 2);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  Run run;
  rusage usage{};
  if (pid < 0 || wait4(pid, &run.status, 0, &usage) != pid) {
    run.status = -1;
    return run;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKib = usage.ru_maxrss;
  return run;
}

struct Summary {
  double medianSeconds = 0;
  long peakKib = 0;
};

bool measure(const char* program, const char* dir, int runs, Summary& out) {
  std::vector<double> times;
  std::vector<long> peaks;
  for (int i = 0; i < runs; ++i) {
    const Run run = runOnce(program, dir);
    if (run.status != 0) {
      std::fprintf(stderr, "startup: %s ended with status %d\n", program, run.status);
      return false;
    }
    times.push_back(run.seconds);
    peaks.push_back(run.peakKib);
  }
  std::sort(times.begin(), times.end());
  std::sort(peaks.begin(), peaks.end());
  out.medianSeconds = times[times.size() / 2];
  out.peakKib = peaks[peaks.size() / 2];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PROGRAM BARE_WINDOW DATA_DIR [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 15;
  // The programs start in the data folder: their paths must not depend on ours.
  char* program1 = realpath(argv[1], nullptr);
  char* program2 = realpath(argv[2], nullptr);
  if (program1 == nullptr || program2 == nullptr) {
    std::fprintf(stderr, "startup: no such program\n");
    return 2;
  }
  argv[1] = program1;
  argv[2] = program2;
  Summary program, bare;
  runOnce(argv[1], argv[3]);  // warm the file cache
  runOnce(argv[2], argv[3]);
  if (!measure(argv[1], argv[3], runs, program) || !measure(argv[2], argv[3], runs, bare)) return 1;
  std::printf("%-12s %10s %14s\n", "", "time (ms)", "peak RSS (MiB)");
  std::printf("%-12s %10.1f %14.1f\n", "vamo", program.medianSeconds * 1000,
              program.peakKib / 1024.0);
  std::printf("%-12s %10.1f %14.1f\n", "bare window", bare.medianSeconds * 1000,
              bare.peakKib / 1024.0);
  std::printf("%-12s %10.2f %14.2f   (target: at most 1.50 each)\n", "ratio",
              program.medianSeconds / bare.medianSeconds,
              static_cast<double>(program.peakKib) / static_cast<double>(bare.peakKib));
  std::printf("median of %d runs each, offscreen platform\n", runs);
  return 0;
}
