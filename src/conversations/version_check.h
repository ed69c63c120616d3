#pragma once
// The device version check shared by the download and status dialogs, and the question it asks
// when the device's firmware is too old.
#include <string>

#include "conversations/update.h"
#include "device/device_states.h"

namespace vamo {

inline constexpr DeviceVersion requiredVersion{1, 0, 0, 0};

// True when every byte is at least requiredVersion's byte at the same place (compared one by
// one, not as a number).
bool VersionSufficient(const DeviceVersion& version);
// "%d.%d.%d.%d" of the four unsigned bytes: at most 15 characters.
std::u16string FormatVersion(const DeviceVersion& version);
// TVersionForm's question: the required version and this device's.
Update versionQuestion(const DeviceVersion& device);

}  // namespace vamo
