// Arbitrary 64-byte reports through every reply check and reader, and the same bytes as
// requests to the simulated device, whose own answers go through the checks again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "device/device_link.h"
#include "device/frames.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"

namespace {

void judge(const vamo::DeviceReport& r) {
  uint32_t sink = 0;  // unsigned: the sum may wrap
  sink += vamo::isConnectReply(r);
  sink += static_cast<int>(vamo::checkBaseStateReply(r));
  sink += static_cast<int>(vamo::checkRunStateReply(r));
  sink += vamo::isContextReply(r);
  sink += vamo::isStartAcknowledgement(r);
  sink += static_cast<uint32_t>(vamo::readBaseStateReply(r).counter);
  sink += vamo::readRunStateReply(r).itemTotal;
  sink += vamo::readChecksumReply(r).therapyChecksum;
  const vamo::ContextReply c = vamo::readContextReply(r);
  for (uint16_t w : c.words) {
    vamo::ControlItem item;
    vamo::decodeContextWord(w, item);
    sink += static_cast<uint32_t>(item.program + item.seconds);
  }
  sink += static_cast<uint32_t>(vamo::requestName(vamo::classifyRequest(r)).size());
  volatile uint32_t keep = sink;
  (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte switches faults on; every request is followed by a step of the clock.
  const uint8_t switches = data[0];
  ++data;
  --size;
  int64_t now = 0;
  vamo::SimulatedDevice device({{1, 0, 0, 0}, switches, 120, 0, 1 + (switches & 7)},
                               [&now] { return now; });
  vamo::DeviceFaults& f = device.faults();
  f.emptyReplies = switches & 0x08;
  f.wrongHeader = switches & 0x10;
  f.busy = switches & 0x20;
  f.corruptTherapy = switches >> 6;
  if (switches == 0xFF) f.unplugAfter = 3;
  vamo::SimulatedBackend backend(device);
  vamo::DeviceLink link(backend, vamo::kDefaultProductId);

  while (size > 0) {
    vamo::DeviceReport r{};
    const size_t n = size < r.size() ? size : r.size();
    std::memcpy(r.data(), data, n);
    data += n;
    size -= n;
    judge(r);
    link.send(r);
    vamo::DeviceReport reply;
    if (link.receive(reply)) judge(reply);
    now += 1000 * int64_t{r[63]};
  }
  return 0;
}
