#pragma once
// The records in an SQLite file on this machine: write-ahead log with full sync, foreign keys on,
// a busy time-out so that vamo and vamo-cli can write at once, every change in one transaction,
// and the schema's version in PRAGMA user_version.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/records.h"

struct sqlite3;

namespace vamo {

inline constexpr int kRecordsSchemaVersion = 1;
inline constexpr int kRecordsBusyTimeoutMs = 5000;

class SqliteRecordStore;

struct RecordsOpening {
  std::unique_ptr<SqliteRecordStore> store;  // null: it can't be opened (see error)
  std::string error;                         // why, in a few words, for a message's details
  // A damaged file found at the path was renamed aside to this, and a new one started.
  std::optional<std::filesystem::path> damagedMovedTo;
};

// Opens the file, creating it (and its folder) readable by its owner only. A file that is no
// database or fails its check is never written over: it is renamed aside with the date and time
// and a new one started. A file of a newer schema, or one that is locked past the time-out, is
// left as it is and not opened.
RecordsOpening openRecords(const std::filesystem::path& file);

// The damaged files that openRecords renamed aside from this one, oldest first: an erase can't
// reach into them, so its confirmation names them.
std::vector<std::filesystem::path> damagedRecordsFiles(const std::filesystem::path& file);

class SqliteRecordStore final : public RecordStore {
 public:
  ~SqliteRecordStore() override;
  SqliteRecordStore(const SqliteRecordStore&) = delete;
  SqliteRecordStore& operator=(const SqliteRecordStore&) = delete;

  std::optional<int64_t> addClient(const ClientFields& fields) override;
  bool editClient(int64_t id, const ClientFields& fields) override;
  std::optional<Client> client(int64_t id) override;
  std::optional<std::vector<Client>> clients() override;
  bool saveTreatment(Treatment& treatment) override;
  bool setTreatmentNote(int64_t id, std::u16string_view note) override;
  std::optional<std::vector<Treatment>> treatments(std::optional<int64_t> client,
                                                   std::string_view since) override;
  std::optional<Treatment> newestTreatment() override;
  std::optional<int64_t> eraseClient(int64_t id) override;

  const std::filesystem::path& file() const { return file_; }
  // The message of the last failure, for a message's details.
  const std::string& lastError() const { return lastError_; }
  // How long a call waits for another program's write to end before it fails (the tests make it
  // short).
  void setBusyTimeout(int milliseconds);
  // Called inside each write's transaction just before it commits (the tests stop a writer
  // there).
  void setBeforeCommit(std::function<void()> hook) { beforeCommit_ = std::move(hook); }

 private:
  friend RecordsOpening openRecords(const std::filesystem::path& file);

  // The damaged files that openRecords renamed aside from this one, oldest first: an erase can't
  // reach into them, so its confirmation names them.
  std::vector<std::filesystem::path> damagedRecordsFiles(const std::filesystem::path& file);
  SqliteRecordStore(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)) {}

  // Runs change inside BEGIN IMMEDIATE ... COMMIT; rolls back when it returns false or a
  // statement fails.
  bool inTransaction(const std::function<bool()>& change);
  bool exec(const char* sql);
  std::optional<std::vector<Treatment>> readTreatments(const char* where,
                                                       const std::function<void(void*)>& bind);

  sqlite3* db_;
  std::filesystem::path file_;
  std::string lastError_;
  std::function<void()> beforeCommit_;
};

}  // namespace vamo
