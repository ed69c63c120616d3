// One cold load of the stress library as the program makes it at start-up, in a new process each
// time (fresh heap: every buffer is new memory, its pages faulted in), against the load before
// it read the file a piece at a time: the whole file in a growing buffer, the raw step table,
// then the distinct-step search. Prints the median time and the bytes allocated, and the ratios.
//
//   vamo-library-load-bench DATA_DIR [RUNS]   (DATA_DIR holds vamo.mcb, e.g. the stress data)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/file_bytes.h"
#include "format/program_library.h"

namespace {

std::atomic<size_t> allocated{0};

}  // namespace

void* operator new(size_t size) {
  allocated += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace vamo {
namespace {

// The load as it was: the file whole, the raw step table, then the search over it.
ProgramLibrary previousLoad(const std::filesystem::path& path) {
  constexpr size_t kMaxBytes = kLibraryHeaderSize + 65535u * kProgramRecordSize +
                               static_cast<size_t>(kMaxLibrarySteps) * kLibraryStepSize;
  const auto bytes = readFileBytes(path, kMaxBytes);
  ProgramLibrary lib;
  if (!bytes || bytes->size() < kLibraryHeaderSize) return lib;
  lib.programCount = (*bytes)[6] | ((*bytes)[7] << 8);
  const size_t recordBytes = static_cast<size_t>(lib.programCount) * kProgramRecordSize;
  std::vector<uint8_t> records(recordBytes, 0);
  const size_t start = kLibraryHeaderSize + recordBytes;
  std::copy_n(bytes->begin() + kLibraryHeaderSize,
              std::min(recordBytes, bytes->size() - kLibraryHeaderSize), records.begin());
  std::vector<LibraryStep> raw;
  raw.reserve(start < bytes->size() ? (bytes->size() - start) / kLibraryStepSize : 0);
  for (size_t at = start; at + kLibraryStepSize <= bytes->size() && raw.size() < kMaxLibrarySteps;
       at += kLibraryStepSize) {
    if ((*bytes)[at] == 0xFF && (*bytes)[at + 1] == 0xFF) break;
    raw.push_back(decodeLibraryStep(bytes->data() + at));
  }
  lib.totalSteps = static_cast<int>(raw.size());
  lib.programs.assign(static_cast<size_t>(lib.programCount) + 1, ProgramEntry{});
  for (int i = 0; i < lib.programCount; ++i) {
    lib.programs[static_cast<size_t>(i)].firstStep =
        readInt32Le(records.data() + static_cast<size_t>(i) * kProgramRecordSize) /
        kLibraryStepSize;
  }
  findDistinctSteps(raw, lib.uniqueSteps, lib.stepToUnique);
  return lib;
}

struct Sample {
  double ms = 0;
  size_t bytes = 0;
};

// In a child process: one load, its time and what it allocated.
bool runOnce(const std::filesystem::path& file, bool previous, Sample& out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    const size_t before = allocated;
    const auto start = std::chrono::steady_clock::now();
    const auto lib =
        previous ? std::optional<ProgramLibrary>(previousLoad(file)) : loadProgramLibrary(file);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Sample s{ms, allocated - before};
    const bool ok = lib && lib->totalSteps > 0;
    if (!ok || write(pipeFds[1], &s, sizeof s) != static_cast<ssize_t>(sizeof s)) _exit(1);
    _exit(0);
  }
  close(pipeFds[1]);
  const bool got =
      pid > 0 && read(pipeFds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
  close(pipeFds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace
}  // namespace vamo

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR [RUNS]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path file = std::filesystem::path(argv[1]) / vamo::kLibraryFileName;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  std::vector<double> now, before, ratios;
  size_t nowBytes = 0, beforeBytes = 0;
  for (int i = 0; i < runs; ++i) {
    vamo::Sample a, b;
    if (!vamo::runOnce(file, false, a) || !vamo::runOnce(file, true, b)) {
      std::fprintf(stderr, "library-load: %s doesn't load\n", file.string().c_str());
      return 1;
    }
    now.push_back(a.ms);
    before.push_back(b.ms);
    ratios.push_back(a.ms / b.ms);
    nowBytes = a.bytes;
    beforeBytes = b.bytes;
  }
  std::printf("one cold load of %s, median of %d paired runs, each in a new process:\n",
              file.string().c_str(), runs);
  std::printf("  now      %7.3f ms  %9zu bytes allocated\n", vamo::median(now), nowBytes);
  std::printf("  before   %7.3f ms  %9zu bytes allocated\n", vamo::median(before), beforeBytes);
  std::printf("  ratio    %7.2f (median of the paired ratios; target at most 0.50), bytes %.2f\n",
              vamo::median(ratios),
              static_cast<double>(nowBytes) / static_cast<double>(beforeBytes));
  return 0;
}
