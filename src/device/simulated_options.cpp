/*
 * Turns option text into settings of the simulated device: a bounded number, a four-part version
 * and named faults. The version and fault parsers both rest on the number parser, so its
 * digits-only rule holds for them too. Bad text is reported through the return value, and the
 * caller's faults are then unchanged.
 */
#include "device/simulated_options.h"

namespace vamo {
std::optional<int> parseDecimal(const std::string& text, int low, int high) {
  // Nine digits at most keep the value within int, so stoi can't overflow. Signs and spaces are
  // refused; leading zeros pass.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int v = std::stoi(text);
  if (v < low || v > high) {
    return std::nullopt;
  }
  return v;
}

std::optional<DeviceVersion> parseDeviceVersion(const std::string& text) {
  DeviceVersion v{};
  size_t at = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    // The last part takes all the text left, so "1.2.3.4.5" fails on "4.5", while "1.2.3" fails
    // for want of a third dot.
    const size_t end = i + 1 < v.size() ? text.find('.', at) : text.size();
    if (end == std::string::npos) {
      return std::nullopt;
    }
    auto n = parseDecimal(text.substr(at, end - at), 0, 255);
    if (!n) {
      return std::nullopt;
    }
    v[i] = static_cast<uint8_t>(*n);
    at = end + 1;
  }
  return v;
}

bool applyDeviceFault(const std::string& text, DeviceFaults& f) {
  const size_t eq = text.find('=');
  const std::string name = text.substr(0, eq);
  // A name without a number means 1: "short-polls" shortens one poll, "short-polls=3" three.
  std::optional<int> n = 1;
  if (eq != std::string::npos) {
    n = parseDecimal(text.substr(eq + 1), 0, 1000000);
  } else if (name == "state-length") {
    return false;  // the length has to be given
  }
  if (!n) {
    return false;
  }
  if (name == "no-device") {
    f.noDevice = true;
  } else if (name == "held") {
    f.heldElsewhere = true;
  } else if (name == "unplug") {
    f.unplugAfter = *n;
  } else if (name == "no-reply") {
    f.noReply = true;
  } else if (name == "empty-replies") {
    f.emptyReplies = true;
  } else if (name == "wrong-type") {
    f.wrongType = true;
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
  } else if (name == "short-polls") {
    f.shortPolls = *n;
  } else if (name == "state-length" && *n <= 255) {
    // A larger length fails the condition and ends as an unknown name, since one byte has to hold
    // it.
    f.baseStateLength = *n;
  } else if (name == "unacknowledged-start") {
    f.unacknowledgedStarts = *n;
  } else if (name == "ignore-abort") {
    f.ignoredAborts = *n;
  } else if (name == "lost-start-ack") {
    f.lostStartAcks = *n;
  } else if (name == "idle-run-state") {
    f.idleRunStates = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace vamo
