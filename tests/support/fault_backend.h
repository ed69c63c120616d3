#pragma once
// A HidBackend in front of another (usually the simulated device) that breaks the link once, at
// one request of a conversation: its write finds the device gone and every later open fails; or
// the reply to it (the first read at or after it) times out once; or every read from it on times
// out; or that reply is a short report. It keeps the kind of every request written before and
// after, so that a test can run a conversation with the fault at each of its requests in turn.
#include <vector>

#include "device/frames.h"
#include "device/hid_backend.h"

namespace vamo::test {

enum class LinkFault {
  None,
  Unplug,           // the write fails, and every open after it
  TimeOutOnce,      // the first read at or after the request times out
  TimeOutFromThen,  // every read at or after the request times out
  ShortReport,      // the first read at or after the request gets a short report
};

const char* linkFaultName(LinkFault fault);

class FaultBackend : public HidBackend {
 public:
  // atWrite counts the writes from 0; a fault of None never strikes.
  FaultBackend(HidBackend& inner, int atWrite, LinkFault fault)
      : inner_(inner), at_(atWrite), fault_(fault) {}

  // Every request written (or tried: the failing one too), in order.
  std::vector<RequestKind> sent;
  bool struck() const { return struck_; }

  bool open(int vendorId, int productId) override;
  bool write(const WireReport& report) override;
  bool read(DeviceReport& payload, int timeoutMs) override;
  void close() override { inner_.close(); }

 private:
  HidBackend& inner_;
  int at_;
  LinkFault fault_;
  int writes_ = 0;
  bool struck_ = false;  // the request at atWrite has been written
  bool unplugged_ = false;
  bool readSpoilt_ = false;  // the one spoilt read of TimeOutOnce and ShortReport came
};

}  // namespace vamo::test
