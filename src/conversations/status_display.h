#pragma once
// The status dialog's display routines as pure functions: what a list box or a bar shows for a
// value. The conversation keeps the state around them (lastPower, statusShown, baseNotice).
#include <cstdint>
#include <string>
#include <vector>

#include "compose/control_list.h"
#include "format/language_texts.h"

namespace vamo {

inline constexpr int kStatusNameWidth = 45;  // program names in the status dialog's list

// PowerProgressBar's position: (value - 109) held within 0 to 26, times 100, divided by 26.
int ShowPower(int value);
// The line of a time box: "  %2d:%02d" of the seconds; minutes are not limited to 59.
std::u16string ShowTime(uint16_t seconds);
// ProgProgressBar's position: 100 - remaining x 100 / total, held within 0 to 100; a total of 0
// shows 0, as nothing of an empty list has been done.
int ShowProgress(int remaining, int total);
// The listTexts number of a device state's status text: 0 and 15 13, 17 14, 18 15, 20 16, any
// other state 0.
int ShowStatusText(int state);
// The lines of the program list: "%3d " and the program name text of width 45 for a program,
// listTexts 1 and "%2d:%02d" for a pause, listTexts 3 for a wait, no line for any other kind.
std::vector<std::u16string> ShowProgramList(const ControlList& list, const LanguageTexts& texts);

}  // namespace vamo
