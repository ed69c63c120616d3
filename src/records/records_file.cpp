/*
 * Builds the whole export in memory as one ordered JSON tree and returns it as text; nothing here
 * reads a store or writes to disk. The client's fields go in first, then one entry per treatment
 * in the order of the caller's vector, each with its own items and events. UTF-16 text passes
 * through toUtf8 on the way in, and a treatment's kind and outcome appear as names instead of
 * numbers.
 */
#include "records/records_file.h"

#include <nlohmann/json.hpp>

#include "base/u16.h"

namespace vamo {

const char* treatmentEventName(RunEventKind kind) {
  switch (kind) {
    case RunEventKind::Waiting:
      return "waiting";
    case RunEventKind::Continued:
      return "continued";
    case RunEventKind::Restart:
      return "restart";
    case RunEventKind::ContactLost:
      return "contact lost";
    // Kinds without a name here share this one; recordsJson writes the number as "code" beside it,
    // so they stay distinct.
    default:
      return "other";
  }
}

std::string recordsJson(const Client& client, const std::vector<Treatment>& treatments,
                        const std::string& exported) {
  using Json = nlohmann::ordered_json;
  Json doc = {{"format", kRecordsFileFormat},
              {"version", kRecordsFileVersion},
              {"exported", exported},
              {"client",
               {{"id", client.id},
                {"name", toUtf8(client.fields.name)},
                {"reference", toUtf8(client.fields.reference)},
                {"born", client.fields.born},
                {"notes", toUtf8(client.fields.notes)},
                {"created", client.created}}}};
  Json list = Json::array();
  for (const Treatment& t : treatments) {
    Json items = Json::array();
    for (const TreatmentItem& item : t.items) {
      if (item.kind == 'P') {
        items.push_back({{"kind", "P"},
                         {"program", item.value},
                         {"name", toUtf8(item.name)},
                         {"seconds", item.seconds}});
      } else if (item.kind == 'T') {
        // A pause needs only its length: the recorder stores the same seconds in value, so nothing
        // is lost by leaving value out.
        items.push_back({{"kind", "T"}, {"seconds", item.seconds}});
      } else {
        items.push_back({{"kind", "W"}});
      }
    }
    Json events = Json::array();
    for (const TreatmentEvent& e : t.events) {
      events.push_back({{"time", e.time},
                        {"code", static_cast<int>(e.kind)},
                        {"event", treatmentEventName(e.kind)},
                        {"value", e.value}});
    }
    list.push_back({{"id", t.id},
                    {"kind", treatmentKindName(t.kind)},
                    {"started", t.started},
                    {"ended", t.ended},
                    {"outcome", outcomeName(t.outcome)},
                    {"startItem", t.startItem},
                    {"totalSeconds", t.totalSeconds},
                    {"deviceVersion", t.deviceVersion},
                    {"note", toUtf8(t.note)},
                    {"items", std::move(items)},
                    {"events", std::move(events)}});
  }
  doc["treatments"] = std::move(list);
  // With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; the default
  // handler would throw and no document would be made.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace vamo
