// vamo-cli clients, client add|show|export|erase and treatments: the records of clients and their
// treatments, on the real device's database or (--simulated) on the simulated devices'.
#include "cli/records_commands.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/journal.h"
#include "app/user_data.h"
#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/csv_text.h"
#include "cli/data_files.h"
#include "compose/control_list.h"
#include "format/language_texts.h"
#include "records/records_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vamo::cli {
namespace {

// Lists, adds, shows, exports and erases clients and lists their treatments, and lets a device
// command record its run for a client. Each subcommand fills an options struct whose callback
// calls a run function; that checks its input, opens the store through openConsoleRecords, asks it
// for clients or treatments and prints them. ConsoleRecords does the same opening for a run, then
// joins the store to a recorder that is flushed when the object is destroyed. Results go to
// standard output and messages to standard error.
constexpr int kExitRefused = 1;

// Minutes aren't carried into hours: 65 gives "1:05" and 3600 gives "60:00". The padding counts on
// seconds not being negative.
std::string minutesAndSeconds(int64_t seconds) {
  return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") +
         std::to_string(seconds % 60);
}

// Kinds and values are joined by single blanks, and a W stands without its value: P with 12, W, T
// with 30 becomes "P12 W T30".
std::string shortList(const Treatment& t) {
  std::string out;
  for (const TreatmentItem& item : t.items) {
    if (!out.empty()) {
      out += ' ';
    }
    out += item.kind;
    if (item.kind != 'W') {
      out += std::to_string(item.value);
    }
  }
  return out;
}

// Empty for a treatment without a client, which leaves the CSV cell empty instead of showing a
// false id.
std::string clientOf(const Treatment& t) {
  return t.client ? std::to_string(*t.client) : std::string();
}

// ordered_json keeps the keys in the order written here, where plain json would sort them by name.
nlohmann::ordered_json clientJson(const Client& c) {
  return {{"id", c.id},
          {"name", toUtf8(c.fields.name)},
          {"reference", toUtf8(c.fields.reference)},
          {"born", c.fields.born},
          {"notes", toUtf8(c.fields.notes)},
          {"created", c.created},
          {"lastTreatment", c.lastTreatment}};
}

std::string dumped(const nlohmann::ordered_json& json) {
  return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The options every records command has.
struct RecordsOptions {
  bool simulated = false;
};
// The flag is bound to the field itself, so the options object has to outlive the parse. The
// register function sees to that with shared pointers.
void addSimulatedOption(CLI::App& cmd, RecordsOptions& o) {
  cmd.add_flag("--simulated", o.simulated,
               "the records of the simulated and socket devices (vamo-demo, --device sim or "
               "unix:) instead of the real device's");
}

struct ClientsOptions : RecordsOptions {
  std::string find;
  std::string sort = "name";
  std::string format = "text";
};

// Reads all clients, then filters and sorts them in memory, so the three formats show the same
// clients in the same order.
int runClients(const ClientsOptions& o) {
  constexpr const char* kName = "vamo-cli clients";
  const std::unique_ptr<SqliteRecordStore> store = openConsoleRecords(kName, o.simulated);
  if (!store) {
    return kExitRefused;
  }
  std::optional<std::vector<Client>> all = store->clients();
  // A failed read comes back as nullopt and is an error; an empty vector is a valid answer and
  // prints an empty list.
  if (!all) {
    std::cerr << kName << ": the records can't be read: " << store->lastError() << std::endl;
    return kExitRefused;
  }
  std::vector<Client> found = findClients(std::move(*all), fromUtf8(o.find));
  sortClients(found, o.sort == "last" ? ClientOrder::LastTreatment : ClientOrder::Name);
  if (o.format == "json") {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Client& c : found) {
      list.push_back(clientJson(c));
    }
    std::cout << dumped(list) << '\n';
  } else if (o.format == "csv") {
    // The column names are fixed and must stay in step with the order of the fields below. Free
    // text goes through csvText, since a name or a note may hold commas or quotes.
    std::cout << "id,name,reference,born,notes,created,last_treatment\r\n";
    for (const Client& c : found) {
      std::cout << c.id << ',' << csvText(toUtf8(c.fields.name)) << ','
                << csvText(toUtf8(c.fields.reference)) << ',' << csvText(c.fields.born) << ','
                << csvText(toUtf8(c.fields.notes)) << ',' << csvText(c.created) << ','
                << csvText(c.lastTreatment) << "\r\n";
    }
  } else {
    for (const Client& c : found) {
      std::string line = std::to_string(c.id) + "  " + toUtf8(c.fields.name);
      if (!c.fields.reference.empty()) {
        line += "  (" + toUtf8(c.fields.reference) + ")";
      }
      if (!c.fields.born.empty()) {
        line += "  born " + c.fields.born;
      }
      // An empty lastTreatment stands for a client who has had none.
      line += c.lastTreatment.empty() ? "  no treatment" : "  last " + c.lastTreatment;
      std::cout << line << '\n';
    }
  }
  std::cout.flush();
  return 0;
}

struct ClientAddOptions : RecordsOptions {
  std::string name;
  std::string reference;
  std::string born;
  std::string notes;
};

// Both checks on the input come before the store is opened, so a mistyped date or a blank name
// doesn't touch the records.
int runClientAdd(const ClientAddOptions& o) {
  constexpr const char* kName = "vamo-cli client add";
  if (!o.born.empty() && !isRecordDate(o.born)) {
    std::cerr << kName << ": --born takes a day that can be, as YYYY-MM-DD: " << o.born
              << " is none" << std::endl;
    return kExitBadInput;
  }
  // npos means that nothing but blanks and tabs was found, which covers the empty name too.
  if (o.name.find_first_not_of(" \t") == std::string::npos) {
    std::cerr << kName << ": a client needs a name" << std::endl;
    return kExitBadInput;
  }
  const std::unique_ptr<SqliteRecordStore> store = openConsoleRecords(kName, o.simulated);
  if (!store) {
    return kExitRefused;
  }
  const std::optional<int64_t> id =
      store->addClient({fromUtf8(o.name), fromUtf8(o.reference), o.born, fromUtf8(o.notes)});
  if (!id) {
    std::cerr << kName << ": the client can't be written: " << store->lastError() << std::endl;
    return kExitRefused;
  }
  // The bare id is all that goes to standard output, so a script can take it and pass it to the
  // other client commands.
  std::cout << *id << std::endl;
  return 0;
}

// Shared by show, export and erase. Only export offers an option for output and only erase one for
// yes; elsewhere they keep their defaults.
struct ClientIdOptions : RecordsOptions {
  int64_t id = 0;
  std::string output;
  bool yes = false;
};

// One line for the treatment, then its events and its note indented below it. A treatment of 65
// seconds with the items P12 and W ends its first line in "1:05  P12 W".
void printTreatment(const Treatment& t) {
  std::string line = t.started + "  " + outcomeName(t.outcome);
  if (t.kind == TreatmentKind::SelfTest) {
    line += "  self test";
  }
  line += "  " + minutesAndSeconds(t.totalSeconds) + "  " + shortList(t);
  std::cout << line << '\n';
  for (const TreatmentEvent& e : t.events) {
    std::cout << "    " << e.time << "  " << treatmentEventName(e.kind);
    // Zero and negative values are left out, so such an event shows just its time and name.
    if (e.value > 0) {
      std::cout << ' ' << e.value;
    }
    std::cout << '\n';
  }
  if (!t.note.empty()) {
    std::cout << "    note: " << toUtf8(t.note) << '\n';
  }
}

// Looks the client up before the treatments, so that an unknown id is reported as such and not
// shown as a client with an empty history.
int runClientShow(const ClientIdOptions& o) {
  constexpr const char* kName = "vamo-cli client show";
  const std::unique_ptr<SqliteRecordStore> store = openConsoleRecords(kName, o.simulated);
  if (!store) {
    return kExitRefused;
  }
  const std::optional<Client> c = store->client(o.id);
  if (!c) {
    std::cerr << kName << ": the records hold no client " << o.id << std::endl;
    return kExitRefused;
  }
  // The empty start sets no lower limit, so the whole history is read.
  const std::optional<std::vector<Treatment>> ts = store->treatments(o.id, "");
  if (!ts) {
    std::cerr << kName << ": the records can't be read: " << store->lastError() << std::endl;
    return kExitRefused;
  }
  std::cout << "id: " << c->id << "\nname: " << toUtf8(c->fields.name)
            << "\nreference: " << toUtf8(c->fields.reference) << "\nborn: " << c->fields.born
            << "\nnotes: " << toUtf8(c->fields.notes) << "\nadded: " << c->created
            << "\ntreatments: " << ts->size() << '\n';
  // Newest first, as a history reads.
  for (auto t = ts->rbegin(); t != ts->rend(); ++t) {
    printTreatment(*t);
  }
  std::cout.flush();
  return 0;
}

// Writes a person's records readable by the owner alone; false when it can't be written whole.
bool writePrivateFile(const std::filesystem::path& file, const std::string& text) {
#ifndef _WIN32
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  size_t done = 0;
  // write may take fewer bytes than it was given. If 4096 of 10000 go out, done becomes 4096 and
  // the next call offers the remaining 5904 from there.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Zero counts as a failure like -1 does, as otherwise a write that makes no progress would
    // loop forever.
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only on close, so its result decides whether the file
  // counts as written.
  return ::close(fd) == 0;
#else
  // Binary mode keeps Windows from turning each '\n' of the JSON into "\r\n".
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the state is tested: the last buffered bytes go out here, and a failure to write
  // them sets the stream's fail bit.
  out.close();
  return static_cast<bool>(out);
#endif
}

// Reads the client and the treatments and builds the full text before the target is opened, so a
// failed read leaves an existing file as it was.
int runClientExport(const ClientIdOptions& o) {
  constexpr const char* kName = "vamo-cli client export";
  const std::unique_ptr<SqliteRecordStore> store = openConsoleRecords(kName, o.simulated);
  if (!store) {
    return kExitRefused;
  }
  const std::optional<Client> c = store->client(o.id);
  if (!c) {
    std::cerr << kName << ": the records hold no client " << o.id << std::endl;
    return kExitRefused;
  }
  const std::optional<std::vector<Treatment>> ts = store->treatments(o.id, "");
  if (!ts) {
    std::cerr << kName << ": the records can't be read: " << store->lastError() << std::endl;
    return kExitRefused;
  }
  const std::string text = recordsJson(*c, *ts, recordTimeNow());
  // Without -o, or with "-" as its value, the JSON goes to standard output and no file is made.
  if (o.output.empty() || o.output == "-") {
    std::cout << text;
    std::cout.flush();
    return 0;
  }
  if (!writePrivateFile(pathFromUtf8(o.output), text)) {
    std::cerr << kName << ": " << o.output << " can't be written" << std::endl;
    return kExitRefused;
  }
  return 0;
}

// The order matters: consent first, before the store is even opened, then the lookup, so that an
// unknown id is refused instead of reported as erased.
int runClientErase(const ClientIdOptions& o) {
  constexpr const char* kName = "vamo-cli client erase";
  if (!o.yes) {
    std::cerr << kName << ": erasing a client and every treatment of it can't be undone; "
              << "give --yes to do it" << std::endl;
    return kExitBadInput;
  }
  const std::unique_ptr<SqliteRecordStore> store = openConsoleRecords(kName, o.simulated);
  if (!store) {
    return kExitRefused;
  }
  const std::optional<Client> c = store->client(o.id);
  if (!c) {
    std::cerr << kName << ": the records hold no client " << o.id << std::endl;
    return kExitRefused;
  }
  // The optional holds the number of treatments removed with the client. Zero is a success, which
  // is why the optional is tested and not the number.
  const std::optional<int64_t> erased = store->eraseClient(o.id);
  if (!erased) {
    std::cerr << kName << ": the client can't be erased: " << store->lastError() << std::endl;
    return kExitRefused;
  }
  std::cout << "erased client " << o.id << " and " << *erased << " treatment"
            << (*erased == 1 ? "" : "s") << std::endl;
  // Erasing works on the open database alone, so each damaged one that was set aside beside it is
  // named for the user to deal with. These notes don't change the exit code.
  for (const std::filesystem::path& aside : damagedRecordsFiles(store->file())) {
    std::cerr << kName << ": a damaged database renamed aside is not reached by erase and may "
              << "hold the client too: " << utf8FromPath(aside) << std::endl;
  }
  // A message can be left even though the erase returned a count. The command then ends with
  // kExitRefused after it has already printed that the client was erased.
  if (!store->lastError().empty()) {
    std::cerr << kName << ": " << store->lastError() << std::endl;
    return kExitRefused;
  }
  return 0;
}

struct TreatmentsOptions : RecordsOptions {
  // Without --client this stays empty and the treatments of all clients are listed, as well as
  // those that belong to none.
  std::optional<int64_t> client;
  std::string since;
  std::string format = "text";
};

// The start time is checked before the store is opened. The client and start limits are both
// applied by the store, so the formats below only print what it returns.
int runTreatments(const TreatmentsOptions& o) {
  constexpr const char* kName = "vamo-cli treatments";
  std::string since;
  if (!o.since.empty()) {
    const std::optional<std::string> start = journalSince(o.since);
    if (!start) {
      std::cerr << kName << ": --since takes a date and time that can be, as YYYY-MM-DD, "
                << "YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS (or with a T for the space): "
                << o.since << " is none" << std::endl;
      return kExitBadInput;
    }
    since = *start;
  }
  const std::unique_ptr<SqliteRecordStore> store = openConsoleRecords(kName, o.simulated);
  if (!store) {
    return kExitRefused;
  }
  // Without this check a wrong id would look like a client who has had no treatments.
  if (o.client && !store->client(*o.client)) {
    std::cerr << kName << ": the records hold no client " << *o.client << std::endl;
    return kExitRefused;
  }
  const std::optional<std::vector<Treatment>> ts = store->treatments(o.client, since);
  if (!ts) {
    std::cerr << kName << ": the records can't be read: " << store->lastError() << std::endl;
    return kExitRefused;
  }
  if (o.format == "json") {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Treatment& t : *ts) {
      // A treatment without a client gets null here, so the key is present in every row. Events
      // are only counted in JSON and CSV; the text form prints them one by one.
      nlohmann::ordered_json row = {{"id", t.id},
                                    {"client", t.client ? nlohmann::ordered_json(*t.client)
                                                        : nlohmann::ordered_json(nullptr)},
                                    {"kind", treatmentKindName(t.kind)},
                                    {"started", t.started},
                                    {"ended", t.ended},
                                    {"outcome", outcomeName(t.outcome)},
                                    {"startItem", t.startItem},
                                    {"totalSeconds", t.totalSeconds},
                                    {"items", shortList(t)},
                                    {"events", t.events.size()},
                                    {"note", toUtf8(t.note)}};
      list.push_back(std::move(row));
    }
    std::cout << dumped(list) << '\n';
  } else if (o.format == "csv") {
    // The names must stay in the order in which the fields are written below.
    std::cout << "id,client,kind,started,ended,outcome,start_item,total_seconds,items,events,note"
                 "\r\n";
    for (const Treatment& t : *ts) {
      std::cout << t.id << ',' << clientOf(t) << ',' << csvText(treatmentKindName(t.kind)) << ','
                << csvText(t.started) << ',' << csvText(t.ended) << ','
                << csvText(outcomeName(t.outcome)) << ',' << t.startItem << ',' << t.totalSeconds
                << ',' << csvText(shortList(t)) << ',' << t.events.size() << ','
                << csvText(toUtf8(t.note)) << "\r\n";
    }
  } else {
    for (const Treatment& t : *ts) {
      // The owner goes in front here because printTreatment, which client show uses too, doesn't
      // print it.
      std::cout << (t.client ? "client " + clientOf(t) : std::string("no client")) << "  ";
      printTreatment(t);
    }
  }
  std::cout.flush();
  return 0;
}

