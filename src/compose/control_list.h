#pragma once
// The control list the operator composes for the device: at most 20 programs, pauses and waits.
#include <array>
#include <cstdint>

namespace vamo {

inline constexpr int kMaxControlItems = 20;
inline constexpr int32_t kKindProgram = 'P';
inline constexpr int32_t kKindPause = 'T';
inline constexpr int32_t kKindWait = 'W';

struct ControlItem {
  int32_t kind = 0;
  int32_t program = 0;
  int32_t firstStep = 0;  // written by the download image just before a download
  int32_t stepCount = 0;  // likewise
  int32_t seconds = 0;
  bool operator==(const ControlItem&) const = default;
};

struct ControlList {
  int32_t count = 0;
  int32_t selected = 0;  // the selected line, also the insertion position: 0 to count
  std::array<ControlItem, kMaxControlItems> items{};
};

}  // namespace vamo
