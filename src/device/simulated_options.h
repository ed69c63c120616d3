#pragma once
// The simulated device's settings as the command lines give them (vamo-cli simulate and
// download, vamo-demo): a version A.B.C.D and the faults by name.
#include <optional>
#include <string>

#include "device/simulated_device.h"

namespace vamo {

// The fastest the simulated device runs, in device seconds per second, wherever it is offered:
// an hour a second, so that a poll every 200 ms still sees each item of a list of short items.
inline constexpr int kMaxDeviceSpeed = 3600;

// "A.B.C.D", each 0 to 255.
// A decimal number from low to high, digits only (at most 9 of them), as the options and the
// command line's items write their numbers.
std::optional<int> parseDecimal(const std::string& text, int low, int high);

std::optional<DeviceVersion> parseDeviceVersion(const std::string& text);

// NAME or NAME=N switches one fault on; false for a name that is no fault or a bad count.
bool applyDeviceFault(const std::string& text, DeviceFaults& faults);

// The names applyDeviceFault knows, for a help text.
inline constexpr const char* kDeviceFaultHelp =
    "no-device, unplug=N, no-reply, empty-replies, wrong-header, wrong-type, corrupt-control[=N], "
    "corrupt-index[=N], corrupt-therapy[=N], old-version, busy, empty-polls[=N], "
    "silent-polls[=N], short-polls[=N], state-length=N, unacknowledged-start[=N], "
    "ignore-abort[=N], lost-start-ack[=N], idle-run-state, held";

}  // namespace vamo
