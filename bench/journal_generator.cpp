// A run journal of a given size, for the journal benchmark and for measuring vamo-cli journal:
// lines of every event with lists of up to 20 items, a minute apart, with a damaged line now and
// then (a cut one, and once in a while a long one), as years of use and a crash or two leave it.
//
//   vamo-journal-generator FILE MEGABYTES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/journal.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vamo-journal-generator FILE MEGABYTES\n");
    return 2;
  }
  const double megabytes = std::atof(argv[2]);
  const auto target = static_cast<long long>(megabytes * 1024 * 1024);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || target <= 0) {
    std::fprintf(stderr, "vamo-journal-generator: can't write %s\n", argv[1]);
    return 1;
  }
  std::mt19937 random(36);
  using namespace std::chrono;
  sys_seconds moment = sys_days{year{2020} / January / 1};
  long long written = 0;
  long long lines = 0;
  while (written < target) {
    vamo::JournalEntry entry;
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{moment - day};
    char time[32];
    std::snprintf(time, sizeof time, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    moment += minutes{1};
    entry.time = time;
    entry.kind = static_cast<vamo::RunEventKind>(1 + random() % vamo::kLastRunEventKind);
    entry.value = static_cast<int32_t>(random() % 12);
    const int items = static_cast<int>(random() % 21);
    for (int i = 0; i < items; ++i) {
      const unsigned pick = random() % 10;
      vamo::JournalItem item{pick < 6 ? 'P' : pick < 9 ? 'T' : 'W', 0};
      item.value = item.kind == 'P'   ? static_cast<int32_t>(1 + random() % 550)
                   : item.kind == 'T' ? static_cast<int32_t>(1 + random() % 6059)
                                      : 0;
      entry.totalSeconds += item.kind == 'W' ? 0 : item.value;
      entry.items.push_back(item);
    }
    std::string line = vamo::journalLine(entry);
    if (lines % 5000 == 4999) {
      line.resize(line.size() / 2);  // cut
    } else if (lines % 200000 == 199999) {
      line.append(std::string(1 << 20, 'x'));  // long and damaged
    }
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) {
      std::fprintf(stderr, "vamo-journal-generator: can't write %s\n", argv[1]);
      return 1;
    }
    written += static_cast<long long>(line.size());
    ++lines;
  }
  if (std::fclose(out) != 0) {
    return 1;
  }
  std::printf("%s: %lld lines, %lld bytes\n", argv[1], lines, written);
  return 0;
}
