// The hid_* functions of hidapi, answered from the fake bus of fake_hidapi.h.
#include "support/fake_hidapi.h"

#include <hidapi/hidapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "device/hidapi_calls.h"

// Answers hidapi's calls from one in-process bus that the test fills and inspects. Enumerate,
// open, close, write and read each add a line to the bus's call record, while init, exit, handles
// and lists are counted. A handle holds just the device's path, and each read or write looks that
// path up again, so a device removed from the bus while open makes them return -1.
struct hid_device_ {
  std::string path;
};

namespace vamo::fakehid {

Bus& bus() {
  static Bus b;
  return b;
}

// Zeroes the counters too, so close handles and free lists first: one given back afterwards would
// take its count to -1.
void reset() {
  bus() = Bus{};
}

Device* device(const std::string& path) {
  for (Device& d : bus().devices) {
    if (d.path == path) return &d;
  }
  return nullptr;
}

std::vector<Call> callsStarting(const std::string& prefix) {
  std::vector<Call> out;
  for (const Call& c : bus().calls) {
    // rfind from position 0 can match only at the start, so the rest of the text isn't searched.
    if (c.what.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

namespace {

char* copyString(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

wchar_t* copyWide(const std::wstring& s) {
  wchar_t* out = new wchar_t[s.size() + 1];
  std::wmemcpy(out, s.c_str(), s.size() + 1);
  return out;
}

}  // namespace
}  // namespace vamo::fakehid

using vamo::fakehid::bus;

extern "C" {

int hid_init(void) {
  ++bus().initCount;
  return 0;
}

int hid_exit(void) {
  ++bus().exitCount;
  return 0;
}

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
  bus().calls.push_back({"enumerate", {}});
  hid_device_info* first = nullptr;
  hid_device_info** next = &first;
  for (const vamo::fakehid::Device& d : bus().devices) {
    if ((vendor_id != 0 && d.vendorId != vendor_id) ||
        (product_id != 0 && d.productId != product_id)) {
      continue;
    }
    // The braces null every field not set below, including next, which ends the list.
    auto* info = new hid_device_info{};
    info->path = vamo::fakehid::copyString(d.path);
    info->vendor_id = d.vendorId;
    info->product_id = d.productId;
    info->product_string = vamo::fakehid::copyWide(d.product);
    *next = info;
    next = &info->next;
  }
  // An empty result is a null list and isn't counted, matching hid_free_enumeration, which ignores
  // null.
  if (first != nullptr) ++bus().liveEnumerations;
  return first;
}

void hid_free_enumeration(struct hid_device_info* devs) {
  if (devs != nullptr) --bus().liveEnumerations;
  while (devs != nullptr) {
    hid_device_info* next = devs->next;
    delete[] devs->path;
    delete[] devs->product_string;
    delete devs;
    devs = next;
  }
}

hid_device* hid_open_path(const char* path) {
  vamo::fakehid::Device* d = vamo::fakehid::device(path);
  // Recorded before the outcome is known, so refused opens appear too.
  bus().calls.push_back({std::string("open ") + path, {}});
  if (d == nullptr || !d->opens) return nullptr;
  ++bus().openHandles;
  return new hid_device_{path};
}

void hid_close(hid_device* dev) {
  if (dev == nullptr) return;
  bus().calls.push_back({"close " + dev->path, {}});
  --bus().openHandles;
  delete dev;
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length) {
  bus().calls.push_back({"write " + dev->path, std::vector<unsigned char>(data, data + length)});
  vamo::fakehid::Device* d = vamo::fakehid::device(dev->path);
  if (d == nullptr) return -1;  // pulled out
  return static_cast<int>(length);
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
  bus().calls.push_back({"read " + dev->path + " " + std::to_string(milliseconds), {}});
  vamo::fakehid::Device* d = vamo::fakehid::device(dev->path);
  if (d == nullptr) return -1;
  if (milliseconds == 0) {  // only what is already waiting
    if (d->waiting == 0) return 0;
    // A negative count is never lowered: 2 gives two reports and then 0, -1 gives one every time.
    // The reads queue stays untouched.
    if (d->waiting > 0) --d->waiting;
    std::memset(data, 0xEE, length);
    return static_cast<int>(length);
  }
  if (d->reads.empty()) return 0;
  // Copied, because pop_front destroys the queued element.
  const vamo::fakehid::Read r = d->reads.front();
  d->reads.pop_front();
  switch (r.kind) {
    case vamo::fakehid::Read::Kind::TimeOut:
      return 0;
    case vamo::fakehid::Read::Kind::Error:
      return -1;
    case vamo::fakehid::Read::Kind::Report:
      break;
  }
  // With length 64, a 10-byte report returns 10 and leaves the other 54 bytes as they were; bytes
  // beyond length are lost.
  const size_t n = std::min(length, r.bytes.size());
  std::memcpy(data, r.bytes.data(), n);
  return static_cast<int>(n);
}

}  // extern "C"

const vamo::HidapiCalls* vamo::fakehid::calls() {
  static const HidapiCalls fake = linkedHidapiCalls();
  return &fake;
}
