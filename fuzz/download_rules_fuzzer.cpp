// The download dialog's conversation with a device that answers from the fuzzer's bytes, and an
// operator whose clicks and answers come from them too. The list downloaded is drawn from the
// first bytes: programs the library holds or lacks, pauses and waits, up to 20 items, either
// download mode and any start item. Every rule the conversation keeps is checked as it goes
// (download_rig.cpp); a broken one aborts.
#include <cstddef>
#include <cstdint>

#include "device/device_link.h"
#include "download_rig.h"
#include "fuzz_library.h"
#include "scripted_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vamo;
  fuzz::Input in(data, size);

  ControlList list;
  list.count = in.byte() % (kMaxControlItems + 1);
  for (int i = 0; i < list.count; ++i) {
    ControlItem& item = list.items[static_cast<size_t>(i)];
    switch (in.byte() % 4) {
      case 0:
      case 1:  // 0 and the two numbers above the library's: unknown, or the self test's item
        item.kind = kKindProgram;
        item.program = in.byte() % (fuzz::kFuzzProgramCount + 3);
        break;
      case 2:
        item.kind = kKindPause;
        item.seconds = 1 + in.byte() * 23;
        break;
      default:
        item.kind = kKindWait;
        break;
    }
  }
  list.selected = in.byte() % (list.count + 1);

  DownloadValues values;
  const uint8_t setting = in.byte();  // bit 0 the mode, bit 1 no device at first
  values.downloadMode = (setting & 1) != 0 ? kDownloadModeSelfTest : kDownloadModeProgram;
  values.startItem = in.byte() % kMaxControlItems;

  fuzz::ScriptedDevice device(in, (setting & 2) == 0);
  DeviceLink link(device, kDefaultProductId);
  fuzz::DownloadRig rig(in, device, link, list, values);
  rig.run();
  return 0;
}
