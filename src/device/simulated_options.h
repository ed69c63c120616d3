#pragma once
// The simulated device as a command line sets it up (vamo-demo): a firmware version written
// A.B.C.D, and faults by name, NAME or NAME=N.
#include <optional>
#include <string>

#include "device/simulated_device.h"

namespace vamo {

// Four numbers 0 to 255 separated by dots; nothing else.
std::optional<DeviceVersion> parseFirmwareVersion(const std::string& text);
// Switches the named fault on; false for a name that is no fault or a count that is no number.
bool applySimulatedFault(const std::string& text, DeviceFaults& faults);
// The names applySimulatedFault knows, for help texts.
const char* simulatedFaultNames();

}  // namespace vamo
