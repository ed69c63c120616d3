#pragma once
// Clients and their treatments: who received which list, when, and how it ended. Kept behind one
// storage interface (RecordStore) so that a practice's shared database can stand in later for
// the file on this machine without the windows or the command line knowing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversations/run_events.h"

namespace vamo {

inline constexpr char kRecordsFileName[] = "records.sqlite";
// Treatments on a simulated or socket device are kept apart, as the journal keeps their runs.
inline constexpr char kSimulatedRecordsFileName[] = "records-simulated.sqlite";

struct ClientFields {
  std::u16string name;
  std::u16string reference;  // a number from the practice's own files, or empty
  std::string born;          // "YYYY-MM-DD" or empty
  std::u16string notes;
  bool operator==(const ClientFields&) const = default;
};

struct Client {
  int64_t id = 0;
  ClientFields fields;
  std::string created;        // local time, "YYYY-MM-DD HH:MM:SS"
  std::string lastTreatment;  // the start of the newest treatment, or empty
};

// How a treatment ended. Stored by number: keep them, add new ones at the end.
enum class TreatmentOutcome {
  EndNotSeen = 1,   // no end was seen (yet): the status dialog closed first, or the program did
  Completed = 2,    // the device told that the watched run came to its end
  Aborted = 3,      // the operator aborted it through the process-running warning
  Interrupted = 4,  // a restart followed, or a later download replaced it
};
enum class TreatmentKind {
  Treatment = 1,  // a list run for a client, or for no one
  SelfTest = 2,   // the device's self test: never a client's
};

struct TreatmentItem {
  char kind = 'P';      // 'P', 'T' or 'W'
  int32_t value = 0;    // the program's number, the pause's seconds, 0 for a wait
  std::u16string name;  // a program's name as shown at the start
  int64_t seconds = 0;  // a program's or a pause's time as shown at the start
  bool operator==(const TreatmentItem&) const = default;
};

// Something within a treatment: a wait, a continue, a restart with its item, a lost contact.
struct TreatmentEvent {
  std::string time;
  RunEventKind kind = RunEventKind::Waiting;
  int32_t value = 0;
  bool operator==(const TreatmentEvent&) const = default;
};

struct Treatment {
  int64_t id = 0;                 // 0 until stored
  std::optional<int64_t> client;  // none: a list run with no client chosen, or a self test
  TreatmentKind kind = TreatmentKind::Treatment;
  std::string started;  // local time of the acknowledged start
  std::string ended;    // local time of the end seen, or empty
  TreatmentOutcome outcome = TreatmentOutcome::EndNotSeen;
  int32_t startItem = 1;  // counted from 1
  int64_t totalSeconds = 0;
  std::string deviceVersion;  // empty when not known
  std::vector<TreatmentItem> items;
  std::vector<TreatmentEvent> events;
  std::u16string note;
  bool operator==(const Treatment&) const = default;
};

// The storage of the records. Each call is one transaction: it is done whole or not at all.
// A call that fails (a database locked past its time-out, a full disk) says so by its result and
// changes nothing.
class RecordStore {
 public:
  virtual ~RecordStore() = default;

  virtual std::optional<int64_t> addClient(const ClientFields& fields) = 0;
  virtual bool editClient(int64_t id, const ClientFields& fields) = 0;  // false: none such
  virtual std::optional<Client> client(int64_t id) = 0;                 // nullopt: none/failed
  // Every client with the start of its newest treatment, in the order they were added.
  virtual std::optional<std::vector<Client>> clients() = 0;

  // Stores a treatment whole: a new one (id 0) gets its id; one stored before is replaced with
  // its items, events, end and outcome, but keeps the note it has (the operator's, written
  // meanwhile perhaps). False when it can't be written (the treatment is left as it was).
  virtual bool saveTreatment(Treatment& treatment) = 0;
  // The operator's note on a treatment; false when there is no such treatment or it failed.
  virtual bool setTreatmentNote(int64_t id, std::u16string_view note) = 0;
  // Treatments oldest first, of one client (or all), started at since or later (a start as
  // "YYYY-MM-DD..." compares, empty for all).
  virtual std::optional<std::vector<Treatment>> treatments(std::optional<int64_t> client,
                                                           std::string_view since) = 0;
  // The newest treatment stored, of anyone; nullopt when there is none or it can't be read.
  virtual std::optional<Treatment> newestTreatment() = 0;

  // Removes the client and every treatment of it so that none of it can be read back from the
  // storage afterwards. The number of treatments removed; nullopt: no such client, or failed.
  virtual std::optional<int64_t> eraseClient(int64_t id) = 0;
};

// Finding clients with the library find's rules: the text split into words at white space, each
// folded (case and marks), and every word held by the folded name or the folded reference.
std::vector<Client> findClients(std::vector<Client> clients, std::u16string_view text);

enum class ClientOrder { Name, LastTreatment };
// By folded name (then id); or newest treatment first, clients without one last, by name.
void sortClients(std::vector<Client>& clients, ClientOrder order);

// "YYYY-MM-DD" for a day that can be; the rule of a date of birth.
bool isRecordDate(std::string_view date);

// The local time now, "YYYY-MM-DD HH:MM:SS", as the records and the journal write it.
std::string recordTimeNow();

const char* outcomeName(TreatmentOutcome outcome);  // "completed", "aborted", ...
const char* treatmentKindName(TreatmentKind kind);  // "treatment", "self test"

}  // namespace vamo
