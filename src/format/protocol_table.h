#pragma once
// The protocol file "ktprot2.spb": a 64-byte header with the magic "QVA" and version 2, skipped
// chunks, then protocol records of ten variants with their electrode sets.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vamo {

inline constexpr int kMaxProtocols = 200;
inline constexpr int kVariantsPerProtocol = 10;
inline constexpr int kProgramsPerVariant = 24;
inline constexpr int kProtocolHeaderSize = 64;
inline constexpr int kProtocolRecordSize = 1120;
inline constexpr const char* kProtocolFileName = "ktprot2.spb";

struct ProtocolVariant {
  // Program numbers; the list ends at the first 0 or at the end of the slot.
  std::array<int32_t, kProgramsPerVariant> programs{};
  int programCount() const;
  bool empty() const { return programs[0] == 0; }
};

struct ElectrodeSet {
  int32_t reserved = 0;
  int32_t inputA = 0;
  int32_t inputB = 0;
  int32_t outputC = 0;
};

struct ProtocolRecord {
  std::array<ProtocolVariant, kVariantsPerProtocol> variants{};
  std::array<ElectrodeSet, kVariantsPerProtocol> electrodes{};
};

// One row of the protocol tree: the protocol and the variant slot, or -1 for a row that stands
// for no single variant.
struct ProtocolNode {
  int32_t protocol = 0;
  int32_t variant = -1;
  bool operator==(const ProtocolNode&) const = default;
};

struct ProtocolTable {
  int protocolCount = 0;
  std::vector<ProtocolRecord> protocols;
  std::vector<int32_t> variantCounts;
  std::vector<ProtocolNode> nodeMap;  // the ProtocolNodeMap, in tree order
};

enum class ProtocolLoadStatus {
  Loaded,       // the table holds what the file says
  CannotOpen,   // start-up can't go on
  WrongHeader,  // start-up goes on with no protocols
};

struct ProtocolLoad {
  ProtocolLoadStatus status = ProtocolLoadStatus::Loaded;
  ProtocolTable table;
};

// A file with fewer records than its header announces reads the missing records (and the missing
// end of a cut-off record) as zeros; more than 200 announced: only 200 are read.
ProtocolLoad parseProtocolFile(std::span<const uint8_t> bytes);
// The same into a load kept from an earlier parse, whose tables' room is used again: what it
// held before makes no difference to what it holds after.
void parseProtocolFile(std::span<const uint8_t> bytes, ProtocolLoad& load);
ProtocolLoad loadProtocolFile(const std::filesystem::path& path);

// Counts the variants in use and builds the node map from the records.
void indexProtocols(ProtocolTable& table);

}  // namespace vamo
