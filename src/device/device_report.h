#pragma once
// One HID report as the link hands it over: 64 payload bytes (on the wire a report ID 0 precedes
// them), and a request: the bytes the host means, and how many of them it hands to send.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vamo {

inline constexpr size_t kReportSize = 64;
inline constexpr size_t kWireReportSize = 65;

using DeviceReport = std::array<uint8_t, kReportSize>;

struct Request {
  DeviceReport bytes{};  // the meaningful bytes, zero behind them
  size_t length = 0;     // how many bytes are meaningful: what send writes before the fill
  std::span<const uint8_t> meaningful() const { return {bytes.data(), length}; }
};

}  // namespace vamo
