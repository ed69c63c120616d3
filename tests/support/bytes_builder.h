#pragma once
// Little-endian byte builders for the small data files the tests make in memory.
#include <cstdint>
#include <string>
#include <vector>

namespace vamo::test {

struct Bytes {
  std::vector<uint8_t> data;
  Bytes& u8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
  Bytes& i32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return u16(static_cast<uint16_t>(u)).u16(static_cast<uint16_t>(u >> 16));
  }
  Bytes& zeros(size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  Bytes& text(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
};

// A UTF-16 LE file image of the given units (no byte-order mark is added).
std::vector<uint8_t> utf16Bytes(const std::u16string& units);

}  // namespace vamo::test
