#pragma once
// One opening of the download dialog, driven by the fuzzer's bytes and watched by the rules the
// conversation must keep with any device and any operator. The operator's clicks (Start, Close,
// the close box) and answers to the questions (the warning, the message box, the version
// dialog) come from the bytes as well; once they have run out the device stops answering and the
// dialog is ticked and answered until the conversation ends, which it must within a bounded
// number of ticks. Used alone by the download fuzzer, and by the status
// fuzzer for the restart's download.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "compose/control_list.h"
#include "conversations/conversation_driver.h"
#include "conversations/download_conversation.h"
#include "conversations/update.h"
#include "device/device_link.h"
#include "device/download_image.h"
#include "format/language_texts.h"
#include "scripted_device.h"

namespace vamo::fuzz {

// A list's image as the rig builds it for itself, whether it was refused, and its load frames
// on the wire for each download mode, made when first asked for.
struct RigImage {
  ImageRefusal refusal = ImageRefusal::None;
  DownloadImage image;
  const std::vector<WireReport>& loadFrames(uint8_t downloadMode) const {
    std::vector<WireReport>& frames = frames_[downloadMode];
    if (frames.empty()) {
      for (const Request& r : image.loadRequests(downloadMode)) frames.push_back(wireOf(r));
    }
    return frames;
  }

 private:
  mutable std::map<uint8_t, std::vector<WireReport>> frames_;
};

class DownloadRig final {
 public:
  // The rig watches device until it is destroyed and then gives its watchers back.
  DownloadRig(Input& input, ScriptedDevice& device, DeviceLink& link, ControlList& list,
              DownloadValues& values);
  ~DownloadRig();
  DownloadRig(const DownloadRig&) = delete;
  DownloadRig& operator=(const DownloadRig&) = delete;

  // FormActivate, the operator and the ticks, the device falling silent, FormClose.
  void run();

  // What the opening came to, for the status fuzzer's restart.
  bool startAcknowledged() const { return acknowledgedEver_; }

 private:
  // Each update the conversation hands over, checked.
  void show(const Update& update);
  void addListLine(int textNumber);
  void setProgressMaximum(int maximum);
  void setProgressPosition(int position);
  void closeDialog();
  void showMessage(int messageNumber);
  void showVersionDialog(const DeviceVersion& required, const DeviceVersion& device);
  void askWarning();
  void PlayWave(const std::string& fileName);
  // The operator's answer to the question that waits: the warning's from the byte given (or
  // Abort the first few times once the bytes are out, then Continue), the others dismissed.
  void answerQuestion(std::optional<uint8_t> byte);
  // A click or a tick while a question waits: nothing is sent and the question stays.
  template <typename F>
  void underTheQuestion(F f);

  // Runs one call into the conversation through the driver (a tick when it is due) and checks
  // what it left behind.
  // One function for every call, so that its checks are one set of edges for the fuzzer to
  // count rather than one for each kind of call.
  void call(const std::function<void()>& f, bool activation = false, bool ticking = false);
  // The timer fires: the driver's clock moves to the due time and the step runs; a tick while
  // the timer is off (a late one) goes to the conversation itself.
  void tick();
  void written(const WireReport& wire);
  void handed(const DeviceReport& report, bool fresh);
  // The frames of the sections a comparison marked, in the order they go.
  void expectSections(bool infoHead, bool control, bool indexes, bool therapies);

  Input& in_;
  ScriptedDevice& device_;
  DeviceLink& link_;
  ControlList& list_;
  DownloadValues& values_;
  const LanguageTexts& texts_;  // the built-in texts, built once for every opening
  DownloadConversation conversation_;
  // The dialog's time: the driver arms the timer as the windows do, and moves the clock to each
  // tick's due time.
  int64_t nowMs_ = 0;
  SteppedClock clock_{nowMs_};
  ConversationDriver driver_{conversation_, clock_};
  decltype(ScriptedDevice::onWrite) outerWrite_;
  decltype(ScriptedDevice::onRead) outerRead_;

  ControlList original_;                      // the list as the caller handed it over
  bool refused_ = false;                      // the image refuses the list: nothing may be sent
  std::shared_ptr<const RigImage> rigImage_;  // the list's image, once a base state let it be
  const DownloadImage* image_ = nullptr;      // built: the image itself
  std::vector<WireReport> expected_;          // the load frames due, in order
  size_t sent_ = 0;                           // how many of them have gone
  bool loading_ = false;                      // load frames are due
  bool comparing_ = false;                    // QueryChecksums went; its Poll's reply decides
  int comparisons_ = 0;
  bool startAllowed_ = false;  // the last reply handed over was a matching comparison
  bool inStartClick_ = false;
  bool abortAnswered_ = false;  // the operator answered the warning with Abort
  bool acknowledged_ = false;   // the start acknowledgement was handed over (this call)
  bool acknowledgedEver_ = false;
  bool formClosed_ = false;
  RequestKind lastWrite_ = RequestKind::Unknown;
  RequestKind lastCommand_ = RequestKind::Unknown;
  int progressMaximum_ = 0;
  int closeDialogs_ = 0;
  int silentWarnings_ = 0;
  Question asked_ = Question::None;  // the question the conversation handed over last
  bool versionDue_ = false;          // the base state handed over names a version that is too old
  bool messageDue_ = false;          // the third comparison differed: message 7 must follow
  bool warningDue_ = false;          // the base state handed over names a running process
};

}  // namespace vamo::fuzz