// Drops the blanks in front of the program name: with three of them, first is 3 and the text from
// there on is returned. A name of blanks alone gives an empty string, as substr with npos would
// throw.
std::u16string shownName(const LanguageTexts& texts, int32_t number) {
  std::u16string name = programNameText(texts, number, kControlNameWidth);
  const size_t first = name.find_first_not_of(u' ');
  return first == std::u16string::npos ? std::u16string() : name.substr(first);
}

}  // namespace

// Prints the reason itself before it returns null, so callers just end with their exit code. Real
// and simulated devices have separate database files, and the flag decides which one is opened.
std::unique_ptr<SqliteRecordStore> openConsoleRecords(const std::string& name, bool simulated) {
  const std::optional<std::filesystem::path> folder = userDataDir();
  if (!folder) {
    std::cerr << name << ": the per-user data folder can't be told" << std::endl;
    return nullptr;
  }
  const std::filesystem::path file =
      *folder / (simulated ? kSimulatedRecordsFileName : kRecordsFileName);
  RecordsOpening opened = openRecords(file);
  // Damaged records don't stop the command by themselves: the user is told where they went, and
  // the new store is used if it opened.
  if (opened.damagedMovedTo) {
    std::cerr << name << ": the records in " << utf8FromPath(file)
              << " were damaged; they were renamed to " << utf8FromPath(*opened.damagedMovedTo)
              << " and new records started" << std::endl;
  }
  if (!opened.store) {
    std::cerr << name << ": the records in " << utf8FromPath(file)
              << " can't be opened: " << opened.error << std::endl;
  }
  // The move is needed because the store is a member of a local object; returning it plainly would
  // try to copy a unique_ptr.
  return std::move(opened.store);
}

