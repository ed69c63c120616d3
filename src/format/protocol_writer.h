#pragma once
// Writes the protocol file "ktprot2.spb" from the variants in use of each protocol.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/protocol_table.h"

namespace vamo {

struct ProtocolSourceVariant {
  std::vector<int32_t> programs;        // program numbers, 1 to 24 of them, none 0
  std::array<int32_t, 3> electrodes{};  // inputA, inputB, outputC
};

struct ProtocolSource {
  std::vector<std::vector<ProtocolSourceVariant>> protocols;  // 0 to 10 variants each
};

// The problem with the first field that the file can't hold, or nullopt.
std::optional<std::string> validateProtocolSource(const ProtocolSource& source);

// Header ("QVA", version 2, no skipped chunks) and one record per protocol; unused places are 0.
// The source must be valid.
std::vector<uint8_t> encodeProtocolFile(const ProtocolSource& source);
// The same into bytes kept from an earlier call, whose room is used again.
void encodeProtocolFile(const ProtocolSource& source, std::vector<uint8_t>& bytes);

// The variants in use of a loaded table, as a source.
ProtocolSource protocolSourceOf(const ProtocolTable& table);

}  // namespace vamo
