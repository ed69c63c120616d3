/*
 * Builds protocol files in memory byte by byte and checks the table the parser makes of them:
 * records, variant counts and node map. The helpers write a 64-byte header and 1120-byte records,
 * so the tests can patch or cut the image at computed offsets. A header must come first, then 64
 * bytes for each skipped block, then the records. One test also parses several files into the same
 * load object and compares each result with a fresh parse.
 */
#include "format/protocol_table.h"

#include <gtest/gtest.h>

#include "support/bytes_builder.h"

namespace vamo {
namespace {

using test::Bytes;

Bytes protocolHeader(uint16_t skipBlocks, uint16_t count, const char* magic = "QVA",
                     uint8_t version = 2) {
  // 3 magic bytes, 1 version byte, two 16-bit counts and 56 zeros make 64 bytes. The magic must
  // have at least three characters, as exactly three are copied.
  Bytes b;
  b.text(std::string(magic, 3)).u8(version).u16(skipBlocks).u16(count).zeros(56);
  return b;
}

// A record whose first `variants` slots each hold the given programs and electrodes 1, 2, 3.
Bytes& addRecord(Bytes& b, int variants, std::vector<int32_t> programs = {5, 7}) {
  // Ten slots of 24 32-bit numbers take 960 bytes. Unused places are 0, which is what ends a
  // slot's program list and marks an empty slot.
  for (int v = 0; v < 10; ++v) {
    for (int k = 0; k < 24; ++k) {
      b.i32(v < variants && k < static_cast<int>(programs.size()) ? programs[static_cast<size_t>(k)]
                                                                  : 0);
    }
  }
  // All ten slots get electrodes, used or not: 160 bytes, completing the 1120. The numbers shift
  // with the slot, so slot 1 holds 2, 3, 4 and a read from the wrong slot shows.
  for (int v = 0; v < 10; ++v) b.i32(99).i32(v + 1).i32(v + 2).i32(v + 3);
  return b;
}

std::vector<ProtocolNode> mapOf(std::initializer_list<int> variantCounts) {
  Bytes b = protocolHeader(0, static_cast<uint16_t>(variantCounts.size()));
  for (int n : variantCounts) addRecord(b, n);
  ProtocolLoad load = parseProtocolFile(b.data);
  EXPECT_EQ(load.status, ProtocolLoadStatus::Loaded);
  return load.table.nodeMap;
}

TEST(ProtocolTable, NodeMapFollowsTheVariantCounts) {
  using N = ProtocolNode;
  // A protocol with exactly one variant gets a single node that points straight at it. Any other
  // count gets a node with variant -1 first, then one per variant, so 3 variants give 4 nodes and
  // 0 give 1.
  EXPECT_EQ(mapOf({1}), (std::vector<N>{{0, 0}}));
  EXPECT_EQ(mapOf({3}), (std::vector<N>{{0, -1}, {0, 0}, {0, 1}, {0, 2}}));
  EXPECT_EQ(mapOf({0}), (std::vector<N>{{0, -1}}));
  EXPECT_EQ(mapOf({1, 2}), (std::vector<N>{{0, 0}, {1, -1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(mapOf({10}).size(), 11u);
}

TEST(ProtocolTable, ReadsRecordsAfterTheSkippedChunks) {
  Bytes b = protocolHeader(2, 1);
  // Two skipped blocks of 64 bytes; the record then starts at 192.
  b.zeros(128);
  addRecord(b, 2, {12, 34, 56});
  ASSERT_EQ(b.data.size(), 192u + 1120u);
  ProtocolLoad load = parseProtocolFile(b.data);
  ASSERT_EQ(load.table.protocolCount, 1);
  const auto& record = load.table.protocols[0];
  EXPECT_EQ(load.table.variantCounts[0], 2);
  EXPECT_EQ(record.variants[1].programs[2], 56);
  EXPECT_EQ(record.variants[1].programCount(), 3);
  EXPECT_EQ(record.electrodes[1].inputA, 2);
  EXPECT_EQ(record.electrodes[1].outputC, 4);
}

TEST(ProtocolTable, VariantCountStopsAtTheFirstEmptySlotAndFullSlotsEndAtTheirEnd) {
  std::vector<int32_t> full(24);
  for (int k = 0; k < 24; ++k) full[static_cast<size_t>(k)] = k + 1;
  Bytes b = protocolHeader(0, 1);
  addRecord(b, 1, full);
  // Slot 2 in use behind an empty slot 1: not counted.
  b.data[64 + 2 * 96] = 9;
  ProtocolLoad load = parseProtocolFile(b.data);
  EXPECT_EQ(load.table.variantCounts[0], 1);
  EXPECT_EQ(load.table.protocols[0].variants[0].programCount(), 24);
}

TEST(ProtocolTable, WrongHeaderGivesNoProtocols) {
  struct Case {
    const char* magic;
    uint8_t version;
  };
  for (auto c : {Case{"QVA", 1}, Case{"QVB", 2}, Case{"qva", 2}}) {
    Bytes b = protocolHeader(0, 1, c.magic, c.version);
    addRecord(b, 1);
    ProtocolLoad load = parseProtocolFile(b.data);
    EXPECT_EQ(load.status, ProtocolLoadStatus::WrongHeader) << c.magic << int(c.version);
    EXPECT_EQ(load.table.protocolCount, 0);
    EXPECT_TRUE(load.table.nodeMap.empty());
  }
  EXPECT_EQ(parseProtocolFile(std::vector<uint8_t>{'Q', 'V'}).status,
            ProtocolLoadStatus::WrongHeader);
}

TEST(ProtocolTable, MissingRecordsReadAsEmptyAndTheCountIsCapped) {
  Bytes b = protocolHeader(0, 3);
  addRecord(b, 2);
  // Only 100 bytes of the second record exist, so its electrodes, 960 bytes in, and the whole
  // third record read as 0.
  b.data.resize(b.data.size() + 100, 0);
  b.data[64 + 1120] = 8;  // the second record is cut after its first bytes
  ProtocolLoad load = parseProtocolFile(b.data);
  ASSERT_EQ(load.table.protocolCount, 3);
  EXPECT_EQ(load.table.variantCounts, (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(load.table.protocols[1].variants[0].programs[0], 8);
  EXPECT_EQ(load.table.protocols[1].electrodes[0].inputA, 0);

  Bytes many = protocolHeader(0, 65535);
  EXPECT_EQ(parseProtocolFile(many.data).table.protocolCount, 200);
}

bool sameTable(const ProtocolTable& a, const ProtocolTable& b) {
  // The sizes are compared first, because the loop below indexes both tables with the same p.
  if (a.protocolCount != b.protocolCount || a.protocols.size() != b.protocols.size() ||
      a.variantCounts != b.variantCounts || a.nodeMap != b.nodeMap) {
    return false;
  }
  for (size_t p = 0; p < a.protocols.size(); ++p) {
    for (size_t v = 0; v < a.protocols[p].variants.size(); ++v) {
      const ElectrodeSet& x = a.protocols[p].electrodes[v];
      const ElectrodeSet& y = b.protocols[p].electrodes[v];
      if (a.protocols[p].variants[v].programs != b.protocols[p].variants[v].programs ||
          x.reserved != y.reserved || x.inputA != y.inputA || x.inputB != y.inputB ||
          x.outputC != y.outputC) {
        return false;
      }
    }
  }
  return true;
}

// A load kept from an earlier file reads the next one exactly as a fresh load does, whatever the
// earlier one held: more records, fewer, or none.
TEST(ProtocolTable, AKeptLoadReadsAsAFreshOne) {
  Bytes full = protocolHeader(0, 3);
  // The innermost call runs first, giving records with 10, 1 and 4 variants.
  addRecord(addRecord(addRecord(full, 10, {1, 2, 3}), 1), 4, std::vector<int32_t>(24, 9));
  Bytes cut = protocolHeader(1, 200);
  cut.zeros(64);
  addRecord(cut, 2);
  cut.data.resize(cut.data.size() + 500, 0);
  // The byte lies 200 into the cut second record, in slot 2 behind two empty slots. It affects no
  // variant count, so only comparing the programs themselves can reveal a stale value here.
  cut.data[cut.data.size() - 300] = 6;
  Bytes wrong = protocolHeader(0, 3, "QVA", 3);
  const std::vector<std::vector<uint8_t>> files{full.data, cut.data, wrong.data, full.data,
                                                cut.data};
  ProtocolLoad kept;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    parseProtocolFile(files[i], kept);
    const ProtocolLoad fresh = parseProtocolFile(files[i]);
    EXPECT_EQ(kept.status, fresh.status);
    EXPECT_TRUE(sameTable(kept.table, fresh.table));
  }
}

TEST(ProtocolTable, MissingFileCannotBeOpened) {
  EXPECT_EQ(loadProtocolFile("/nonexistent/ktprot2.spb").status, ProtocolLoadStatus::CannotOpen);
}

}  // namespace
}  // namespace vamo
