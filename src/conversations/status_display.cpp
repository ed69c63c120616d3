/*
 * Turns device values and the control list into what the status dialog shows, each result computed
 * from the arguments alone, so calls need no order.
 */
#include "conversations/status_display.h"

#include <algorithm>

#include "base/u16.h"
#include "device/device_states.h"

namespace vamo {

int ShowPower(int value) {
  // Multiplying before the division keeps the steps fine: 122 gives 13 * 100 / 26 = 50, and 135 or
  // more gives 100.
  return std::clamp(value - 109, 0, 26) * 100 / 26;
}

std::u16string ShowTime(uint16_t seconds) {
  return format16("  %2d:%02d", seconds / 60, seconds % 60);
}

int ShowProgress(int remaining, int total) {
  if (total == 0) {
    return 0;
  }
  // The 64-bit product cannot overflow. The quotient is cut, so 1 left of 300 already shows 100;
  // more remaining than total goes negative and is clamped to 0.
  const int64_t done = 100 - int64_t{remaining} * 100 / total;
  return static_cast<int>(std::clamp<int64_t>(done, 0, 100));
}

int ShowStatusText(int state) {
  switch (state) {
    case kStateIdle:
    case kStateFinished:
      return 13;
    case kStateProgram:
      return 14;
    case kStatePause:
      return 15;
    case kStateWaiting:
      return 16;
    default:
      return 0;
  }
}

std::vector<std::u16string> ShowProgramList(const ControlList& list, const LanguageTexts& texts) {
  std::vector<std::u16string> lines;
  // A negative or oversized count must not drive the index below.
  const int count = std::clamp(list.count, 0, kMaxControlItems);
  for (int i = 0; i < count; ++i) {
    const ControlItem& item = list.items[static_cast<size_t>(i)];
    // An unknown kind is skipped, so later line numbers fall behind item numbers.
    if (item.kind == kKindProgram) {
      lines.push_back(format16("%3d ", item.program) +
                      deviceProgramNameText(texts, item.program, kStatusNameWidth));
    } else if (item.kind == kKindPause) {
      lines.push_back(listTextLine(texts, 1) +
                      format16("%2d:%02d", item.seconds / 60, item.seconds % 60));
    } else if (item.kind == kKindWait) {
      lines.push_back(listTextLine(texts, 3));
    }
  }
  return lines;
}

}  // namespace vamo
