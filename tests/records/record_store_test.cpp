// The records' storage against a real database file: clients, finding and sorting them, the
// file's own rules (its rights, a damaged file, a newer one, the first schema's files), export and
// erase.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/file_bytes.h"
#include "base/u16.h"
#include "records/records_file.h"
#include "records/sqlite_store.h"
#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// Runs the records store against a real database in a temporary folder and checks both what it
// answers and what it leaves on disk: rights, raw bytes and renamed files. Tests on the fixture
// begin with an empty file already opened. The tests on opening first write a file of their own,
// damaged, newer or of the first schema, and then look at what the opening gives back: a store, an
// error, or the path a damaged file was moved to. Raw bytes are read back to compare files and to
// search them for erased text.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The new treatment has id 0 until saveTreatment sets it, and no client at all when client is
// empty. The total is the sum of the items, 300 + 30 = 330. The second item is a pause: it has no
// name, and its value repeats its seconds.
Treatment treatmentFor(std::optional<int64_t> client, std::string started) {
  Treatment t;
  t.client = client;
  t.started = std::move(started);
  t.items = {{'P', 12, u"Twelve", 300}, {'T', 30, u"", 30}};
  t.totalSeconds = 330;
  t.events = {{"2027-01-04 10:01:00", RunEventKind::Waiting, 1}};
  return t;
}

// GoogleTest makes a new fixture for each test, so no test sees another's clients or treatments.
class RecordStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // Opened here and not in a constructor, because the ASSERT macros return from the function and
    // so need a void one. When the assertion fails, the test's body isn't run.
    opened_ = openRecords(file_);
    ASSERT_TRUE(opened_.store) << opened_.error;
    EXPECT_FALSE(opened_.damagedMovedTo);
  }
  // Dereferences without a check: valid since SetUp has asserted that there is a store.
  SqliteRecordStore& store() { return *opened_.store; }

  test::TempDir dir_;
  // Declared after dir_, whose path it uses, and before opened_, so that the store is closed
  // before dir_ goes. Nothing here makes "folder": the opening has to.
  fs::path file_ = dir_.path() / "folder" / kRecordsFileName;
  RecordsOpening opened_;
};

