#pragma once
// Reports and requests as the hex text the tests compare them with ("C0 02 A4 00").
#include <cstdint>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "device/device_report.h"

namespace vamo::test {

inline std::string hex(std::span<const uint8_t> bytes) {
  std::string out;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X", v);
    if (!out.empty()) out += ' ';
    out += b;
  }
  return out;
}

inline std::string hex(const Request& r) {
  return hex(r.meaningful());
}

// A report whose first bytes are the given hex, zero behind them.
inline DeviceReport report(std::string_view text) {
  DeviceReport r{};
  std::istringstream in{std::string(text)};
  unsigned v = 0;
  size_t i = 0;
  while (i < r.size() && in >> std::hex >> v) r[i++] = static_cast<uint8_t>(v);
  return r;
}

}  // namespace vamo::test
