// The status dialog's conversation in front of a device that answers anything: every reply the
// steps read comes from the input, and the input also decides which reads time out, when the
// device is gone and when the operator clicks. Whatever the replies, the control list stays
// within its 20 items and the display gets only lines and positions it can show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "compose/control_list.h"
#include "device/device_link.h"
#include "device/hid_backend.h"
#include "dialogs/sound_player.h"
#include "dialogs/status_conversation.h"

namespace {

// One record of the input: a control byte, then the 64 bytes of the next reply.
struct Input {
  const uint8_t* data;
  size_t size;
  bool take(uint8_t& control, vamo::DeviceReport& reply) {
    if (size == 0) return false;
    control = data[0];
    const size_t n = size - 1 < reply.size() ? size - 1 : reply.size();
    reply.fill(0);
    std::memcpy(reply.data(), data + 1, n);
    data += 1 + n;
    size -= 1 + n;
    return true;
  }
};

class ScriptedDevice final : public vamo::HidBackend {
 public:
  bool open(int, int) override { return !absent; }
  bool write(const vamo::WireReport&) override { return !absent; }
  bool read(vamo::DeviceReport& payload, int) override {
    if (silent) return false;
    payload = next;
    return true;
  }
  void close() override {}
  bool absent = false;
  bool silent = false;
  vamo::DeviceReport next{};
};

class CheckingView final : public vamo::StatusView {
 public:
  void clearList() override { lines = 0; }
  void addListLine(const std::u16string&) override {
    if (++lines > 26) std::abort();  // 20 items, or the idle display with the offer
  }
  void selectListLine(int) override {}
  void clearBox(vamo::StatusBox) override {}
  void setBoxLine(vamo::StatusBox, const std::u16string&) override {}
  void setPowerPosition(int p) override { inRange(p); }
  void setProgressPosition(int p) override { inRange(p); }
  void setWRCButtonText(const std::u16string&, const std::u16string&) override {}
  void setWRCButtonEnabled(bool) override {}
  void closeDialog() override {}
  void showVersionDialog(const vamo::DeviceVersion&, const vamo::DeviceVersion&) override {}
  bool runDownload() override { return true; }
  int lines = 0;

 private:
  static void inRange(int p) {
    if (p < 0 || p > 100) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input{data, size};
  ScriptedDevice device;
  vamo::DeviceLink link(device, vamo::kDefaultProductId);
  vamo::ControlList list;
  vamo::LanguageTexts texts;
  vamo::ProcessValues values;
  CheckingView view;
  vamo::SilentSoundPlayer sounds;
  auto status = std::make_unique<vamo::StatusConversation>(link, list, texts, values, view, sounds);
  status->FormActivate();

  uint8_t control = 0;
  int openings = 1;
  while (input.take(control, device.next)) {
    device.absent = control & 0x01;
    device.silent = control & 0x02;
    if (control & 0x04) status->WRCButtonClick();
    if (status->closeRequested() || (control & 0x08)) {
      status->FormClose();
    }
    if (status->closed() || status->stopped()) {
      if (++openings > 8) break;
      // Opened again: the monitor state lives on, the conversation is new.
      status = std::make_unique<vamo::StatusConversation>(link, list, texts, values, view, sounds);
      status->FormActivate();
      continue;
    }
    status->tick();
    if (list.count < 0 || list.count > vamo::kMaxControlItems) std::abort();
  }
  status->FormClose();
  return 0;
}
