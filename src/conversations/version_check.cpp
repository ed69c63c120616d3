/*
 * Judges a device's version against the required one, writes versions as dotted text and packs
 * both into the question for the dialog.
 */
#include "conversations/version_check.h"

#include <cstddef>

namespace vamo {

bool VersionSufficient(const DeviceVersion& version) {
  for (std::size_t i = 0; i < version.size(); ++i) {
    if (version[i] < requiredVersion[i]) {
      return false;
    }
  }
  return true;
}

std::u16string FormatVersion(const DeviceVersion& version) {
  std::u16string text;
  for (std::size_t i = 0; i < version.size(); ++i) {
    if (i > 0) {
      text += u'.';
    }
    for (char c : std::to_string(version[i])) {
      text += static_cast<char16_t>(c);
    }
  }
  return text;
}

}  // namespace vamo

namespace vamo {

Update versionQuestion(const DeviceVersion& device) {
  Update u = Update::of(UpdateKind::AskVersion);
  u.required = requiredVersion;
  u.device = device;
  return u;
}

}  // namespace vamo
