#pragma once
// What the device reports of itself: the state of its run and its firmware version.
#include <array>
#include <cstdint>

namespace vamo {

// Device states as the base-state and run-state replies report them.
inline constexpr uint8_t kStateIdle = 0;
inline constexpr uint8_t kStateFinished = 15;  // a run has ended; nothing runs
inline constexpr uint8_t kStateProgram = 17;
inline constexpr uint8_t kStatePause = 18;
inline constexpr uint8_t kStateWaiting = 20;  // waits for the operator to continue

// 0 and 15: the device runs nothing (in a run-state reply: the run has ended).
constexpr bool runsNothing(int state) {
  return state == kStateIdle || state == kStateFinished;
}

// The device's firmware version, bytes 6, 7, 14 and 15 of a base-state reply, in that order.
using DeviceVersion = std::array<uint8_t, 4>;

}  // namespace vamo