TEST_F(RecordStoreTest, TheFileIsTheOwnersAloneAndKeepsItsLogAndSettings) {
  // A write first, so that the log and its index exist. The store stays open while they are looked
  // at, since SQLite removes both when the last connection closes.
  ASSERT_TRUE(store().addClient({u"A", {}, {}, {}}));
  // The log and its index, made by SQLite beside the file, take the file's rights.
  for (const char* part : {"", "-wal", "-shm"}) {
    fs::path f = file_;
    // Appends to the file's name; the / operator would look for "-wal" inside the file as if it
    // were a folder.
    f += part;
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << part;
    // The mask drops the file type, which st_mode holds beside the rights.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << part;
  }
  sqlite3* db = nullptr;
  // A plain connection of its own sees just what the file itself keeps: write-ahead logging and
  // the schema version are stored in it, unlike settings made per connection.
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
  // The text of the column is gone after this, so it is compared before. Statements have to be
  // finalized before the close, which otherwise refuses.
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), kRecordsSchemaVersion);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(RecordStoreTest, ClientsAreAddedEditedListedFoundAndSorted) {
  // Quotes, wildcards and SQL in the texts are a client's texts, nothing more.
  const ClientFields hostile = {u"O'Brien %_ \"); DROP TABLE clients; --", u"R-7", "1980-02-29",
                                u"notes"};
  const int64_t a = *store().addClient({u"Ärzteschaft Müller", u"A-12", "1970-01-01", u"n"});
  const int64_t b = *store().addClient(hostile);
  const int64_t c = *store().addClient({u"Ёлкина Анна", {}, {}, {}});
  // The new name shares "Müller" with the old one but brings "Jana", so the searches below also
  // show that the edited text is the one searched.
  ASSERT_TRUE(store().editClient(a, {u"Müller, Jana", u"A-12", "1970-01-02", u"edited"}));
  // An id that no client has gives false and adds no client.
  EXPECT_FALSE(store().editClient(999, hostile));

  // The third client gets the later treatment and the second gets none, so the order by last
  // treatment (c, a, b) differs from the order by name (a, b, c).
  Treatment t = treatmentFor(c, "2027-01-02 09:00:00");
  ASSERT_TRUE(store().saveTreatment(t));
  t = treatmentFor(a, "2027-01-01 09:00:00");
  ASSERT_TRUE(store().saveTreatment(t));

  std::optional<std::vector<Client>> all = store().clients();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[1].fields, hostile);
  EXPECT_EQ((*all)[0].fields.notes, u"edited");
  EXPECT_EQ((*all)[2].lastTreatment, "2027-01-02 09:00:00");

  struct Find {
    std::u16string text;
    std::vector<int64_t> found;
  };
  // Searching ignores case, accents and extra spaces, and takes the words in any order: "  JANA
  // müll " finds "Müller, Jana", and "елк" finds "Ёлкина". The reference is searched as well, as
  // "a-12" shows. The wildcards of SQL are plain characters here: % and _ find just the client
  // whose name holds them. An empty text finds everyone.
  for (const Find& f : std::vector<Find>{{u"mull", {a}},
                                         {u"  JANA   müll ", {a}},
                                         {u"a-12", {a}},
                                         {u"%", {b}},
                                         {u"_", {b}},
                                         {u"елк", {c}},
                                         {u"", {a, b, c}},
                                         {u"nobody", {}}}) {
    std::vector<int64_t> ids;
    for (const Client& cl : findClients(*all, f.text)) {
      ids.push_back(cl.id);
    }
    // The order counts too: what is found stays in the order of the list given.
    EXPECT_EQ(ids, f.found) << toUtf8(f.text);
  }

  std::vector<Client> sorted = *all;
  sortClients(sorted, ClientOrder::Name);
  EXPECT_EQ(sorted[0].id, a);  // "muller" < "o'brien" < "елкина"
  EXPECT_EQ(sorted[2].id, c);
  sortClients(sorted, ClientOrder::LastTreatment);
  EXPECT_EQ(sorted[0].id, c);
  EXPECT_EQ(sorted[1].id, a);
  EXPECT_EQ(sorted[2].id, b);  // no treatment: last
}

TEST_F(RecordStoreTest, TreatmentsAreReadBackWholeByClientAndSince) {
  const int64_t a = *store().addClient({u"A", {}, {}, {}});
  Treatment first = treatmentFor(a, "2027-01-01 09:00:00");
  Treatment second = treatmentFor(std::nullopt, "2027-01-03 09:00:00");
  // Saving sets the id in the object passed. Saving the same object again below therefore updates
  // its row, and the counts stay at one treatment each.
  ASSERT_TRUE(store().saveTreatment(first));
  ASSERT_TRUE(store().saveTreatment(second));
  // These changes are in the test's copy alone until the second save, which has to write the
  // outcome, the end and the added event.
  first.outcome = TreatmentOutcome::Completed;
  first.ended = "2027-01-01 09:10:00";
  first.events.push_back({"2027-01-01 09:05:00", RunEventKind::ContactLost, 0});
  ASSERT_TRUE(store().setTreatmentNote(first.id, u"felt warm"));
  EXPECT_FALSE(store().setTreatmentNote(999, u"x"));
  // The recorder's copy, without the note written meanwhile, keeps it.
  ASSERT_TRUE(store().saveTreatment(first));
  // Put into the copy only after the save, so that the whole comparison below expects the stored
  // note beside the recorder's new values.
  first.note = u"felt warm";
  // An empty second argument sets no earliest start.
  EXPECT_EQ(store().treatments(a, "")->size(), 1u);
  EXPECT_EQ(store().treatments(a, "")->front(), first);
  // No client here means treatments of anyone, not just those without a client. The day as a lower
  // bound leaves out the first treatment, of 01-01, and keeps the second, of 01-03.
  EXPECT_EQ(store().treatments(std::nullopt, "2027-01-02")->size(), 1u);
  EXPECT_EQ(*store().newestTreatment(), second);
  // A treatment of a client that doesn't exist is refused whole.
  Treatment stray = treatmentFor(999, "2027-01-04 09:00:00");
  EXPECT_FALSE(store().saveTreatment(stray));
  // The id is set by a successful save alone, so an object with id 0 is still unsaved and its
  // caller can tell.
  EXPECT_EQ(stray.id, 0);
  EXPECT_EQ(store().treatments(std::nullopt, "")->size(), 2u);
}

