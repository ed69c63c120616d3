#include "device/simulated_options.h"

#include <charconv>

namespace vamo {

namespace {

std::optional<int> number(const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || at != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<DeviceVersion> parseFirmwareVersion(const std::string& text) {
  DeviceVersion v{};
  size_t at = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t end = i + 1 < v.size() ? text.find('.', at) : text.size();
    if (end == std::string::npos) {
      return std::nullopt;
    }
    const std::optional<int> n = number(text.substr(at, end - at), 0, 255);
    if (!n) {
      return std::nullopt;
    }
    v[i] = static_cast<uint8_t>(*n);
    at = end + 1;
  }
  return v;
}

bool applySimulatedFault(const std::string& text, DeviceFaults& f) {
  const size_t eq = text.find('=');
  const std::string name = text.substr(0, eq);
  std::optional<int> n = 1;
  if (eq != std::string::npos) {
    n = number(text.substr(eq + 1), 0, 1000000);
  }
  if (!n) {
    return false;
  }
  if (name == "no-device") {
    f.noDevice = true;
  } else if (name == "unplug") {
    f.unplugAfter = *n;
  } else if (name == "no-reply") {
    f.noReply = true;
  } else if (name == "empty-replies") {
    f.emptyReplies = true;
  } else if (name == "wrong-header") {
    f.wrongHeader = true;
  } else if (name == "corrupt-control") {
    f.corruptControl = *n;
  } else if (name == "corrupt-index") {
    f.corruptIndex = *n;
  } else if (name == "corrupt-therapy") {
    f.corruptTherapy = *n;
  } else if (name == "old-version") {
    f.oldVersion = true;
  } else if (name == "busy") {
    f.busy = true;
  } else if (name == "empty-polls") {
    f.emptyPolls = *n;
  } else if (name == "silent-polls") {
    f.silentPolls = *n;
  } else if (name == "base-state-length" && *n <= 255) {
    f.baseStateLength = *n;
  } else if (name == "unacknowledged-starts") {
    f.unacknowledgedStarts = *n;
  } else if (name == "ignored-aborts") {
    f.ignoredAborts = *n;
  } else {
    return false;
  }
  return true;
}

const char* simulatedFaultNames() {
  return "no-device, unplug=N, no-reply, empty-replies, wrong-header, corrupt-control=N, "
         "corrupt-index=N, corrupt-therapy=N, old-version, busy, empty-polls=N, silent-polls=N, "
         "base-state-length=N, unacknowledged-starts=N, ignored-aborts=N";
}

}  // namespace vamo
