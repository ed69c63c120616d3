// The protocol file reader on any bytes: counts, node map and records stay within their tables,
// and the variants in use write back to a file that reads the same. The loads and the written
// file are kept from one input to the next, as the reader allows, so that an input is not spent
// faulting in fresh tables of up to 200 records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/protocol_table.h"
#include "format/protocol_writer.h"
#include "reader_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vamo::ProtocolLoad load;
  static vamo::ProtocolLoad again;
  static std::vector<uint8_t> written;
  vamo::parseProtocolFile(std::span<const uint8_t>(data, size), load);
  const vamo::ProtocolTable& table = load.table;
  FUZZ_CHECK(load.status != vamo::ProtocolLoadStatus::CannotOpen);
  FUZZ_CHECK(table.protocolCount >= 0 && table.protocolCount <= vamo::kMaxProtocols);
  FUZZ_CHECK(table.protocols.size() == static_cast<size_t>(table.protocolCount));
  FUZZ_CHECK(table.variantCounts.size() == static_cast<size_t>(table.protocolCount));
  size_t rows = 0;
  for (int p = 0; p < table.protocolCount; ++p) {
    const int32_t n = table.variantCounts[static_cast<size_t>(p)];
    FUZZ_CHECK(n >= 0 && n <= vamo::kVariantsPerProtocol);
    rows += n == 1 ? 1 : static_cast<size_t>(n) + 1;
  }
  FUZZ_CHECK(table.nodeMap.size() == rows);
  for (const auto& node : table.nodeMap) {
    FUZZ_CHECK(node.protocol >= 0 && node.protocol < table.protocolCount);
    FUZZ_CHECK(node.variant >= -1 &&
               node.variant < table.variantCounts[static_cast<size_t>(node.protocol)]);
  }

  const vamo::ProtocolSource source = vamo::protocolSourceOf(table);
  if (!vamo::validateProtocolSource(source)) {
    vamo::encodeProtocolFile(source, written);
    vamo::parseProtocolFile(written, again);
    FUZZ_CHECK(again.table.variantCounts == table.variantCounts &&
               again.table.nodeMap == table.nodeMap);
  }
  return 0;
}
