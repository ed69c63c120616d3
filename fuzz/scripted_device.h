#pragma once
// The device of the conversation fuzzers: a HidBackend that answers every read from the
// fuzzer's bytes. One byte picks what the read gives (the proper answer to the last request, its
// fields taken from further bytes; nonsense; an empty reply; a time-out; an unplug; the previous
// report again), and the device is plugged in again when a later open draws an odd byte. The same
// byte may lose the next write or the one after it (a Poll after its command), and that lost
// write may be an unplug after which every open fails. Once the bytes run out the device stops
// answering: every read times out. Each write is handed to the fuzzer's check before the device
// takes it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "device/device_report.h"
#include "device/frames.h"
#include "device/hid_backend.h"

// A rule of the conversation that no device and no operator may break: stop the fuzzer at once
// with the rule's text, so that libFuzzer keeps the input and prints a stack trace.
#define CONVERSATION_CHECK(condition, rule)                                                        \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: rule broken: %s (%s)\n", __FILE__, __LINE__, rule, #condition); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)

namespace vamo::fuzz {

// The fuzzer's bytes, taken one at a time; 0 once they have run out.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  uint8_t byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// With VAMO_FUZZ_TRACE set, the device and the rigs write what happens to stderr, so that a
// seed can be checked to take the road it was made for.
bool tracing();
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The report the link writes for a request: report ID 0, the meaningful bytes, then the fill.
WireReport wireOf(const Request& request);
DeviceReport payloadOf(const WireReport& wire);

// The reports of the requests whose bytes are fixed (or drawn from a few values), which every
// write is compared with: built once per process rather than at every write.
struct FixedWires {
  WireReport connect, poll, queryBaseState, queryRunState, abortProcess, queryChecksums, waitRun,
      continueRun;
  std::array<WireReport, 2> queryContext;  // by the stored-run flag
  std::array<WireReport, 256> startRun;    // by the start item
};
const FixedWires& fixedWires();

// What a read gives, by the low three bits of its byte.
enum class ReadKind : uint8_t {
  Answer = 0,    // the proper answer to the last request
  Answer2 = 1,   // the same, so that answers are common
  Nonsense = 2,  // the proper answer with its first bytes overwritten by the fuzzer's
  Empty = 3,     // C3 00: nothing ready, whatever the other bytes hold
  TimeOut = 4,   // no reply within the time limit
  Unplug = 5,    // the read fails and the device is gone until an open plugs it in again
  Repeat = 6,    // the report given before, once more
  Patched = 7,   // the proper answer with one byte set
};

class ScriptedDevice final : public HidBackend {
 public:
  // pluggedIn false: the device is away until an open draws an odd byte.
  explicit ScriptedDevice(Input& input, bool pluggedIn = true) : in_(input), plugged_(pluggedIn) {}

  // Called with every report the link writes, before the device takes it.
  std::function<void(const WireReport&)> onWrite;
  // Called with the report the link hands over after each read: the fresh one, or after a
  // failed read the one it handed over before (zeros before the first), as the link does.
  std::function<void(const DeviceReport& handed, bool fresh)> onRead;

  // The counts and checksums the device reports after QueryChecksums while nothing disturbs
  // them: those of the image it was meant to receive, set by the fuzzer.
  ChecksumReply holds{};

  bool open(int vendorId, int productId) override;
  bool write(const WireReport& report) override;
  bool read(DeviceReport& payload, int timeoutMs) override;
  void close() override { open_ = false; }

  bool plugged() const { return plugged_; }
  bool isOpen() const { return open_; }
  int writes() const { return writes_; }
  int reads() const { return reads_; }
  // The report the link hands over after its last read, mirrored.
  const DeviceReport& handed() const { return handed_; }

 private:
  DeviceReport answer();
  DeviceReport baseState();
  DeviceReport runState();
  DeviceReport context();
  DeviceReport checksums();

  Input& in_;
  bool plugged_;
  bool open_ = false;
  // A lost write: the device never sees it, and the link closes. Drawn at a read for the next
  // write (1) or the one after it (2), and it may take the device away for good.
  int lostIn_ = 0;
  bool lostUnplugs_ = false;
  bool gone_ = false;       // unplugged at a lost write: no open succeeds any more
  bool connected_ = false;  // the last request was Connect: its reply comes at once
  RequestKind lastCommand_ = RequestKind::Unknown;
  int writes_ = 0;
  int reads_ = 0;
  DeviceReport given_{};   // the last report the device gave
  DeviceReport handed_{};  // the last report the link handed over
};

}  // namespace vamo::fuzz
