/*
 * Reports whether the configured device can be reached, as text on the given stream and 0 or 1 as
 * the result. Both entry points first print the vendor and product ids through printConfigured;
 * one then explains why there is no hidapi, the other lists the vendor's devices and tries to open
 * those with the configured product id. Three flags gathered over that list decide the closing
 * advice and the result.
 */
#include "cli/probe.h"

#include <cstdio>
#include <string>

#include "device/device_ids.h"
#include "device/device_lock.h"
#include "format/settings.h"

namespace vamo::cli {
namespace {

constexpr const char* kUdevRule = "70-vamo-device.rules";

// The mask keeps the text to four hex digits, which fit the buffer with their terminator: 0x1A
// gives "001A".
std::string idText(int id) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", id & 0xFFFF);
  return b;
}

Settings printConfigured(const std::filesystem::path& dataDir, std::ostream& out) {
  Settings settings = loadSettings(dataDir / kSettingsFileName);
  out << "configured device: vendor " << idText(kDeviceVendorId) << ", product "
      << idText(settings.productId) << "\n";
  return settings;
}

}  // namespace

int probeWithoutHidapi(const std::filesystem::path& dataDir, std::ostream& out, bool built) {
  printConfigured(dataDir, out);
  out << (built ? "hidapi's library could not be loaded (is libhidapi-hidraw0 installed?)"
                : "this vamo-cli was built without hidapi")
      << ": it cannot reach a real device\n";
  return 1;
}

int probeDevices(const std::filesystem::path& dataDir, HidBackend& backend, std::ostream& out) {
  const Settings settings = printConfigured(dataDir, out);
  // Asked by vendor alone, so that a device with another product id is still listed and a wrong
  // setting can be noticed.
  const auto devices = backend.enumerate(kDeviceVendorId);
  if (devices.empty()) {
    out << "no HID device with vendor id " << idText(kDeviceVendorId)
        << " is present: the device is not attached, or not switched on\n";
    return 1;
  }
  bool usable = false, denied = false, matched = false;
  for (const HidDeviceInfo& d : devices) {
    const bool match = d.productId == settings.productId;
    out << idText(d.vendorId) << ":" << idText(d.productId) << "  " << d.path;
    if (!d.product.empty()) {
      out << "  \"" << d.product << "\"";
    }
    if (match) {
      // The link takes the first matching device that opens; later ones are spares.
      const OpenCheck check = usable ? OpenCheck::Failed : backend.checkOpen(d.path);
      // usable still tells about the earlier devices here, as it is updated only below. Once one
      // has opened, later matches aren't tried; their placeholder Failed sets neither usable nor
      // denied.
      if (!usable) {
        out << (check == OpenCheck::Opened     ? "  matches, opens"
                : check == OpenCheck::NoAccess ? "  matches, no access"
                                               : "  matches, cannot be opened");
      } else {
        out << "  matches (not used: an earlier one opens)";
      }
      usable = usable || check == OpenCheck::Opened;
      denied = denied || check == OpenCheck::NoAccess;
      matched = true;
    } else {
      out << "  other product";
    }
    out << "\n";
    if (auto pid = deviceLockHolder(d.path)) {
      // A holder without a positive process id is reported without a number.
      out << "  in use by another program"
          << (*pid > 0 ? " (process " + std::to_string(*pid) + ")" : std::string()) << "\n";
    }
  }
  if (!matched) {
    out << "none of them has the configured product id " << idText(settings.productId)
        << " (set in " << kSettingsFileName << ")\n";
  }
  // The advice is left out when another matching device opened, even if one was denied.
  if (!usable && denied) {
    out << "this user may not open the device: the udev rule is missing. Install it with\n"
        << "  sudo install -m 644 packaging/linux/" << kUdevRule << " /etc/udev/rules.d/\n"
        << "  sudo udevadm control --reload && sudo udevadm trigger\n"
        << "then unplug the device and plug it in again.\n";
  }
  return usable ? 0 : 1;
}

}  // namespace vamo::cli