TEST_F(RecordStoreTest, ExportHoldsTheClientAndEveryTreatment) {
  const int64_t a = *store().addClient({u"Jana Müller", u"A-1", "1970-01-01", u"allergic"});
  Treatment t = treatmentFor(a, "2027-01-01 09:00:00");
  t.outcome = TreatmentOutcome::Aborted;
  ASSERT_TRUE(store().saveTreatment(t));
  // The time of the export is passed in, so the result doesn't depend on the clock. Parsing throws
  // on malformed JSON, which fails the test. Texts come out as UTF-8, and outcomes and events as
  // words rather than their stored numbers.
  const nlohmann::json doc = nlohmann::json::parse(
      recordsJson(*store().client(a), *store().treatments(a, ""), "2027-01-05 08:00:00"));
  EXPECT_EQ(doc["format"], kRecordsFileFormat);
  EXPECT_EQ(doc["version"], kRecordsFileVersion);
  EXPECT_EQ(doc["client"]["name"], "Jana Müller");
  EXPECT_EQ(doc["client"]["born"], "1970-01-01");
  ASSERT_EQ(doc["treatments"].size(), 1u);
  EXPECT_EQ(doc["treatments"][0]["outcome"], "aborted");
  EXPECT_EQ(doc["treatments"][0]["items"][0]["name"], "Twelve");
  // Items keep their positions: index 1 is the pause of 30 seconds after the program.
  EXPECT_EQ(doc["treatments"][0]["items"][1]["seconds"], 30);
  EXPECT_EQ(doc["treatments"][0]["events"][0]["event"], "waiting");
}

