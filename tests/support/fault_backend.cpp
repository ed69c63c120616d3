/*
 * Forwards a conversation to the inner backend and counts its writes until the chosen one arrives.
 * That write sets struck_, which read() then consults to decide whether the inner result is passed
 * on or hidden. The write count is never reset, so one object serves one run of the fault.
 */
#include "support/fault_backend.h"

#include <algorithm>

namespace vamo::test {

const char* linkFaultName(LinkFault fault) {
  switch (fault) {
    case LinkFault::None:
      return "none";
    case LinkFault::Unplug:
      return "unplugged at the write";
    case LinkFault::TimeOutOnce:
      return "the reply times out once";
    case LinkFault::TimeOutFromThen:
      return "the replies time out from then on";
    case LinkFault::ShortReport:
      return "a short report";
  }
  return "?";
}

bool FaultBackend::open(int vendorId, int productId) {
  return !unplugged_ && inner_.open(vendorId, productId);
}

bool FaultBackend::write(const WireReport& report) {
  DeviceReport payload{};
  std::copy(report.begin() + 1, report.end(), payload.begin());
  sent.push_back(classifyRequest(payload));
  // The count rises on every write, whichever fault is set. With at_ = 2 the third write strikes.
  if (writes_++ == at_ && fault_ != LinkFault::None) {
    struck_ = true;
    if (fault_ == LinkFault::Unplug) {
      unplugged_ = true;
      return false;  // the device never saw it
    }
  }
  return inner_.write(report);
}

bool FaultBackend::read(DeviceReport& payload, int timeoutMs) {
  DeviceReport incoming{};
  // The inner read runs even when its result will be hidden, so a spoilt reply is used up and
  // cannot turn up at the next read. The local buffer keeps the caller's payload unchanged on
  // failure.
  const bool got = inner_.read(incoming, timeoutMs);
  if (struck_) {
    if (fault_ == LinkFault::TimeOutFromThen) {
      return false;
    }
    if ((fault_ == LinkFault::TimeOutOnce || fault_ == LinkFault::ShortReport) && !readSpoilt_) {
      readSpoilt_ = true;
      return false;  // what the backends make of a short report: no reply
    }
  }
  if (got) {
    payload = incoming;
  }
  return got;
}

}  // namespace vamo::test
