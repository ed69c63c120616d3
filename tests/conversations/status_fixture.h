#pragma once
// The status dialog without a window: a view that keeps what the dialog would show, a sound
// player that records the names, a backend that records every request on its way to the
// simulated device, and numbered texts that name themselves ("L13", "M4", "D42").
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/u16.h"
#include "conversations/sound_player.h"
#include "conversations/status_view.h"
#include "device/frames.h"
#include "device/hid_backend.h"
#include "format/language_texts.h"

namespace vamo::test {

class RecordingStatusView : public StatusView {
 public:
  std::vector<std::u16string> list;  // ListBox1
  int selected = -1;
  int listClears = 0;
  std::array<std::optional<std::u16string>, 7> boxes{};  // by StatusBox; empty: no line
  int power = 0;
  int progress = 0;
  std::u16string caption, hint;
  bool wrcEnabled = false;
  int closeRequests = 0;
  std::vector<std::pair<DeviceVersion, DeviceVersion>> versionDialogs;
  int downloads = 0;
  std::function<bool()> onDownload;  // the restart's download; none: closes at once

  std::optional<std::u16string> box(StatusBox b) const { return boxes[static_cast<size_t>(b)]; }

  void clearList() override {
    list.clear();
    selected = -1;
    ++listClears;
  }
  void addListLine(const std::u16string& text) override { list.push_back(text); }
  void selectListLine(int line) override {
    selected = line >= 0 && line < static_cast<int>(list.size()) ? line : -1;
  }
  void clearBox(StatusBox b) override { boxes[static_cast<size_t>(b)].reset(); }
  void setBoxLine(StatusBox b, const std::u16string& text) override {
    boxes[static_cast<size_t>(b)] = text;
  }
  void setPowerPosition(int position) override { power = position; }
  void setProgressPosition(int position) override { progress = position; }
  void setWRCButtonText(const std::u16string& c, const std::u16string& h) override {
    caption = c;
    hint = h;
  }
  void setWRCButtonEnabled(bool enabled) override { wrcEnabled = enabled; }
  void closeDialog() override { ++closeRequests; }
  void showVersionDialog(const DeviceVersion& required, const DeviceVersion& device) override {
    versionDialogs.emplace_back(required, device);
  }
  bool runDownload() override {
    ++downloads;
    return onDownload ? onDownload() : true;
  }
};

class RecordingSounds : public SoundPlayer {
 public:
  std::vector<std::string> played;
  void PlayWave(const std::string& fileName) override { played.push_back(fileName); }
};

// Passes everything on and keeps the kind of every request written, and the closes.
class RequestLog : public HidBackend {
 public:
  explicit RequestLog(HidBackend& inner) : inner_(inner) {}
  std::vector<RequestKind> sent;
  std::vector<DeviceReport> raw;
  int closes = 0;

  bool open(int vendorId, int productId) override { return inner_.open(vendorId, productId); }
  bool write(const WireReport& report) override {
    DeviceReport payload{};
    std::copy(report.begin() + 1, report.end(), payload.begin());
    sent.push_back(classifyRequest(payload));
    raw.push_back(payload);
    return inner_.write(report);
  }
  bool read(DeviceReport& payload, int timeoutMs) override {
    return inner_.read(payload, timeoutMs);
  }
  void close() override {
    ++closes;
    inner_.close();
  }

 private:
  HidBackend& inner_;
};

// listTexts k is "Lk", messages k "Mk", dialogTexts k "Dk"; program n is named " Program n".
inline LanguageTexts numberedTexts(std::initializer_list<int> namedPrograms = {}) {
  LanguageTexts texts;
  for (int k = 0; k < kListTextCount; ++k) {
    texts.listTexts[static_cast<size_t>(k)] = fromAscii("L" + std::to_string(k));
  }
  for (int k = 0; k < kMessageCount; ++k) {
    texts.messages[static_cast<size_t>(k)] = fromAscii("M" + std::to_string(k));
  }
  for (int k = 0; k < kDialogTextCount; ++k) {
    texts.dialogTexts[static_cast<size_t>(k)] = fromAscii("D" + std::to_string(k));
  }
  for (int n : namedPrograms) {
    texts.programNames.push_back({n, fromAscii(" Program " + std::to_string(n))});
    texts.nameIndexByNumber[static_cast<size_t>(n - 1)] = texts.programNameCount() - 1;
  }
  return texts;
}

}  // namespace vamo::test