// The recorder is given a raw pointer to the store, so store_ must be declared before recorder_:
// it is then initialised first and destroyed last. The lambda holds texts by reference, so the
// caller's texts have to outlive this object.
ConsoleRecords::ConsoleRecords(std::string name, std::unique_ptr<SqliteRecordStore> store,
                               const LanguageTexts& texts, int32_t programCount)
    : name_(std::move(name)),
      store_(std::move(store)),
      recorder_(store_.get(), programCount,
                [&texts](int32_t number) { return shownName(texts, number); }) {}

// Returns null, with the reason printed, when the store can't be opened or doesn't know the
// client. An object that is returned therefore has a working store and its current client set.
std::unique_ptr<ConsoleRecords> ConsoleRecords::open(const std::string& name, int64_t client,
                                                     bool simulated, const LanguageTexts& texts,
                                                     int32_t programCount) {
  std::unique_ptr<SqliteRecordStore> store = openConsoleRecords(name, simulated);
  if (!store) {
    return nullptr;
  }
  if (!store->client(client)) {
    std::cerr << name << ": the records hold no client " << client << std::endl;
    return nullptr;
  }
  std::unique_ptr<ConsoleRecords> records(
      new ConsoleRecords(name, std::move(store), texts, programCount));
  records->recorder_.setCurrentClient(client);
  // A run that an earlier command started and whose end it didn't see is closed by this one's.
  records->recorder_.adoptUnendedTreatment();
  return records;
}

