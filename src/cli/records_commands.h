#pragma once
// The records as the command line keeps them: the commands on clients and treatments, and the
// treatments that download and status record with --client ID.
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "conversations/run_events.h"
#include "records/sqlite_store.h"
#include "records/treatment_recorder.h"

namespace vamo {
struct LanguageTexts;
}

namespace vamo::cli {

void registerRecordsCommands(CLI::App& app, int& exitCode);

// The records of the real device, or of the simulated and socket ones (kept apart, as their
// journal is); a damaged file renamed aside is said on standard error. Null when they can't be
// opened (said there too).
std::unique_ptr<SqliteRecordStore> openConsoleRecords(const std::string& name, bool simulated);

// Each event to two observers in turn.
class BothObservers final : public RunObserver {
 public:
  BothObservers(RunObserver& first, RunObserver& second) : first_(first), second_(second) {}
  void runEvent(const RunEvent& event) override {
    first_.runEvent(event);
    second_.runEvent(event);
  }

 private:
  RunObserver& first_;
  RunObserver& second_;
};

// The treatments a device command records for the client of --client ID. What could not be
// written is tried again at the end, and said on standard error once if it still can't be; the
// command's outcome stays the device's.
class ConsoleRecords {
 public:
  // Null when the records can't be opened or hold no such client (said on standard error).
  static std::unique_ptr<ConsoleRecords> open(const std::string& name, int64_t client,
                                              bool simulated, const LanguageTexts& texts,
                                              int32_t programCount);
  ~ConsoleRecords();
  ConsoleRecords(const ConsoleRecords&) = delete;
  ConsoleRecords& operator=(const ConsoleRecords&) = delete;

  TreatmentRecorder& recorder() { return recorder_; }

 private:
  ConsoleRecords(std::string name, std::unique_ptr<SqliteRecordStore> store,
                 const LanguageTexts& texts, int32_t programCount);
  std::string name_;
  std::unique_ptr<SqliteRecordStore> store_;
  TreatmentRecorder recorder_;
};

}  // namespace vamo::cli
