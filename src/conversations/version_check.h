#pragma once
// The device version check shared by the download and status dialogs.
#include <string>

#include "conversations/process_values.h"

namespace vamo {

inline constexpr DeviceVersion requiredVersion{1, 0, 0, 0};

// True when every byte is at least requiredVersion's byte at the same place (compared one by
// one, not as a number).
bool VersionSufficient(const DeviceVersion& version);
// "%d.%d.%d.%d" of the four unsigned bytes: at most 15 characters.
std::u16string FormatVersion(const DeviceVersion& version);

}  // namespace vamo
