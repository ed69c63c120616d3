#pragma once
// A stand-in for the hidapi library, for the tests of the hidapi backend: fake_hidapi.cpp
// defines the hid_* functions, and calls() hands them to the backend in place of the real
// library's. The test sets up the bus and what each device's reads give, and reads back every
// call made.
#include <deque>
#include <string>
#include <vector>

namespace vamo {
struct HidapiCalls;
}

namespace vamo::fakehid {

// The fake's functions, as makeHidapiBackend takes them.
const HidapiCalls* calls();

// What one hid_read_timeout gives.
struct Read {
  enum class Kind { Report, TimeOut, Error };
  Kind kind = Kind::TimeOut;
  std::vector<unsigned char> bytes;  // Report: the report as it came, at most the length asked
};
inline Read report(std::vector<unsigned char> bytes) {
  return {Read::Kind::Report, std::move(bytes)};
}
inline Read timeOut() {
  return {Read::Kind::TimeOut, {}};
}
inline Read readError() {
  return {Read::Kind::Error, {}};
}

struct Device {
  unsigned short vendorId = 0;
  unsigned short productId = 0;
  std::string path;
  std::wstring product;
  bool opens = true;  // hid_open_path succeeds
  // Reads with a time limit (the answer to a request), in turn; none left: a time-out.
  std::deque<Read> reads;
  // Reports already waiting when a write comes, which a zero-time read finds; -1: for ever.
  int waiting = 0;
};

// One call made of the library, as the backend made it.
struct Call {
  std::string what;  // "enumerate", "open PATH", "close PATH", "write PATH", "read PATH MS"
  std::vector<unsigned char> bytes;  // write: the report
};

struct Bus {
  std::vector<Device> devices;
  std::vector<Call> calls;
  int initCount = 0;
  int exitCount = 0;
  int openHandles = 0;
  int liveEnumerations = 0;  // lists given out and not freed
};

// The one bus of the process; reset() empties it.
Bus& bus();
void reset();
Device* device(const std::string& path);
// The calls whose text starts with prefix.
std::vector<Call> callsStarting(const std::string& prefix);

}  // namespace vamo::fakehid
