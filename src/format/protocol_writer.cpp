/*
 * Converts between ProtocolSource, which holds only the variants in use, and the layout that
 * parseProtocolFile reads. validateProtocolSource has to pass before encodeProtocolFile, because
 * the encoder places values by offset without checking counts. protocolSourceOf goes the other
 * way; writing its result back drops skipped blocks, reserved values and whatever stands behind a
 * protocol's first empty variant.
 */
#include "format/protocol_writer.h"

namespace vamo {

namespace {

// Shifting the unsigned value puts the low byte first on any machine: 300 becomes 2C 01 00 00.
void put32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string at(const char* what, size_t index) {
  return std::string(what) + "[" + std::to_string(index) + "]";
}

}  // namespace

// Stops at the first problem and names its place with indexes from 0, as in
// "protocols[2].variants[0].programs[5]". Electrode numbers aren't checked, since any int32 fits.
std::optional<std::string> validateProtocolSource(const ProtocolSource& source) {
  if (source.protocols.size() > static_cast<size_t>(kMaxProtocols))
    return "protocols: at most " + std::to_string(kMaxProtocols) + " protocols are read";
  for (size_t p = 0; p < source.protocols.size(); ++p) {
    const auto& variants = source.protocols[p];
    const std::string protocol = at("protocols", p);
    if (variants.size() > static_cast<size_t>(kVariantsPerProtocol))
      return protocol + ".variants: at most " + std::to_string(kVariantsPerProtocol) + " variants";
    for (size_t v = 0; v < variants.size(); ++v) {
      const auto& programs = variants[v].programs;
      const std::string variant = protocol + at(".variants", v);
      // An empty variant would end the protocol's variants in the file.
      if (programs.empty()) return variant + ".programs: at least one program";
      if (programs.size() > static_cast<size_t>(kProgramsPerVariant))
        return variant + ".programs: at most " + std::to_string(kProgramsPerVariant) + " programs";
      // A 0 would end the list when the file is read, losing the programs behind it.
      for (size_t k = 0; k < programs.size(); ++k)
        if (programs[k] < 1) return variant + at(".programs", k) + ": program numbers start at 1";
    }
  }
  return std::nullopt;
}

std::vector<uint8_t> encodeProtocolFile(const ProtocolSource& source) {
  std::vector<uint8_t> bytes;
  encodeProtocolFile(source, bytes);
  return bytes;
}

void encodeProtocolFile(const ProtocolSource& source, std::vector<uint8_t>& bytes) {
  // assign overwrites old contents too, so the skip count, reserved fields and unused slots are 0
  // without being written. Two protocols take 64 + 2 * 1120 = 2304 bytes.
  bytes.assign(kProtocolHeaderSize + kProtocolRecordSize * source.protocols.size(), 0);
  bytes[0] = 'Q';
  bytes[1] = 'V';
  bytes[2] = 'A';
  bytes[3] = 2;
  bytes[6] = static_cast<uint8_t>(source.protocols.size());
  bytes[7] = static_cast<uint8_t>(source.protocols.size() >> 8);
  uint8_t* record = bytes.data() + kProtocolHeaderSize;
  for (const auto& variants : source.protocols) {
    for (size_t v = 0; v < variants.size(); ++v) {
      uint8_t* slot = record + 96 * v;
      for (size_t k = 0; k < variants[v].programs.size(); ++k)
        put32(slot + 4 * k, variants[v].programs[k]);
      // The sets start at 960, and the 4 bytes of reserved are stepped over: variant 1 fills 980
      // to 991.
      uint8_t* set = record + static_cast<size_t>(96 * kVariantsPerProtocol) + 16 * v;
      for (size_t e = 0; e < 3; ++e) put32(set + 4 + 4 * e, variants[v].electrodes[e]);
    }
    record += kProtocolRecordSize;
  }
}

// Relies on variantCounts, so indexProtocols must have run on the table. Negative program numbers
// are copied as they are, and such a source fails validation.
ProtocolSource protocolSourceOf(const ProtocolTable& table) {
  ProtocolSource source;
  for (int p = 0; p < table.protocolCount; ++p) {
    const auto& record = table.protocols[static_cast<size_t>(p)];
    auto& variants = source.protocols.emplace_back();
    for (int v = 0; v < table.variantCounts[static_cast<size_t>(p)]; ++v) {
      const auto& slot = record.variants[static_cast<size_t>(v)];
      const auto& set = record.electrodes[static_cast<size_t>(v)];
      auto& variant = variants.emplace_back();
      variant.programs.assign(slot.programs.begin(), slot.programs.begin() + slot.programCount());
      variant.electrodes = {set.inputA, set.inputB, set.outputC};
    }
  }
  return source;
}

}  // namespace vamo
