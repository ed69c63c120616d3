#pragma once
// The status dialog without a window: a recorder that keeps what the dialog would show from
// the updates it is handed and answers its questions, a sound player that records the names, a
// backend that records every request on its way to the simulated device, and numbered texts that
// name themselves ("L13", "M4", "D42").
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/u16.h"
#include "conversations/conversation.h"
#include "conversations/sound_player.h"
#include "conversations/status_conversation.h"
#include "device/frames.h"
#include "device/hid_backend.h"
#include "format/language_texts.h"

namespace vamo::test {

class RecordingStatusView {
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
  // The restart's download; none: it closes at once. False: the application quits meanwhile,
  // and the dialog is closed with nothing more sent.
  std::function<bool()> onDownload;
  std::vector<Update> updates;  // all of them, in order
  // The conversation answerQuestion() answers; without it the questions wait for the test's own
  // answer() calls.
  Conversation* answerTo = nullptr;

  std::optional<std::u16string> box(StatusBox b) const { return boxes[static_cast<size_t>(b)]; }

  // The sink for the conversation; sounds go to `sounds`.
  UpdateSink sink(SoundPlayer& sounds) {
    sounds_ = &sounds;
    return [this](const Update& u) { record(u); };
  }

  void record(const Update& u) {
    updates.push_back(u);
    switch (u.kind) {
      case UpdateKind::ClearList:
        list.clear();
        selected = -1;
        ++listClears;
        break;
      case UpdateKind::AddLine:
        list.push_back(u.text);
        break;
      case UpdateKind::SelectLine:
        selected = u.value >= 0 && u.value < static_cast<int>(list.size()) ? u.value : -1;
        break;
      case UpdateKind::ClearBox:
        boxAt(u.number).reset();
        break;
      case UpdateKind::SetBoxLine:
        boxAt(u.number) = u.text;
        break;
      case UpdateKind::PowerPosition:
        power = u.value;
        break;
      case UpdateKind::ProgressPosition:
        progress = u.value;
        break;
      case UpdateKind::WRCText:
        caption = u.text;
        hint = u.text2;
        break;
      case UpdateKind::WRCEnabled:
        wrcEnabled = u.value != 0;
        break;
      case UpdateKind::CloseDialog:
        ++closeRequests;
        break;
      case UpdateKind::Sound:
        if (sounds_ != nullptr) sounds_->PlayWave(u.sound);
        break;
      case UpdateKind::AskVersion:
        versionDialogs.emplace_back(u.required, u.device);
        pending_ = [this] { answerTo->answer(Question::Version); };
        break;
      case UpdateKind::AskDownload:
        ++downloads;
        pending_ = [this] {
          if (!onDownload || onDownload()) {
            answerTo->answer(Question::Download);
          } else {
            answerTo->FormClose();
          }
        };
        break;
      default:
        ADD_FAILURE() << "an update the status dialog does not have";
        break;
    }
  }

  // Once the call that asked has returned: the operator's answer to the question asked (the
  // restart's download run by onDownload), as an ordinary call of its own. False when nothing
  // was asked.
  bool answerQuestion() {
    if (!pending_ || answerTo == nullptr) return false;
    const std::function<void()> answer = std::move(pending_);
    pending_ = nullptr;
    answer();
    return true;
  }

 private:
  std::optional<std::u16string>& boxAt(int number) {
    EXPECT_TRUE(number >= 2 && number <= 6) << number;
    return boxes[static_cast<size_t>(std::clamp(number, 0, 6))];
  }
  SoundPlayer* sounds_ = nullptr;
  std::function<void()> pending_;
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
  void releaseDevice() override { inner_.releaseDevice(); }
  std::optional<std::string> heldElsewhere() const override { return inner_.heldElsewhere(); }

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
