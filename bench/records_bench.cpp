// The records at a practice's size: 10,000 clients and 200,000 treatments. Times what the client
// window will do (read and sort every client, find one by three letters, read one client's
// history) and what recording a treatment costs on its thread. Usage:
//   vamo-records-bench FOLDER   (a folder of its own; records.sqlite is made there)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/u16.h"
#include "records/sqlite_store.h"

namespace {

// Also the divisor that spreads the treatments in fill(): 200,000 over 10,000 clients gives each
// of them 20.
constexpr int kClients = 10000;
constexpr int kTreatments = 200000;

// Returns the fastest of the runs, so that a cold cache or a busy moment in one of them doesn't
// count. Whatever f changes stays changed from run to run, so f must be fit to be repeated.
template <typename F>
double millisecondsOf(F&& f, int runs = 5) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Writes through its own SQLite connection and creates no tables: openRecords must have made the
// file before. False when the file can't be opened or the commit fails.
bool fill(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    return false;
  }
  // One transaction for all 1,210,000 rows (10,000 clients, 200,000 treatments, five items each).
  // Without it SQLite would commit each insert by itself.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* client = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO clients(name, reference, created) VALUES(?1, ?2, ?3)", -1,
                     &client, nullptr);
  static const char* kNames[] = {"Müller", "Schmidt", "Ek",     "Ivanova", "Petrov",
                                 "Novak",  "Garcia",  "Larsen", "Rossi",   "Dubois"};
  for (int i = 0; i < kClients; ++i) {
    // The ten names take turns, so every tenth client is a Müller: 1,000 names for the
    // three-letter search to aim at.
    const std::string name = std::string(kNames[i % 10]) + " " + std::to_string(i);
    const std::string ref = "R-" + std::to_string(i);
    sqlite3_bind_text(client, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(client, 2, ref.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(client, 3, "2026-01-01 08:00:00", -1, SQLITE_STATIC);
    sqlite3_step(client);
    // A stepped statement must be reset before its parameters can be bound again for the next row.
    sqlite3_reset(client);
  }
  sqlite3_finalize(client);
  sqlite3_stmt* t = nullptr;
  sqlite3_stmt* item = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO treatments(client, kind, started, outcome, start_item, "
                     "total_seconds) VALUES(?1, 1, ?2, 2, 1, 1800)",
                     -1, &t, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO treatment_items(treatment, position, kind, value, name, seconds) "
                     "VALUES(?1, ?2, 'P', ?3, 'Program', 360)",
                     -1, &item, nullptr);
  for (int i = 0; i < kTreatments; ++i) {
    char started[32];
    // Days stop at 28 so that the date exists in every month. For i = 13 the text is 2026-02-14
    // 11:13:00.
    std::snprintf(started, sizeof started, "2026-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28,
                  8 + i % 10, i % 60);
    // Counts on the clients having the numbers 1 to 10,000, as SQLite gives them in a new table.
    // Client 4242, whose history is timed, gets i = 4241, 14241 and so on.
    sqlite3_bind_int64(t, 1, 1 + i % kClients);
    sqlite3_bind_text(t, 2, started, -1, SQLITE_TRANSIENT);
    sqlite3_step(t);
    sqlite3_reset(t);
    // Read before the items go in, because each of their inserts changes the last row id.
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    for (int k = 0; k < 5; ++k) {
      sqlite3_bind_int64(item, 1, id);
      sqlite3_bind_int(item, 2, k);
      sqlite3_bind_int(item, 3, 1 + (i + k) % 500);
      sqlite3_step(item);
      sqlite3_reset(item);
    }
  }
  // Both statements end before sqlite3_close, which refuses to close a connection that still has
  // some.
  sqlite3_finalize(t);
  sqlite3_finalize(item);
  const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vamo-records-bench FOLDER\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::path(argv[1]) / vamo::kRecordsFileName;
  // Rows of an earlier run would add to the counts and shift the client numbers that fill() relies
  // on.
  std::filesystem::remove(file);
  {
    // This first opening makes the tables for fill() and ends with the block, before the timed
    // openings start.
    vamo::RecordsOpening opened = vamo::openRecords(file);
    if (!opened.store || !fill(file)) {
      std::fprintf(stderr, "vamo-records-bench: %s can't be made\n", file.c_str());
      return 1;
    }
  }
  vamo::RecordsOpening opened;
  const double open = millisecondsOf([&] { opened = vamo::openRecords(file); }, 3);
  vamo::SqliteRecordStore& store = *opened.store;
  std::vector<vamo::Client> clients;
  const double list = millisecondsOf([&] {
    // The list of the last run stays in clients, and the search below works on it.
    clients = *store.clients();
    vamo::sortClients(clients, vamo::ClientOrder::LastTreatment);
  });
  size_t found = 0;
  const double find = millisecondsOf([&] { found = vamo::findClients(clients, u"mül").size(); });
  size_t history = 0;
  const double show = millisecondsOf([&] { history = store.treatments(4242, "")->size(); });
  vamo::Treatment t;
  t.client = 4242;
  t.started = "2027-01-04 10:00:00";
  t.items = {{'P', 12, u"Program", 300}};
  const double record = millisecondsOf([&] {
    // Each run starts from id 0 again. The saves come after the history was read, so they don't
    // add to its count.
    t.id = 0;
    store.saveTreatment(t);
  });
  std::printf("open with its check      %8.2f ms\n", open);
  std::printf("every client, sorted     %8.2f ms  (%zu clients)\n", list, clients.size());
  std::printf("find \"mül\"               %8.2f ms  (%zu found)\n", find, found);
  std::printf("one client's history     %8.2f ms  (%zu treatments)\n", show, history);
  std::printf("record a treatment       %8.2f ms  (one transaction, full sync)\n", record);
  return 0;
}
