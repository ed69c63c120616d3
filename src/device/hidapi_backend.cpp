// The real device through hidapi (hidraw on Linux). Reports carry no report numbers, so a read
// returns the 64 payload bytes and a write starts with the report ID 0.
#include "device/hidapi_calls.h"
#ifndef _WIN32
#include <unistd.h>
#endif
#ifdef VAMO_HIDAPI_LIBRARY
#include <dlfcn.h>
#endif

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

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

#ifdef VAMO_HIDAPI_LIBRARY
// Every function or none: a library without one of them is not the hidapi this was built for.
template <typename F>
bool take(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(::dlsym(library, name));
  return into != nullptr;
}
#endif

class HidapiBackend : public HidBackend {
 public:
  explicit HidapiBackend(std::function<const HidapiCalls*()> load) : load_(std::move(load)) {}
  ~HidapiBackend() override {
    releaseDevice();
    if (calls_ != nullptr) {
      calls_->exit();
    }
  }
  HidapiBackend(const HidapiBackend&) = delete;
  HidapiBackend& operator=(const HidapiBackend&) = delete;

  bool open(int vendorId, int productId) override {
    close();
    if (hid() == nullptr) {
      return false;  // without hidapi no device is present
    }
    hold_.startSearch();
    hid_device_info* list = hid()->enumerate(static_cast<unsigned short>(vendorId),
                                             static_cast<unsigned short>(productId));
    for (hid_device_info* d = list; d != nullptr && device_ == nullptr; d = d->next) {
      // A device another program holds is not there for this one. The lock is on the device
      // node itself, so every program of every user finds the same one.
      if (d->vendor_id == vendorId && d->product_id == productId && d->path != nullptr &&
          hold_.take(d->path, LockFile::Existing) == LockResult::Taken) {
        device_ = hid()->openPath(d->path);
        if (device_ == nullptr) {
          hold_.letGo();  // a device this program can't open is not kept from the others
        }
      }
    }
    hid()->freeEnumeration(list);
    return device_ != nullptr;
  }

  bool write(const WireReport& report) override {
    if (device_ == nullptr) {
      return false;
    }
    discardPending();
    return hid()->write(device_, report.data(), report.size()) >= 0;
  }

  bool read(DeviceReport& payload, int timeoutMs) override {
    if (device_ == nullptr) {
      return false;
    }
    DeviceReport incoming{};
    const int n = hid()->readTimeout(device_, incoming.data(), incoming.size(), timeoutMs);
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
      hid()->close(device_);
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
    if (hid() == nullptr) {
      return found;
    }
    hid_device_info* list = hid()->enumerate(static_cast<unsigned short>(vendorId), 0);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
      found.push_back(
          {d->vendor_id, d->product_id, d->path ? d->path : "", narrow(d->product_string)});
    }
    hid()->freeEnumeration(list);
    return found;
  }

  OpenCheck checkOpen(const std::string& path) override {
    hid_device* d = hid() != nullptr ? hid()->openPath(path.c_str()) : nullptr;
    if (d != nullptr) {
      hid()->close(d);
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
  // hidapi, made ready for this backend on the first call that needs it; nullptr without it.
  const HidapiCalls* hid() {
    if (!loaded_) {
      loaded_ = true;
      calls_ = load_();
      if (calls_ != nullptr) {
        calls_->init();
      }
    }
    return calls_;
  }

  // Reports already waiting were not asked for by the request about to be written: drop them,
  // so the next read is its answer. Bounded, so a device that never stops sending can't hold
  // the caller (the kernel keeps a few dozen reports at most).
  void discardPending() {
    DeviceReport sink{};
    for (int k = 0; k < 256; ++k) {
      if (hid()->readTimeout(device_, sink.data(), sink.size(), 0) <= 0) {
        return;
      }
    }
  }

  std::function<const HidapiCalls*()> load_;
  bool loaded_ = false;
  const HidapiCalls* calls_ = nullptr;
  hid_device* device_ = nullptr;
  DeviceHold hold_;
};

}  // namespace

const HidapiCalls* systemHidapi() {
#ifdef VAMO_HIDAPI_LIBRARY
  // Loaded once for the whole program and kept.
  static const HidapiCalls* const loaded = []() -> const HidapiCalls* {
    void* library = ::dlopen(VAMO_HIDAPI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      return nullptr;
    }
    static HidapiCalls calls;
    if (take(library, "hid_init", calls.init) && take(library, "hid_exit", calls.exit) &&
        take(library, "hid_enumerate", calls.enumerate) &&
        take(library, "hid_free_enumeration", calls.freeEnumeration) &&
        take(library, "hid_open_path", calls.openPath) && take(library, "hid_close", calls.close) &&
        take(library, "hid_write", calls.write) &&
        take(library, "hid_read_timeout", calls.readTimeout)) {
      return &calls;
    }
    ::dlclose(library);
    return nullptr;
  }();
  return loaded;
#else
  static const HidapiCalls linked = linkedHidapiCalls();
  return &linked;
#endif
}

std::unique_ptr<HidBackend> makeHidapiBackend(std::function<const HidapiCalls*()> load) {
  return std::make_unique<HidapiBackend>(std::move(load));
}

std::unique_ptr<HidBackend> makeHidapiBackend() {
  return makeHidapiBackend(systemHidapi);
}

bool hidapiLoads() {
  return systemHidapi() != nullptr;
}

}  // namespace vamo
