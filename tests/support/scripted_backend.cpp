/*
 * Plays a scripted device and logs what is asked of it. open() picks a device from the list,
 * read() takes replies from the front of the queue, and both log failed attempts as well as
 * successful ones. The open state and path are shared by all of these calls, and the query methods
 * work out their answers from the log alone.
 */
#include "support/scripted_backend.h"

#include <algorithm>
#include <utility>

namespace vamo::test {

void ScriptedBackend::plugIn(int vendorId, int productId, std::string path, OpenCheck access,
                             std::string product) {
  devices.push_back({vendorId, productId, std::move(path), std::move(product), access});
}

int ScriptedBackend::count(Call::Kind kind) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [kind](const Call& c) { return c.kind == kind; }));
}

std::vector<WireReport> ScriptedBackend::writes() const {
  std::vector<WireReport> out;
  for (const Call& c : calls) {
    if (c.kind == Call::Kind::Write) out.push_back(c.bytes);
  }
  return out;
}

std::vector<DeviceReport> ScriptedBackend::payloads() const {
  std::vector<DeviceReport> out;
  for (const WireReport& w : writes()) {
    DeviceReport r{};
    // Skips the report ID in byte 0, so payload byte 0 is wire byte 1.
    std::copy(w.begin() + 1, w.end(), r.begin());
    out.push_back(r);
  }
  return out;
}

std::vector<std::string> ScriptedBackend::openedPaths() const {
  std::vector<std::string> out;
  for (const Call& c : calls) {
    if (c.kind == Call::Kind::Open && c.ok) out.push_back(c.path);
  }
  return out;
}

bool ScriptedBackend::open(int vendorId, int productId) {
  Call call;
  call.kind = Call::Kind::Open;
  call.vendorId = vendorId;
  call.productId = productId;
  // The earlier device is let go before the search, so a failed open leaves the backend closed
  // even if it was open before.
  open_ = false;
  openPath_.clear();
  // Copied at each open, so heldElsewhere() tells of the latest attempt; changing heldBy shows
  // only after the next open().
  heldNow_ = heldBy;
  // A held device is modelled as an empty bus. Otherwise the first device with both IDs and Opened
  // access is taken, so a refused one is passed over for a later match.
  for (const Device& d : heldBy ? std::vector<Device>{} : devices) {
    if (d.vendorId == vendorId && d.productId == productId && d.access == OpenCheck::Opened) {
      open_ = true;
      openPath_ = d.path;
      break;
    }
  }
  call.ok = isOpen();
  call.path = openPath_;
  calls.push_back(std::move(call));
  return isOpen();
}

bool ScriptedBackend::write(const WireReport& report) {
  Call call;
  call.kind = Call::Kind::Write;
  call.bytes = report;
  call.ok = isOpen() && !failWrites;
  calls.push_back(call);
  return call.ok;
}

bool ScriptedBackend::read(DeviceReport& payload, int timeoutMs) {
  Call call;
  call.kind = Call::Kind::Read;
  call.timeoutMs = timeoutMs;
  Reply next = timeOut();
  if (isOpen() && !replies.empty()) {
    next = replies.front();
    replies.pop_front();
  }
  if (next.kind == Reply::Kind::Unplug) {
    // Must come before openPath_ is cleared, since the path selects what to remove. Later opens no
    // longer find the device until it is plugged in again.
    std::erase_if(devices, [this](const Device& d) { return d.path == openPath_; });
    open_ = false;
    openPath_.clear();
  }
  call.ok = isOpen() && next.kind == Reply::Kind::Report;
  // The payload is written only on success; after any failure the caller's buffer keeps its old
  // contents.
  if (call.ok) payload = next.report;
  calls.push_back(call);
  return call.ok;
}

void ScriptedBackend::close() {
  Call call;
  call.kind = Call::Kind::Close;
  call.ok = true;
  calls.push_back(call);
  open_ = false;
  openPath_.clear();
}

std::vector<HidDeviceInfo> ScriptedBackend::enumerate(int vendorId) {
  std::vector<HidDeviceInfo> out;
  for (const Device& d : devices) {
    if (d.vendorId == vendorId) out.push_back({d.vendorId, d.productId, d.path, d.product});
  }
  return out;
}

OpenCheck ScriptedBackend::checkOpen(const std::string& path) {
  for (const Device& d : devices) {
    if (d.path == path) return d.access;
  }
  return OpenCheck::Failed;
}

}  // namespace vamo::test