TEST_F(RecordStoreTest, EraseLeavesNoByteOfTheClientInTheFileOrItsLog) {
  // Made-up words, so that a match in the file's bytes can come from this client alone. They are
  // plain ASCII, so that the stored UTF-8 has the same bytes as the string searched for.
  const std::string name = "Zqxjvendorina Plumtree";
  const std::string notes = "Wobblequartz notes kept private";
  const std::string note = "Snorkelgrape after the run";
  const int64_t keep = *store().addClient({u"Kept Person", {}, {}, u"stays"});
  const int64_t gone = *store().addClient({fromUtf8(name), u"R-1", "1990-05-05", fromUtf8(notes)});
  // Repeated writes leave earlier versions of the rows in the pages and in the log, and the erase
  // has to reach those too. The notes end in 0, 1 and 2 in turn; the search below uses their
  // common first word and so catches each version.
  for (int i = 0; i < 3; ++i) {
    Treatment t = treatmentFor(gone, "2027-01-0" + std::to_string(i + 1) + " 09:00:00");
    ASSERT_TRUE(store().saveTreatment(t));
    ASSERT_TRUE(store().setTreatmentNote(t.id, fromUtf8(note)));
    ASSERT_TRUE(store().editClient(
        gone, {fromUtf8(name), u"R-1", "1990-05-05", fromUtf8(notes + std::to_string(i))}));
  }
  Treatment kept = treatmentFor(keep, "2027-01-01 10:00:00");
  ASSERT_TRUE(store().saveTreatment(kept));
  // Looks through the raw bytes, where deleted rows can linger although no query returns them. The
  // -shm file is left out, as it holds an index of the log and no row contents. A file that isn't
  // there reads as empty and counts as not holding the text.
  const auto holds = [&](const std::string& text) {
    for (const char* part : {"", "-wal"}) {
      fs::path f = file_;
      f += part;
      if (bytesOf(f).find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  // Shows that the search does find stored text; without this, the checks after the erase would
  // pass even if it looked in the wrong place.
  ASSERT_TRUE(holds(name));
  // The result is the number of treatments that went with the client, one for each round of the
  // loop above.
  EXPECT_EQ(store().eraseClient(gone), std::optional<int64_t>(3));
  EXPECT_EQ(store().lastError(), "");
  EXPECT_FALSE(holds(name));
  EXPECT_FALSE(holds("Wobblequartz"));
  EXPECT_FALSE(holds("Snorkelgrape"));
  EXPECT_FALSE(store().client(gone));
  // A client that isn't there gives no value, which differs from a count of 0.
  EXPECT_EQ(store().eraseClient(gone), std::nullopt);
  EXPECT_EQ(store().treatments(std::nullopt, "")->size(), 1u);
  EXPECT_TRUE(store().client(keep));
}

TEST(RecordsFile, ADamagedFileIsRenamedAsideAndANewOneStarted) {
  // One text without SQLite's header, and one that starts with the right 16 bytes and goes on with
  // rubbish, 4016 bytes in all. The zero byte is added on its own because a string made from a
  // literal would end before it.
  for (const std::string& damage :
       {std::string("this is no database at all, just text that someone saved here\n"),
        std::string("SQLite format 3") + std::string(1, '\0') + std::string(4000, 'x')}) {
    test::TempDir dir;
    const fs::path file = dir.path() / kRecordsFileName;
    std::ofstream(file, std::ios::binary) << damage;
    RecordsOpening opened = openRecords(file);
    ASSERT_TRUE(opened.store) << opened.error;
    ASSERT_TRUE(opened.damagedMovedTo);
    EXPECT_NE(opened.damagedMovedTo->filename().string().find(".damaged-"), std::string::npos);
    // Compared inside EXPECT_TRUE so that a failure doesn't print thousands of raw bytes.
    EXPECT_TRUE(bytesOf(*opened.damagedMovedTo) == damage);
    EXPECT_TRUE(opened.store->addClient({u"New", {}, {}, {}}));
    // Given the path of the records file, the listing finds the copies renamed aside, here exactly
    // one.
    EXPECT_EQ(damagedRecordsFiles(file), std::vector<fs::path>{*opened.damagedMovedTo});
  }
}

// A real records file whose table pages were written over: its header reads, its check fails.
TEST(RecordsFile, AFileWhoseCheckFailsIsRenamedAsideToo) {
  test::TempDir dir;
  const fs::path file = dir.path() / kRecordsFileName;
  {
    // The inner block closes the store before the bytes are read: closing the last connection
    // moves the log's contents into the main file, which would otherwise lack pages.
    RecordsOpening opened = openRecords(file);
    ASSERT_TRUE(opened.store);
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(opened.store->addClient({u"Client " + fromUtf8(std::to_string(i)), {}, {}, {}}));
    }
  }
  std::string bytes = bytesOf(file);
  // More than four pages of 4096 bytes, so that the loop below damages at least four.
  ASSERT_GT(bytes.size(), 4u * 4096);
  for (size_t at = 4096; at < bytes.size(); at += 4096) {
    // As many bytes go in as come out, so the file keeps its size. On a leaf page the first 8
    // bytes are its header and the cell pointers follow: each becomes 0x7f7f, or 32639, far past
    // the end of a page of 4096.
    bytes.replace(at + 8, 64, std::string(64, '\x7f'));  // every page past the first
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  RecordsOpening opened = openRecords(file);
  ASSERT_TRUE(opened.store) << opened.error;
  ASSERT_TRUE(opened.damagedMovedTo);
  EXPECT_TRUE(bytesOf(*opened.damagedMovedTo) == bytes);
  EXPECT_TRUE(opened.store->clients()->empty());
}

TEST(RecordsFile, ANewerFileIsLeftAsItIs) {
  test::TempDir dir;
  const fs::path file = dir.path() / kRecordsFileName;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // A sound database whose version lies above the one this program knows.
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE x(a); PRAGMA user_version=99", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  const std::string before = bytesOf(file);
  RecordsOpening opened = openRecords(file);
  EXPECT_FALSE(opened.store);
  // Being newer isn't damage: the file keeps its name, and the error tells the reason.
  EXPECT_FALSE(opened.damagedMovedTo);
  EXPECT_NE(opened.error.find("newer"), std::string::npos);
  EXPECT_TRUE(bytesOf(file) == before);
}

// A file of the first schema as its release wrote it, with a client and a treatment: opened by
// this version, everything in it is still there.
TEST(RecordsFile, AFileOfTheFirstSchemaOpensWithItsRecords) {
  test::TempDir dir;
  const fs::path file = dir.path() / kRecordsFileName;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Written out in full and not built from the program's present schema, which may change while
  // such files stay as they are. The numbers matter too: outcome 2 has to be read as Completed, so
  // the stored values can't be renumbered.
  const char* firstSchema =
      "PRAGMA journal_mode=WAL;"
      "CREATE TABLE clients(id INTEGER PRIMARY KEY, name TEXT NOT NULL, reference TEXT NOT NULL "
      "DEFAULT '', born TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', created TEXT "
      "NOT NULL);"
      "CREATE TABLE treatments(id INTEGER PRIMARY KEY, client INTEGER REFERENCES clients(id) ON "
      "DELETE CASCADE, kind INTEGER NOT NULL, started TEXT NOT NULL, ended TEXT NOT NULL DEFAULT "
      "'', outcome INTEGER NOT NULL, start_item INTEGER NOT NULL, total_seconds INTEGER NOT NULL, "
      "device_version TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '');"
      "CREATE INDEX treatments_by_client ON treatments(client, started);"
      "CREATE INDEX treatments_by_start ON treatments(started);"
      "CREATE TABLE treatment_items(treatment INTEGER NOT NULL REFERENCES treatments(id) ON "
      "DELETE CASCADE, position INTEGER NOT NULL, kind TEXT NOT NULL, value INTEGER NOT NULL, "
      "name TEXT NOT NULL, seconds INTEGER NOT NULL, PRIMARY KEY(treatment, position));"
      "CREATE TABLE treatment_events(treatment INTEGER NOT NULL REFERENCES treatments(id) ON "
      "DELETE CASCADE, position INTEGER NOT NULL, time TEXT NOT NULL, code INTEGER NOT NULL, "
      "value INTEGER NOT NULL, PRIMARY KEY(treatment, position));"
      "INSERT INTO clients VALUES(1, 'First Client', 'F-1', '1960-06-06', 'n', "
      "'2026-12-01 08:00:00');"
      "INSERT INTO treatments VALUES(1, 1, 1, '2026-12-01 09:00:00', '2026-12-01 09:30:00', 2, 1, "
      "1800, '2.10', 'fine');"
      "INSERT INTO treatment_items VALUES(1, 0, 'P', 12, 'Twelve', 1800);"
      "INSERT INTO treatment_events VALUES(1, 0, '2026-12-01 09:10:00', 7, 1);"
      "PRAGMA user_version=1;";
  ASSERT_EQ(sqlite3_exec(db, firstSchema, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  RecordsOpening opened = openRecords(file);
  ASSERT_TRUE(opened.store) << opened.error;
  const std::optional<Client> client = opened.store->client(1);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->fields.name, u"First Client");
  // The clients table has no such column; the value comes from the client's treatments.
  EXPECT_EQ(client->lastTreatment, "2026-12-01 09:00:00");
  const std::optional<std::vector<Treatment>> ts = opened.store->treatments(1, "");
  ASSERT_TRUE(ts);
  ASSERT_EQ(ts->size(), 1u);
  EXPECT_EQ(ts->front().outcome, TreatmentOutcome::Completed);
  EXPECT_EQ(ts->front().items.size(), 1u);
  EXPECT_EQ(ts->front().events.size(), 1u);
  EXPECT_TRUE(opened.store->addClient({u"Second", {}, {}, {}}));
}

TEST(RecordDates, OnlyDaysThatCanBe) {
  // 2000 is a leap year because 400 divides it; 1900, below, is not, as 100 divides it and 400
  // doesn't.
  for (const char* good : {"1970-01-01", "2024-02-29", "2000-02-29", "1999-12-31"}) {
    EXPECT_TRUE(isRecordDate(good)) << good;
  }
  // Fails on form (a month of one digit, letters, an eleventh character, nothing at all) and on
  // value (month 0 or 13, day 0, 31 April, 29 February in a common year).
  for (const char* bad : {"", "1970-1-01", "1900-02-29", "2023-02-29", "2023-13-01", "2023-04-31",
                          "2023-00-10", "2023-01-00", "abcd-ef-gh", "2023-01-011"}) {
    EXPECT_FALSE(isRecordDate(bad)) << bad;
  }
}

}  // namespace
}  // namespace vamo
