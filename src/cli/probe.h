#pragma once
// vamo-cli probe on a given backend, so that tests can run it against a scripted bus.
#include <filesystem>
#include <ostream>

#include "device/hid_backend.h"

namespace vamo::cli {

// Lists the devices of the vendor present on the backend and whether the one the settings of the
// data folder name opens, with what to do when it doesn't. 0 when it opens, else 1.
int probeDevices(const std::filesystem::path& dataDir, HidBackend& backend, std::ostream& out);
// What probe says in a build without hidapi, or (built) when hidapi's library can't be loaded.
// Always 1.
int probeWithoutHidapi(const std::filesystem::path& dataDir, std::ostream& out, bool built = false);

}  // namespace vamo::cli
