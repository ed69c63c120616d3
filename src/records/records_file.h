#pragma once
// A client with every treatment as one JSON document, for handing a person's records over
// (docs/records-file.md describes it).
#include <string>
#include <vector>

#include "records/records.h"

namespace vamo {

inline constexpr char kRecordsFileFormat[] = "vamo client records";
inline constexpr int kRecordsFileVersion = 1;

// The document, indented, ending in a line end; exported is the local time it was made.
std::string recordsJson(const Client& client, const std::vector<Treatment>& treatments,
                        const std::string& exported);

// The name a run event has within a treatment ("waiting", "continued", "restart",
// "contact lost"), the same in every language.
const char* treatmentEventName(RunEventKind kind);

}  // namespace vamo
