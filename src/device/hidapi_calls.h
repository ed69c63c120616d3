#pragma once
// hidapi's functions as the real device's backend calls them. On Linux the library is loaded
// when the device is first looked for, on the device's thread, instead of with the program, so
// that the window shows without it; elsewhere they are the functions the program is linked to.
#include <hidapi.h>

#include <functional>
#include <memory>

#include "device/hid_backend.h"

namespace vamo {

struct HidapiCalls {
  decltype(&hid_init) init = nullptr;
  decltype(&hid_exit) exit = nullptr;
  decltype(&hid_enumerate) enumerate = nullptr;
  decltype(&hid_free_enumeration) freeEnumeration = nullptr;
  decltype(&hid_open_path) openPath = nullptr;
  decltype(&hid_close) close = nullptr;
  decltype(&hid_write) write = nullptr;
  decltype(&hid_read_timeout) readTimeout = nullptr;
};

// The hid_* functions the program is linked with: hidapi's where it is linked, the fake's in
// the backend's tests.
inline HidapiCalls linkedHidapiCalls() {
  return {&hid_init,      &hid_exit,  &hid_enumerate, &hid_free_enumeration,
          &hid_open_path, &hid_close, &hid_write,     &hid_read_timeout};
}

// The system's hidapi, loaded on the first call and kept; nullptr when it can't be loaded
// (then no device is ever present).
const HidapiCalls* systemHidapi();

// The backend over the calls load gives, asked for when it first needs them (a backend made
// and never used loads nothing).
std::unique_ptr<HidBackend> makeHidapiBackend(std::function<const HidapiCalls*()> load);

}  // namespace vamo
