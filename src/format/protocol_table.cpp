/*
 * Turns the bytes of a protocol file into a ProtocolTable. loadProtocolFile reads the file up to a
 * fixed limit and hands the bytes to parseProtocolFile, which checks the magic, finds the first
 * record behind the skipped blocks, decodes the records and ends with indexProtocols. That last
 * step derives variantCounts and nodeMap from the records, so it has to run again whenever the
 * records change.
 */
#include "format/protocol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "base/file_bytes.h"

namespace vamo {
namespace {

// A record in the file is the record in memory on a little-endian machine: 240 program numbers,
// then ten electrode sets of four numbers, each a little-endian int32 with nothing between.
constexpr bool kRecordIsFileLayout = std::endian::native == std::endian::little &&
                                     sizeof(ProtocolRecord) == kProtocolRecordSize &&
                                     std::is_trivially_copyable_v<ProtocolRecord>;

// Reads exactly kProtocolRecordSize bytes from p, so the caller must pad a shorter record first.
// Variant v starts at v * 96 (24 numbers of 4 bytes): program 3 of variant 2 lies at 204.
void decodeRecord(const uint8_t* p, ProtocolRecord& r) {
  if constexpr (kRecordIsFileLayout) {
    std::memcpy(static_cast<void*>(&r), p, kProtocolRecordSize);
    return;
  }
  for (size_t v = 0; v < r.variants.size(); ++v) {
    for (size_t k = 0; k < r.variants[v].programs.size(); ++k) {
      r.variants[v].programs[k] = readInt32Le(p + v * 96 + k * 4);
    }
  }
  // The ten variants take 10 * 96 = 960 bytes. The sets follow, 16 bytes each, and the last ends
  // at 1120.
  for (size_t v = 0; v < r.electrodes.size(); ++v) {
    const uint8_t* e = p + 960 + v * 16;
    auto& set = r.electrodes[v];
    set.reserved = readInt32Le(e);
    set.inputA = readInt32Le(e + 4);
    set.inputB = readInt32Le(e + 8);
    set.outputC = readInt32Le(e + 12);
  }
}

}  // namespace

int ProtocolVariant::programCount() const {
  int n = 0;
  while (n < kProgramsPerVariant && programs[static_cast<size_t>(n)] != 0) ++n;
  return n;
}

// A variant counts only if no empty one comes before it. A protocol with exactly one variant gets
// a single row that stands for it; any other gets a -1 row followed by its variants. Counts of 1,
// 0 and 2 give {0,0}, {1,-1}, {2,-1}, {2,0}, {2,1}.
void indexProtocols(ProtocolTable& table) {
  table.variantCounts.assign(table.protocols.size(), 0);
  table.nodeMap.clear();
  for (size_t p = 0; p < table.protocols.size(); ++p) {
    int n = 0;
    while (n < kVariantsPerProtocol && !table.protocols[p].variants[static_cast<size_t>(n)].empty())
      ++n;
    table.variantCounts[p] = n;
    const auto protocol = static_cast<int32_t>(p);
    if (n == 1) {
      table.nodeMap.push_back({protocol, 0});
    } else {
      table.nodeMap.push_back({protocol, -1});
      for (int v = 0; v < n; ++v) table.nodeMap.push_back({protocol, v});
    }
  }
}

ProtocolLoad parseProtocolFile(std::span<const uint8_t> bytes) {
  ProtocolLoad load;
  parseProtocolFile(bytes, load);
  return load;
}

void parseProtocolFile(std::span<const uint8_t> bytes, ProtocolLoad& load) {
  ProtocolTable& table = load.table;
  load.status = ProtocolLoadStatus::Loaded;
  table.protocolCount = 0;
  table.protocols.clear();
  table.variantCounts.clear();
  table.nodeMap.clear();
  // The size test comes first, so that the comparisons never read past the end.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "QVA", 3) != 0 || bytes[3] != 2) {
    load.status = ProtocolLoadStatus::WrongHeader;
    return;
  }
  uint8_t header[kProtocolHeaderSize] = {};
  std::memcpy(header, bytes.data(), std::min<size_t>(bytes.size(), kProtocolHeaderSize));
  const size_t skipBlocks = header[4] | (header[5] << 8);
  const int announced = header[6] | (header[7] << 8);
  const int count = std::min(announced, kMaxProtocols);

  // Records that the file doesn't hold whole read as zeros, i.e. protocols without variants:
  // the table starts zeroed, and only the records the bytes reach are decoded.
  const size_t first = kProtocolHeaderSize + 64 * skipBlocks;
  // The table was cleared above, so every record here is new and zeroed, even when the load is
  // used again.
  table.protocols.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const size_t at = first + static_cast<size_t>(i) * kProtocolRecordSize;
    // Later records start further on still, and stopping here keeps the subtraction below from
    // wrapping.
    if (at >= bytes.size()) {
      break;
    }
    const size_t have = std::min<size_t>(kProtocolRecordSize, bytes.size() - at);
    ProtocolRecord& record = table.protocols[static_cast<size_t>(i)];
    if (have == kProtocolRecordSize) {
      decodeRecord(bytes.data() + at, record);
    } else {
      uint8_t cut[kProtocolRecordSize] = {};  // the missing end of a cut-off record reads as zeros
      std::memcpy(cut, bytes.data() + at, have);
      decodeRecord(cut, record);
    }
  }
  table.protocolCount = count;
  indexProtocols(table);
}

ProtocolLoad loadProtocolFile(const std::filesystem::path& path) {
  // Room for the largest 16-bit skip and 200 records, so no record the parser looks for lies
  // beyond the limit.
  constexpr size_t kMaxBytes =
      kProtocolHeaderSize + 64u * 65535u + static_cast<size_t>(kMaxProtocols) * kProtocolRecordSize;
  auto bytes = readFileBytes(path, kMaxBytes);
  if (!bytes) {
    ProtocolLoad load;
    load.status = ProtocolLoadStatus::CannotOpen;
    return load;
  }
  return parseProtocolFile(*bytes);
}

}  // namespace vamo
