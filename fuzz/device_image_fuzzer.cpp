// A library and a control list made of arbitrary bytes: buildImage refuses or builds, never
// reads or writes outside its tables, and a built image loaded into the simulated device gives
// the same counts and checksums on both sides.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "device/device_link.h"
#include "device/download_image.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"

namespace {

// Hands out the input from the front and goes on with zeros once it has run out, so a short input
// still fills every field and the decoding below needs no length checks.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  int16_t i16() { return static_cast<int16_t>(byte() | (byte() << 8)); }
  // Each half passes through uint16_t before it is widened; a negative half would otherwise spread
  // its sign over the upper 16 bits. The shift is done unsigned for the same reason.
  int32_t i32() {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(i16())) |
                                (static_cast<uint32_t>(static_cast<uint16_t>(i16())) << 16));
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  vamo::ProgramLibrary lib;
  const int uniqueCount = in.byte() % 40 + 1;
  for (int u = 0; u < uniqueCount; ++u) {
    vamo::LibraryStep s;
    s.seconds = in.i16();
    for (uint8_t& p : s.params) p = in.byte();
    s.frequency = in.i32();
    s.span = in.i32();
    lib.uniqueSteps.push_back(s);
  }
  const int total = in.byte() * 2;
  for (int k = 0; k < total; ++k)
    lib.stepToUnique.push_back(static_cast<vamo::DistinctStep>(
        in.byte() < 250 ? in.byte() % uniqueCount : in.i32()));  // now and then past the table
  lib.totalSteps = total;
  lib.programCount = in.byte() % 12;
  lib.programs.clear();
  for (int p = 0; p < lib.programCount; ++p)
    lib.programs.push_back({in.byte() < 240 ? in.byte() : in.i32(),
                            in.byte() < 240 ? in.byte() % 140 : in.i32(), in.i16()});
  lib.programs.push_back({total, 0, 0});

  vamo::ControlList list;
  list.count = in.byte() % 23;
  bool plainKinds = true;
  for (int i = 0; i < std::min(list.count, vamo::kMaxControlItems); ++i) {
    static constexpr int32_t kinds[] = {'P', 'P', 'P', 'T', 'W', 'Q'};
    vamo::ControlItem& item = list.items[static_cast<size_t>(i)];
    item.kind = kinds[in.byte() % 6];
    item.program = in.byte() % (lib.programCount + 3);
    item.seconds = in.i32();
    plainKinds = plainKinds && item.kind != 'Q';
  }
  const uint8_t correction = in.byte();

  vamo::DownloadImage image;
  if (image.buildImage(list, lib, correction) != vamo::ImageRefusal::None) return 0;
  if (image.indexCount() > vamo::kMaxIndexes || image.therapyCount() > vamo::kMaxTherapies)
    __builtin_trap();

  int64_t now = 0;
  vamo::SimulatedDevice device({}, [&now] { return now; });
  vamo::SimulatedBackend backend(device);
  vamo::DeviceLink link(backend, vamo::kDefaultProductId);
  for (const vamo::Request& r : image.loadRequests(in.byte() & 1 ? 'X' : 'P')) link.send(r);
  const vamo::ChecksumReply c = device.checksums();
  // Records of other kinds are never sent, so only plain lists must agree in full.
  if (plainKinds &&
      (c.itemCount != image.itemCount() || c.indexCount != image.indexCount() ||
       c.therapyCount != image.therapyCount() || c.controlChecksum != image.controlChecksum() ||
       c.indexChecksum != image.indexChecksum() || c.therapyChecksum != image.therapyChecksum()))
    __builtin_trap();
  return 0;
}