// Flushing here writes what is still pending when the command ends. takeFailure is asked only if
// the flush succeeded, so an earlier failed write is reported too. A destructor can't return a
// result, so the message is the only sign and the exit code stays as it was.
ConsoleRecords::~ConsoleRecords() {
  if (!recorder_.flush() || recorder_.takeFailure()) {
    std::cerr << name_ << ": the treatment could not be written to the records"
              << (store_->lastError().empty() ? "" : ": " + store_->lastError()) << std::endl;
  }
}

// Each block makes its own options object and shares it with the callback, because CLI11 fills the
// fields after this function has returned. exitCode is held by reference and must live until the
// parse is over.
void registerRecordsCommands(CLI::App& app, int& exitCode) {
  {
    auto o = std::make_shared<ClientsOptions>();
    CLI::App* cmd = app.add_subcommand("clients", "list the clients of the records");
    cmd->add_option("--find", o->find,
                    "only the clients whose name or reference holds every word (without regard "
                    "to case or accents)");
    cmd->add_option("--sort", o->sort, "name, or last (the newest treatment first)")
        ->check(CLI::IsMember({"name", "last"}))
        ->capture_default_str();
    cmd->add_option("--format", o->format, "text, csv or json")
        ->check(CLI::IsMember({"text", "csv", "json"}))
        ->capture_default_str();
    addSimulatedOption(*cmd, *o);
    cmd->callback([o, &exitCode] { exitCode = runClients(*o); });
  }
  CLI::App* client = app.add_subcommand("client", "add, show, export or erase a client");
  // client alone does nothing, so one of its subcommands has to be given.
  client->require_subcommand(1);
  {
    auto o = std::make_shared<ClientAddOptions>();
    CLI::App* cmd = client->add_subcommand("add", "add a client; prints its id alone on a line");
    cmd->add_option("NAME", o->name, "the client's name")->required();
    cmd->add_option("--reference", o->reference, "a number from the practice's own files");
    cmd->add_option("--born", o->born, "the date of birth, YYYY-MM-DD");
    cmd->add_option("--notes", o->notes, "notes on the client");
    addSimulatedOption(*cmd, *o);
    cmd->callback([o, &exitCode] { exitCode = runClientAdd(*o); });
  }
  // Builds what show, export and erase have in common: the ID, --simulated and the callback. It
  // returns the command with its options, so that a caller can bind one more option to the same
  // object the callback will read. The run function is captured by value, as the parameter is gone
  // by the time the callback runs.
  const auto withId = [&](const char* name, const char* what, auto run) {
    auto o = std::make_shared<ClientIdOptions>();
    CLI::App* cmd = client->add_subcommand(name, what);
    cmd->add_option("ID", o->id, "the client's id (as clients lists it)")->required();
    addSimulatedOption(*cmd, *o);
    cmd->callback([o, run, &exitCode] { exitCode = run(*o); });
    return std::make_pair(cmd, o);
  };
  withId("show", "print a client with every treatment, the newest first", runClientShow);
  {
    auto [cmd, o] = withId("export",
                           "write a client with every treatment as JSON (the records "
                           "file, docs/records-file.md)",
                           runClientExport);
    // Bound after the callback was set, which is fine since the callback reads the fields only
    // once it runs.
    cmd->add_option("-o,--output", o->output, "the file to write (default: standard output)");
  }
  {
    auto [cmd, o] = withId("erase",
                           "remove a client and every treatment of it for good, so that none of "
                           "it can be read back from the database",
                           runClientErase);
    // Without the flag yes stays false, and runClientErase refuses before it opens the records.
    cmd->add_flag("--yes", o->yes, "do it (erase can't be undone)");
  }
  {
    auto o = std::make_shared<TreatmentsOptions>();
    CLI::App* cmd = app.add_subcommand("treatments", "list the treatments of the records");
    // The optional stays empty unless the option is given, so no id has to be reserved to mean all
    // clients.
    cmd->add_option("--client", o->client, "only this client's treatments");
    cmd->add_option("--since", o->since,
                    "only the treatments started on this day or time or later, in local time: "
                    "YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS");
    cmd->add_option("--format", o->format, "text, csv or json")
        ->check(CLI::IsMember({"text", "csv", "json"}))
        ->capture_default_str();
    addSimulatedOption(*cmd, *o);
    cmd->callback([o, &exitCode] { exitCode = runTreatments(*o); });
  }
}

}  // namespace vamo::cli
