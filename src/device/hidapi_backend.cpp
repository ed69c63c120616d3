// The real device through hidapi (hidraw on Linux). Reports carry no report numbers, so a read
// returns the 64 payload bytes and a write starts with the report ID 0.
#include <hidapi.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

#include "device/device_hold.h"
#include "device/hid_backend.h"

namespace vamo {
namespace {

std::string narrow(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) {
    out += *text < 0x80 ? static_cast<char>(*text) : '?';
  }
  return out;
}

class HidapiBackend : public HidBackend {
 public:
  HidapiBackend() { hid_init(); }
  ~HidapiBackend() override {
    releaseDevice();
    hid_exit();
  }
  HidapiBackend(const HidapiBackend&) = delete;
  HidapiBackend& operator=(const HidapiBackend&) = delete;

  bool open(int vendorId, int productId) override {
    close();
    hold_.startSearch();
    hid_device_info* list = hid_enumerate(static_cast<unsigned short>(vendorId),
                                          static_cast<unsigned short>(productId));
    for (hid_device_info* d = list; d != nullptr && device_ == nullptr; d = d->next) {
      // A device another program holds is not there for this one. The lock is on the device
      // node itself, so every program of every user finds the same one.
      if (d->vendor_id == vendorId && d->product_id == productId && d->path != nullptr &&
          hold_.take(d->path, LockFile::Existing) == LockResult::Taken) {
        device_ = hid_open_path(d->path);
        if (device_ == nullptr) {
          hold_.letGo();  // a device this program can't open is not kept from the others
        }
      }
    }
    hid_free_enumeration(list);
    return device_ != nullptr;
  }

  bool write(const WireReport& report) override {
    if (device_ == nullptr) {
      return false;
    }
    discardPending();
    return hid_write(device_, report.data(), report.size()) >= 0;
  }

  bool read(DeviceReport& payload, int timeoutMs) override {
    if (device_ == nullptr) {
      return false;
    }
    DeviceReport incoming{};
    const int n = hid_read_timeout(device_, incoming.data(), incoming.size(), timeoutMs);
    // Every reply of the device fills the report: a shorter one is no reply, and zeros in
    // place of the missing bytes would read as data.
    if (n < static_cast<int>(incoming.size())) {
      return false;
    }
    payload = incoming;
    return true;
  }

  void close() override {
    if (device_ != nullptr) {
      hid_close(device_);
    }
    device_ = nullptr;
  }

  void releaseDevice() override {
    close();
    hold_.letGo();
  }

  std::optional<std::string> heldElsewhere() const override { return hold_.heldElsewhere(); }

  std::vector<HidDeviceInfo> enumerate(int vendorId) override {
    std::vector<HidDeviceInfo> found;
    hid_device_info* list = hid_enumerate(static_cast<unsigned short>(vendorId), 0);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
      found.push_back(
          {d->vendor_id, d->product_id, d->path ? d->path : "", narrow(d->product_string)});
    }
    hid_free_enumeration(list);
    return found;
  }

  OpenCheck checkOpen(const std::string& path) override {
    hid_device* d = hid_open_path(path.c_str());
    if (d != nullptr) {
      hid_close(d);
      return OpenCheck::Opened;
    }
#ifndef _WIN32
    // hidraw paths are device nodes: tell a missing permission from other failures.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), R_OK | W_OK) != 0) {
      return OpenCheck::NoAccess;
    }
#endif
    return OpenCheck::Failed;
  }

 private:
  // Reports already waiting were not asked for by the request about to be written: drop them,
  // so the next read is its answer. Bounded, so a device that never stops sending can't hold
  // the caller (the kernel keeps a few dozen reports at most).
  void discardPending() {
    DeviceReport sink{};
    for (int k = 0; k < 256; ++k) {
      if (hid_read_timeout(device_, sink.data(), sink.size(), 0) <= 0) {
        return;
      }
    }
  }

  hid_device* device_ = nullptr;
  DeviceHold hold_;
};

}  // namespace

std::unique_ptr<HidBackend> makeHidapiBackend() {
  return std::make_unique<HidapiBackend>();
}

}  // namespace vamo
