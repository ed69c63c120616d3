/*
 * Keeps clients and treatments in one SQLite file, from opening and repair to reading, writing and
 * erasing. openRecords prepares the file, lets setUp check it and bring its schema up to date, and
 * hands the connection to a SqliteRecordStore, which closes it when destroyed. Writes run as a
 * callback inside inTransaction, while treatments are read through readTreatments, which gathers
 * rows, items and events from one snapshot. The writing methods clear lastError_ before they
 * start, and inTransaction depends on that to tell whether a message has already been kept.
 */
#include "records/sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "base/utf8_path.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vamo {

namespace fs = std::filesystem;

namespace {

// The schema, one step per version: step n takes a database of version n to version n + 1.
// A released step is never changed; a new version adds a step.
constexpr const char* kSchemaSteps[kRecordsSchemaVersion] = {
    // 0 -> 1: the first records.
    "CREATE TABLE clients("
    "  id INTEGER PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  reference TEXT NOT NULL DEFAULT '',"
    "  born TEXT NOT NULL DEFAULT '',"
    "  notes TEXT NOT NULL DEFAULT '',"
    "  created TEXT NOT NULL);"
    "CREATE TABLE treatments("
    "  id INTEGER PRIMARY KEY,"
    "  client INTEGER REFERENCES clients(id) ON DELETE CASCADE,"
    "  kind INTEGER NOT NULL,"
    "  started TEXT NOT NULL,"
    "  ended TEXT NOT NULL DEFAULT '',"
    "  outcome INTEGER NOT NULL,"
    "  start_item INTEGER NOT NULL,"
    "  total_seconds INTEGER NOT NULL,"
    "  device_version TEXT NOT NULL DEFAULT '',"
    "  note TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX treatments_by_client ON treatments(client, started);"
    "CREATE INDEX treatments_by_start ON treatments(started);"
    "CREATE TABLE treatment_items("
    "  treatment INTEGER NOT NULL REFERENCES treatments(id) ON DELETE CASCADE,"
    "  position INTEGER NOT NULL,"
    "  kind TEXT NOT NULL,"
    "  value INTEGER NOT NULL,"
    "  name TEXT NOT NULL,"
    "  seconds INTEGER NOT NULL,"
    "  PRIMARY KEY(treatment, position));"
    "CREATE TABLE treatment_events("
    "  treatment INTEGER NOT NULL REFERENCES treatments(id) ON DELETE CASCADE,"
    "  position INTEGER NOT NULL,"
    "  time TEXT NOT NULL,"
    "  code INTEGER NOT NULL,"
    "  value INTEGER NOT NULL,"
    "  PRIMARY KEY(treatment, position));",
};

// One prepared statement; every outside value goes in through bind, never into the SQL text.
class Statement {
 public:
  // A failed prepare leaves s_ null. The binds then do nothing useful but return, and step()
  // answers SQLITE_ERROR, so callers can chain bind and run and look only at the result.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~Statement() { sqlite3_finalize(s_); }
  // Two copies would finalize the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return s_ != nullptr; }
  Statement& bind(int i, int64_t v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Statement& bind(int i, std::optional<int64_t> v) {
    v ? sqlite3_bind_int64(s_, i, *v) : sqlite3_bind_null(s_, i);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the view need not outlive this call.
  Statement& bind(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLite wants the length in bytes, not in code units: three char16_t are passed as 6.
  Statement& bind(int i, std::u16string_view v) {
    sqlite3_bind_text16(s_, i, v.data(), static_cast<int>(v.size() * sizeof(char16_t)),
                        SQLITE_TRANSIENT);
    return *this;
  }
  int step() { return s_ != nullptr ? sqlite3_step(s_) : SQLITE_ERROR; }
  // Resets and clears the bindings whatever the result, so one statement can serve a loop. Each
  // round has to bind every parameter again, as an unbound one counts as NULL.
  bool run() {
    const bool done = step() == SQLITE_DONE;
    reset();
    return done;
  }
  // False means either no row or a failure. Where the two must be told apart, the callers use
  // step() and compare with SQLITE_DONE.
  bool row() { return step() == SQLITE_ROW; }
  void reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  int64_t integer(int c) const { return sqlite3_column_int64(s_, c); }
  bool null(int c) const { return sqlite3_column_type(s_, c) == SQLITE_NULL; }
  // The text is fetched before its length, because the fetch may convert the value and
  // sqlite3_column_bytes then counts the converted form. NULL becomes an empty string.
  std::string text(int c) const {
    const auto* t = sqlite3_column_text(s_, c);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t),
                                      static_cast<size_t>(sqlite3_column_bytes(s_, c)))
                        : std::string();
  }
  std::u16string text16(int c) const {
    const auto* t = static_cast<const char16_t*>(sqlite3_column_text16(s_, c));
    return t != nullptr ? std::u16string(t, static_cast<size_t>(sqlite3_column_bytes16(s_, c)) /
                                                sizeof(char16_t))
                        : std::u16string();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT. Without the mask such codes would pass as ordinary failures.
bool isDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs from year down to second at fixed width, 17 characters, so names that carry it sort by
// time; damagedRecordsFiles depends on this.
std::string stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
  return text;
}

// Appends to the whole file name and keeps the extension, as SQLite does for its side files:
// records.db becomes records.db-wal.
fs::path withSuffix(const fs::path& file, const std::string& suffix) {
  fs::path out = file;
  out += suffix;
  return out;
}

// The damaged file (and its log, if any) under a new name with the date and time; never over
// another file.
std::optional<fs::path> moveAside(const fs::path& file) {
  const std::string base = ".damaged-" + stamp();
  // The first try uses the plain stamp, later ones add -1, -2 and so on for files moved within the
  // same second. A name whose existence can't be determined is passed over like a taken one, and
  // after 100 tries the file stays where it is.
  for (int n = 0; n < 100; ++n) {
    const std::string suffix = n == 0 ? base : base + "-" + std::to_string(n);
    const fs::path target = withSuffix(file, suffix);
    std::error_code ec;
    if (fs::exists(target, ec) || ec) {
      continue;
    }
    fs::rename(file, target, ec);
    if (ec) {
      return std::nullopt;
    }
    // SQLite finds the log by the database's name, so the log must follow under the matching new
    // name; left behind, it would lie beside the new database. A failure here is not reported,
    // since the main file has already moved.
    for (const char* part : {"-wal", "-shm"}) {
      const fs::path from = withSuffix(file, part);
      if (fs::exists(from, ec)) {
        fs::rename(from, withSuffix(target, part), ec);
      }
    }
    return target;
  }
  return std::nullopt;
}

// Makes the file before SQLite does, so that it starts with mode 0600; SQLite gives the log files
// the database's mode. An existing file keeps its mode and content, as there is no O_TRUNC. An
// error in making the folder is not looked at here, because opening the file then fails anyway.
bool createOwnerOnly(const fs::path& file, std::string& error) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
#ifndef _WIN32
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "the file can't be made or opened";
    return false;
  }
  ::close(fd);
#endif
  return true;
}

// Damaged makes openRecords rename the file aside and start again; Failed makes it give up and
// leave the file in place. A passing trouble such as a lock must therefore never be reported as
// Damaged.
enum class Setup { Ok, Damaged, Failed };

// SQLite keeps the message of the most recent call on the connection only, so take it before a
// ROLLBACK. The handle is null when sqlite3_open_v2 could not allocate one.
std::string messageOf(sqlite3* db) {
  return db != nullptr ? sqlite3_errmsg(db) : "out of memory";
}

bool execOn(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The connection's settings, the file's check and the schema brought to this version.
Setup setUp(sqlite3* db, std::string& error) {
  // Set before the first read, so that even the version check waits for another program's lock
  // instead of failing at once.
  sqlite3_busy_timeout(db, kRecordsBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  const auto failed = [&](int rc) {
    error = messageOf(db);
    return isDamage(rc) ? Setup::Damaged : Setup::Failed;
  };
  // A file of a newer schema is left exactly as it is: read its version before anything
  // (even the log's mode) is written.
  {
    Statement v(db, "PRAGMA user_version");
    // A file that was just created answers 0 here. One that is not a database fails at this step
    // with SQLITE_NOTADB, which failed() turns into Damaged.
    const int rc = v.step();
    if (rc != SQLITE_ROW) {
      return failed(rc);
    }
    const int64_t version = v.integer(0);
    if (version > kRecordsSchemaVersion || version < 0) {
      error = "the file was made by a newer vamo (schema " + std::to_string(version) + ")";
      return Setup::Failed;
    }
  }
  {
    Statement mode(db, "PRAGMA journal_mode=WAL");
    if (!mode.ok()) {
      return failed(sqlite3_errcode(db));
    }
    const int rc = mode.step();
    if (rc != SQLITE_ROW) {
      return failed(rc);
    }
    if (mode.text(0) != "wal") {
      error = "the write-ahead log can't be used";
      return Setup::Failed;
    }
  }
  // foreign_keys and synchronous belong to the connection, not the file, so every opening sets
  // them. This has to come before BEGIN, since foreign_keys has no effect inside a transaction,
  // and eraseClient needs it for its cascade.
  for (const char* sql :
       {"PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON", "PRAGMA secure_delete=ON"}) {
    if (!execOn(db, sql)) {
      return failed(sqlite3_errcode(db));
    }
  }
  {
    // A sound file gives the single row "ok"; otherwise the first row describes a problem, and
    // that text goes into the error.
    Statement check(db, "PRAGMA quick_check");
    const int rc = check.step();
    if (rc != SQLITE_ROW) {
      return failed(rc);
    }
    if (check.text(0) != "ok") {
      error = "the file fails its check: " + check.text(0);
      return Setup::Damaged;
    }
  }
  // IMMEDIATE takes the write lock now, so two programs that open a new file together can't both
  // create the tables.
  if (!execOn(db, "BEGIN IMMEDIATE")) {
    return failed(sqlite3_errcode(db));
  }
  int version = 0;
  {
    // Read again under the lock, because another program may have upgraded the file since the
    // first look. If two open a new file, the second waits, finds version 1 here and runs no step.
    Statement v(db, "PRAGMA user_version");
    if (!v.row()) {
      execOn(db, "ROLLBACK");
      return failed(sqlite3_errcode(db));
    }
    version = static_cast<int>(v.integer(0));
  }
  if (version > kRecordsSchemaVersion || version < 0) {
    execOn(db, "ROLLBACK");
    error = "the file was made by a newer vamo (schema " + std::to_string(version) + ")";
    return Setup::Failed;
  }
  // A file of version 0 runs step 0 and ends at 1; one already at kRecordsSchemaVersion skips the
  // loop. All steps share the transaction, so a failure in any of them leaves the file at its old
  // version.
  for (int v = version; v < kRecordsSchemaVersion; ++v) {
    if (!execOn(db, kSchemaSteps[v])) {
      error = messageOf(db);
      execOn(db, "ROLLBACK");
      return Setup::Failed;
    }
  }
  // The version is ours, not an outside value.
  const std::string setVersion = "PRAGMA user_version=" + std::to_string(kRecordsSchemaVersion);
  // user_version is part of the transaction, so tables and version reach the file together. A
  // failed COMMIT can leave the transaction open, hence the ROLLBACK after the message is taken.
  if (!execOn(db, setVersion.c_str()) || !execOn(db, "COMMIT")) {
    error = messageOf(db);
    execOn(db, "ROLLBACK");
    return Setup::Failed;
  }
  return Setup::Ok;
}

// treatmentOf reads these columns by position, so a change of order here must be made there too.
// The trailing space lets readTreatments append its WHERE clause directly.
constexpr const char* kTreatmentColumns =
    "SELECT id, client, kind, started, ended, outcome, start_item, total_seconds, "
    "device_version, note FROM treatments ";

// Fills everything but items and events, which readTreatments adds. Numbers outside the known
// range fall back to a plain treatment or EndNotSeen, so no enum gets a value that it doesn't
// define. A NULL client leaves the field unset.
Treatment treatmentOf(const Statement& s) {
  Treatment t;
  t.id = s.integer(0);
  if (!s.null(1)) {
    t.client = s.integer(1);
  }
  t.kind = s.integer(2) == 2 ? TreatmentKind::SelfTest : TreatmentKind::Treatment;
  t.started = s.text(3);
  t.ended = s.text(4);
  const int64_t outcome = s.integer(5);
  t.outcome = outcome >= 1 && outcome <= 4 ? static_cast<TreatmentOutcome>(outcome)
                                           : TreatmentOutcome::EndNotSeen;
  t.startItem = static_cast<int32_t>(s.integer(6));
  t.totalSeconds = s.integer(7);
  t.deviceVersion = s.text(8);
  t.note = s.text16(9);
  return t;
}

}  // namespace

// Makes at most two attempts. If the first finds damage, the file is renamed and the second starts
// an empty one at the same path; damage on the second attempt ends the opening. damagedMovedTo
// stays set even if that second attempt fails, so the caller can still say where the old file
// went.
RecordsOpening openRecords(const fs::path& file) {
  RecordsOpening out;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!createOwnerOnly(file, out.error)) {
      return out;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        utf8FromPath(file).c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    Setup setup = Setup::Failed;
    if (rc == SQLITE_OK) {
      setup = setUp(db, out.error);
    } else {
      out.error = messageOf(db);
      setup = isDamage(rc) ? Setup::Damaged : Setup::Failed;
    }
    if (setup == Setup::Ok) {
      // After a repaired start this still holds the first attempt's message; damagedMovedTo is
      // what tells of the damage then.
      out.error.clear();
      // The constructor is private and open only to this friend, so std::make_unique could not
      // call it.
      out.store.reset(new SqliteRecordStore(db, file));
      return out;
    }
    // SQLite may return a handle even when opening fails, and it must be closed either way.
    // Closing before moveAside also lets go of the file and its log. setUp's statements end with
    // their blocks, as sqlite3_close refuses while one is left.
    sqlite3_close(db);
    if (setup == Setup::Failed || attempt > 0) {
      return out;
    }
    out.damagedMovedTo = moveAside(file);
    if (!out.damagedMovedTo) {
      out.error = "a damaged file can't be renamed aside: " + out.error;
      return out;
    }
  }
  return out;
}

std::vector<fs::path> damagedRecordsFiles(const fs::path& file) {
  std::vector<fs::path> out;
  const std::string prefix = file.filename().string() + ".damaged-";
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Log files moved along with a database match the prefix too, but are not listed as files of
    // their own.
    if (name.rfind(prefix, 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm")) {
      out.push_back(it->path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

SqliteRecordStore::~SqliteRecordStore() {
  sqlite3_close(db_);
}

void SqliteRecordStore::setBusyTimeout(int milliseconds) {
  sqlite3_busy_timeout(db_, milliseconds);
}

bool SqliteRecordStore::exec(const char* sql) {
  if (execOn(db_, sql)) {
    return true;
  }
  lastError_ = messageOf(db_);
  return false;
}

// Taking the write lock at BEGIN puts any wait for another program at the start, not in the middle
// of the change. Statements made inside the callback are finalized when it returns, before COMMIT
// or ROLLBACK.
bool SqliteRecordStore::inTransaction(const std::function<bool()>& change) {
  if (!exec("BEGIN IMMEDIATE")) {
    return false;
  }
  if (!change()) {
    // The message is taken before ROLLBACK replaces it, and one already set is kept.
    if (lastError_.empty()) {
      lastError_ = messageOf(db_);
    }
    execOn(db_, "ROLLBACK");
    return false;
  }
  // The write lock is still held here, so other writers wait for as long as the hook runs.
  if (beforeCommit_) {
    beforeCommit_();
  }
  // A COMMIT that fails can leave the transaction open, and the next BEGIN would then fail; the
  // ROLLBACK ends it.
  if (!exec("COMMIT")) {
    execOn(db_, "ROLLBACK");
    return false;
  }
  return true;
}

std::optional<int64_t> SqliteRecordStore::addClient(const ClientFields& f) {
  lastError_.clear();
  int64_t id = 0;
  const bool done = inTransaction([&] {
    Statement s(db_,
                "INSERT INTO clients(name, reference, born, notes, created) "
                "VALUES(?1, ?2, ?3, ?4, ?5)");
    if (!s.bind(1, f.name)
             .bind(2, f.reference)
             .bind(3, f.born)
             .bind(4, f.notes)
             .bind(5, recordTimeNow())
             .run()) {
      return false;
    }
    // The row id is kept per connection, so an insert by another program can't be returned here.
    id = sqlite3_last_insert_rowid(db_);
    return true;
  });
  return done ? std::optional<int64_t>(id) : std::nullopt;
}

bool SqliteRecordStore::editClient(int64_t id, const ClientFields& f) {
  lastError_.clear();
  bool found = false;
  const bool done = inTransaction([&] {
    Statement s(db_,
                "UPDATE clients SET name = ?1, reference = ?2, born = ?3, notes = ?4 "
                "WHERE id = ?5");
    if (!s.bind(1, f.name)
             .bind(2, f.reference)
             .bind(3, f.born)
             .bind(4, f.notes)
             .bind(5, id)
             .run()) {
      return false;
    }
    // Counts rows matched, even if the new values equal the old ones, so 0 means that no client
    // has this id.
    found = sqlite3_changes(db_) > 0;
    return true;
  });
  return done && found;
}

// An unknown id and a failed read both give nullopt, and lastError_ is not updated. For a client
// without treatments MAX(started) is NULL, which text() returns as an empty string.
std::optional<Client> SqliteRecordStore::client(int64_t id) {
  Statement s(db_,
              "SELECT c.id, c.name, c.reference, c.born, c.notes, c.created, "
              "(SELECT MAX(started) FROM treatments t WHERE t.client = c.id) "
              "FROM clients c WHERE c.id = ?1");
  s.bind(1, id);
  if (!s.row()) {
    return std::nullopt;
  }
  return Client{
      s.integer(0), {s.text16(1), s.text16(2), s.text(3), s.text16(4)}, s.text(5), s.text(6)};
}

// An empty vector means that there are no clients; nullopt means that the read failed, also when
// it broke off after some rows.
std::optional<std::vector<Client>> SqliteRecordStore::clients() {
  Statement s(db_,
              "SELECT c.id, c.name, c.reference, c.born, c.notes, c.created, "
              "(SELECT MAX(started) FROM treatments t WHERE t.client = c.id) "
              "FROM clients c ORDER BY c.id");
  if (!s.ok()) {
    lastError_ = messageOf(db_);
    return std::nullopt;
  }
  std::vector<Client> out;
  int rc = 0;
  while ((rc = s.step()) == SQLITE_ROW) {
    out.push_back(Client{
        s.integer(0), {s.text16(1), s.text16(2), s.text(3), s.text16(4)}, s.text(5), s.text(6)});
  }
  if (rc != SQLITE_DONE) {
    lastError_ = messageOf(db_);
    return std::nullopt;
  }
  return out;
}

// An id of 0 inserts a new row and puts its id into t; any other id updates that row. The update
// writes only the end, outcome and device version, so a note set meanwhile through
// setTreatmentNote survives. Items and events are replaced as a whole.
bool SqliteRecordStore::saveTreatment(Treatment& t) {
  lastError_.clear();
  const int64_t idBefore = t.id;
  const bool done = inTransaction([&] {
    if (t.id == 0) {
      Statement s(
          db_,
          "INSERT INTO treatments(client, kind, started, ended, outcome, start_item, "
          "total_seconds, device_version, note) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
      if (!s.bind(1, t.client)
               .bind(2, static_cast<int64_t>(t.kind))
               .bind(3, t.started)
               .bind(4, t.ended)
               .bind(5, static_cast<int64_t>(t.outcome))
               .bind(6, static_cast<int64_t>(t.startItem))
               .bind(7, t.totalSeconds)
               .bind(8, t.deviceVersion)
               .bind(9, t.note)
               .run()) {
        return false;
      }
      t.id = sqlite3_last_insert_rowid(db_);
    } else {
      Statement s(
          db_, "UPDATE treatments SET ended = ?1, outcome = ?2, device_version = ?3 WHERE id = ?4");
      if (!s.bind(1, t.ended)
               .bind(2, static_cast<int64_t>(t.outcome))
               .bind(3, t.deviceVersion)
               .bind(4, t.id)
               .run()) {
        return false;
      }
      // Reporting success keeps the recorder from queueing the treatment for another try. Going on
      // would insert items for a missing treatment, which the foreign key refuses.
      if (sqlite3_changes(db_) == 0) {
        return true;  // erased meanwhile with its client: nothing of it is to be kept
      }
      // The old rows must go first, because the new ones count positions from 0 again and would
      // collide on the primary key.
      Statement items(db_, "DELETE FROM treatment_items WHERE treatment = ?1");
      Statement events(db_, "DELETE FROM treatment_events WHERE treatment = ?1");
      if (!items.bind(1, t.id).run() || !events.bind(1, t.id).run()) {
        return false;
      }
    }
    Statement item(db_,
                   "INSERT INTO treatment_items(treatment, position, kind, value, name, seconds) "
                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    for (size_t i = 0; i < t.items.size(); ++i) {
      const TreatmentItem& it = t.items[i];
      if (!item.bind(1, t.id)
               .bind(2, static_cast<int64_t>(i))
               .bind(3, std::string_view(&it.kind, 1))
               .bind(4, static_cast<int64_t>(it.value))
               .bind(5, it.name)
               .bind(6, it.seconds)
               .run()) {
        return false;
      }
    }
    Statement event(db_,
                    "INSERT INTO treatment_events(treatment, position, time, code, value) "
                    "VALUES(?1, ?2, ?3, ?4, ?5)");
    for (size_t i = 0; i < t.events.size(); ++i) {
      const TreatmentEvent& e = t.events[i];
      if (!event.bind(1, t.id)
               .bind(2, static_cast<int64_t>(i))
               .bind(3, e.time)
               .bind(4, static_cast<int64_t>(e.kind))
               .bind(5, static_cast<int64_t>(e.value))
               .run()) {
        return false;
      }
    }
    return true;
  });
  // After a rollback the inserted row doesn't exist. Restoring 0 makes the next try insert again,
  // where the lost id would lead to an update that matches nothing and passes for success.
  if (!done) {
    t.id = idBefore;
  }
  return done;
}

bool SqliteRecordStore::setTreatmentNote(int64_t id, std::u16string_view note) {
  lastError_.clear();
  bool found = false;
  const bool done = inTransaction([&] {
    Statement s(db_, "UPDATE treatments SET note = ?1 WHERE id = ?2");
    if (!s.bind(1, note).bind(2, id).run()) {
      return false;
    }
    found = sqlite3_changes(db_) > 0;
    return true;
  });
  return done && found;
}

// Runs the three queries in one read transaction, so that a write by another program can't fall
// between a treatment and its items. The binder takes void* because Statement is known only inside
// this source file; it must cast back to Statement*.
std::optional<std::vector<Treatment>> SqliteRecordStore::readTreatments(
    const char* where, const std::function<void(void*)>& bind) {
  if (!exec("BEGIN")) {
    return std::nullopt;
  }
  std::vector<Treatment> out;
  bool ok = true;
  {
    Statement s(db_, (std::string(kTreatmentColumns) + where).c_str());
    bind(&s);
    int rc = 0;
    while ((rc = s.step()) == SQLITE_ROW) {
      out.push_back(treatmentOf(s));
    }
    ok = rc == SQLITE_DONE;
    Statement items(db_,
                    "SELECT kind, value, name, seconds FROM treatment_items WHERE treatment = ?1 "
                    "ORDER BY position");
    Statement events(db_,
                     "SELECT time, code, value FROM treatment_events WHERE treatment = ?1 "
                     "ORDER BY position");
    for (Treatment& t : out) {
      if (!ok) {
        break;
      }
      items.bind(1, t.id);
      while ((rc = items.step()) == SQLITE_ROW) {
        const std::string kind = items.text(0);
        // An empty kind has no first character to read, so it becomes '?', which recordsJson
        // writes as a wait.
        t.items.push_back({kind.empty() ? '?' : kind[0], static_cast<int32_t>(items.integer(1)),
                           items.text16(2), items.integer(3)});
      }
      ok = rc == SQLITE_DONE;
      // A statement has to be reset before it accepts new bindings for the next treatment.
      items.reset();
      events.bind(1, t.id);
      while (ok && (rc = events.step()) == SQLITE_ROW) {
        const int64_t code = events.integer(1);
        // Codes outside 1 to kLastRunEventKind are read as ContactLost, so the cast gets only
        // values in range.
        t.events.push_back({events.text(0),
                            code >= 1 && code <= kLastRunEventKind ? static_cast<RunEventKind>(code)
                                                                   : RunEventKind::ContactLost,
                            static_cast<int32_t>(events.integer(2))});
      }
      ok = ok && rc == SQLITE_DONE;
      events.reset();
    }
  }
  if (!ok) {
    lastError_ = messageOf(db_);
  }
  // Nothing was written; this only ends the snapshot, and it must run after a failure too, or the
  // next BEGIN would fail.
  execOn(db_, "COMMIT");
  return ok ? std::optional(std::move(out)) : std::nullopt;
}

// since is compared as text and is inclusive, which works because the stored times sort in time
// order. The id settles the order of treatments with equal starts.
std::optional<std::vector<Treatment>> SqliteRecordStore::treatments(std::optional<int64_t> client,
                                                                    std::string_view since) {
  // Two forms, so that each finds its index (an OR of both would read every treatment).
  if (client) {
    return readTreatments("WHERE client = ?1 AND started >= ?2 ORDER BY started, id", [&](void* s) {
      static_cast<Statement*>(s)->bind(1, *client).bind(2, since);
    });
  }
  return readTreatments("WHERE started >= ?1 ORDER BY started, id",
                        [&](void* s) { static_cast<Statement*>(s)->bind(1, since); });
}

// Newest means the highest id, the row added last, whatever its start time says. An empty table
// and a failed read both give nullopt.
std::optional<Treatment> SqliteRecordStore::newestTreatment() {
  std::optional<std::vector<Treatment>> newest =
      readTreatments("WHERE id = (SELECT MAX(id) FROM treatments)", [](void*) {});
  if (!newest || newest->empty()) {
    return std::nullopt;
  }
  return std::move(newest->front());
}

std::optional<int64_t> SqliteRecordStore::eraseClient(int64_t id) {
  lastError_.clear();
  int64_t count = 0;
  bool found = false;
  const bool done = inTransaction([&] {
    // Counted in the transaction that deletes, so the number matches what goes. A client without
    // treatments gives 0, while an unknown client gives nullopt.
    Statement n(db_, "SELECT COUNT(*) FROM treatments WHERE client = ?1");
    if (!n.bind(1, id).row()) {
      return false;
    }
    count = n.integer(0);
    // The treatments, their items and events go with the client (ON DELETE CASCADE); secure
    // delete writes zeros over what they held.
    Statement s(db_, "DELETE FROM clients WHERE id = ?1");
    if (!s.bind(1, id).run()) {
      return false;
    }
    found = sqlite3_changes(db_) > 0;
    return true;
  });
  if (!done || !found) {
    return std::nullopt;
  }
  // The log still holds the pages as they were before: copy the zeroed pages into the file and
  // empty the log, so that nothing of the client can be read back from either.
  int logFrames = -1;
  int copied = -1;
  const int rc =
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
  // The erase is already committed, so the count is returned even now. lastError_ was cleared at
  // the start, so a message after a successful erase means that the log still has to be emptied.
  if (rc != SQLITE_OK) {
    lastError_ = "erased, but the log could not be emptied yet (" + messageOf(db_) +
                 "): another program holds the records open";
  }
  return count;
}

}  // namespace vamo
