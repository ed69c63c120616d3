/*
 * Plays the operator of one download dialog from the fuzzer's bytes and stops at the first broken
 * rule of the conversation. run() turns bytes into clicks, answers and ticks, and each goes
 * through call(), which compares the state before and after it. Meanwhile the device's hooks keep
 * a second model of the protocol: handed() works out from each reply what may follow, and
 * written() holds each request against that. Updates for the dialog arrive in show(), whose
 * handlers settle the version dialog, warning or message that handed() marked as due. When the
 * bytes run out, a bounded silent phase must bring the conversation to an end, and a closed dialog
 * must then send nothing.
 */
#include "download_rig.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "conversations/version_check.h"
#include "fuzz_library.h"

namespace vamo::fuzz {
namespace {

// Operator actions before the bytes run out, and ticks after: both far above what any opening
// needs (three rounds of the largest image are some 230 frames).
constexpr int kMaxActions = 20000;
constexpr int kSilentTicks = 1000;
// Warnings answered with Abort once the device has stopped answering; then Continue.
constexpr int kSilentAborts = 3;

// Low byte first: the bytes 34 12 read as 0x1234.
uint16_t word(const DeviceReport& r, size_t at) {
  return static_cast<uint16_t>(r[at] | (r[at + 1] << 8));
}

// The rig's own image of a list with a correction, built once per process for each pair: the
// openings and restarts meet the same lists again and again, and an image depends on nothing
// else. The store is bounded: emptied when full (a rig keeps its own share of what it uses).
constexpr size_t kMaxRigImages = 4096;
// The raw bytes of a list serve as its key below. Padding could differ between equal lists, so the
// type must have none.
static_assert(std::has_unique_object_representations_v<ControlList>);

// A refused list is stored too, with its refusal, so callers look at refusal before they use the
// image.
std::shared_ptr<const RigImage> rigImage(const ControlList& list, uint8_t correction) {
  static std::unordered_map<std::string, std::shared_ptr<const RigImage>> images;
  // Built with an explicit length, since the bytes of a list may hold zeros. The correction
  // follows as one last byte.
  std::string key(reinterpret_cast<const char*>(&list), sizeof list);
  key.push_back(static_cast<char>(correction));
  const auto found = images.find(key);
  if (found != images.end()) {
    return found->second;
  }
  if (images.size() >= kMaxRigImages) {
    images.clear();
  }
  auto made = std::make_shared<RigImage>();
  ControlList copy = list;
  made->refusal = made->image.buildImage(copy, fuzzLibrary(), correction);
  images.emplace(std::move(key), made);
  return made;
}

// Only for the trace. The value of the step is the index, so the names must stand in the order of
// DownloadStep, and a new step needs its name at the same place.
const char* stepName(DownloadStep s) {
  static constexpr const char* kNames[] = {"None",        "GetStartBase", "ReStart",   "InfoHead",
                                           "Control",     "Indexs",       "Therapies", "GetControl",
                                           "CheckResult", "CheckStart",   "Close"};
  return kNames[static_cast<size_t>(s)];
}

const LanguageTexts& builtInTexts() {
  static const LanguageTexts texts;
  return texts;
}

}  // namespace

// The device's hooks are saved before the body replaces them, and they aren't called while the rig
// is in place. The new ones hold this, so the rig must stay where it is until its destructor has
// run.
DownloadRig::DownloadRig(Input& input, ScriptedDevice& device, DeviceLink& link, ControlList& list,
                         DownloadValues& values)
    : in_(input),
      device_(device),
      link_(link),
      list_(list),
      values_(values),
      texts_(builtInTexts()),
      conversation_(link, list, fuzzLibrary(), texts_, values,
                    [this](const Update& u) { show(u); }),
      outerWrite_(device.onWrite),
      outerRead_(device.onRead) {
  device_.onWrite = [this](const WireReport& w) { written(w); };
  device_.onRead = [this](const DeviceReport& r, bool fresh) { handed(r, fresh); };
}

// Puts the former hooks back; otherwise the next report would call into a rig that is gone. Rigs
// on one device must therefore end in the reverse order of their making.
DownloadRig::~DownloadRig() {
  device_.onWrite = outerWrite_;
  device_.onRead = outerRead_;
}

void DownloadRig::run() {
  // Kept apart from list_, which the conversation also holds: the expected images are built from
  // the list as it was at the opening.
  original_ = list_;
  // The true correction is known only from the base state reply, so the refusal is judged with 0.
  // handed() checks later that the real correction changes nothing about it.
  refused_ = rigImage(list_, 0)->refusal != ImageRefusal::None;
  trace("download: %d items, mode %c, start item %d%s\n", list_.count, values_.downloadMode,
        values_.startItem, refused_ ? ", refused" : "");
  call([this] { conversation_.FormActivate(); }, true);
  CONVERSATION_CHECK(values_.startPending, "startPending is set when the dialog opens");

  // Ends when the dialog has closed, the bytes are used up or the action limit is reached.
  for (int n = 0; n < kMaxActions && !conversation_.closed() && !in_.empty(); ++n) {
    if (conversation_.question() != Question::None) {
      const uint8_t b = in_.byte();
      // The remainders 0, 1, 2 and 7 answer the question, and answerQuestion() reads the same byte
      // again: 10 leaves 2, which is Continue for a warning, while 7 is Abort.
      switch (b % 8) {
        case 3:  // the application quits while the question waits
          trace("close box under the question\n");
          call([this] { conversation_.FormClose(); });
          break;
        case 4:
          underTheQuestion([this] {
            // Set only around the click, because written() accepts StartRun only while it is set.
            inStartClick_ = true;
            conversation_.StartButtonClick();
            inStartClick_ = false;
          });
          break;
        case 5:
          underTheQuestion([this] { conversation_.CloseButtonClick(); });
          break;
        case 6:
          underTheQuestion([this] { conversation_.tick(); });  // the timer is off
          break;
        default:
          answerQuestion(b);
          break;
      }
      continue;
    }
    // Three of the sixteen values are clicks and the other thirteen are ticks, so that most inputs
    // get far into the load. The byte 27 leaves 11, a click on Start.
    switch (in_.byte() % 16) {
      case 11:
        trace("Start\n");
        call([this] {
          inStartClick_ = true;
          conversation_.StartButtonClick();
          inStartClick_ = false;
        });
        break;
      case 12:
        trace("Close\n");
        call([this] { conversation_.CloseButtonClick(); });
        break;
      case 13:  // the close box, whatever the conversation is doing
        trace("close box\n");
        call([this] { conversation_.FormClose(); });
        break;
      default: {
        const bool due = conversation_.timerEnabled();
        const int writes = device_.writes();
        trace("tick %s%s\n", stepName(conversation_.step()), due ? "" : " (timer off)");
        tick();
        CONVERSATION_CHECK(due || device_.writes() == writes,
                           "a tick while the timer is disabled sends nothing");
      }
    }
  }

  // The device has stopped answering; the operator answers what is asked and waits.
  for (int t = 0; t < kSilentTicks && !conversation_.closed(); ++t) {
    if (conversation_.question() != Question::None) {
      answerQuestion(std::nullopt);
    } else if (conversation_.timerEnabled()) {
      trace("silent tick %s\n", stepName(conversation_.step()));
      tick();
    } else {
      // With no question and no timer, nothing moves the conversation by itself any more. That
      // counts as an end, and the window is closed by hand below.
      break;
    }
  }
  CONVERSATION_CHECK(conversation_.closed() || !conversation_.timerEnabled(),
                     "the conversation ends within a bounded number of ticks once the device "
                     "stops answering");
  if (!conversation_.closed()) {
    call([this] { conversation_.FormClose(); });  // the operator closes the window
  }

  // Whatever comes late to a closed dialog is dropped.
  const int writes = device_.writes();
  // Tries each late way in: tick, Start and Close. formClosed_ is set by now, so written() would
  // stop at any request as well.
  tick();
  call([this] {
    inStartClick_ = true;
    conversation_.StartButtonClick();
    inStartClick_ = false;
  });
  call([this] { conversation_.CloseButtonClick(); });
  CONVERSATION_CHECK(device_.writes() == writes, "a closed dialog sends nothing");
  CONVERSATION_CHECK(!link_.linkOpen(), "FormClose closes the device link");
  trace("download ends: %s\n", acknowledgedEver_ ? "started" : "not started");
}

// With the timer on, the driver makes the step when it is due. With it off the driver has nothing
// due, so the conversation is called directly and has to drop the tick itself.
void DownloadRig::tick() {
  call(
      [this] {
        if (conversation_.timerEnabled()) {
          driver_.tickWhenDue();
        } else {
          conversation_.tick();
        }
      },
      false, true);
}

// Runs one action and checks what it left behind. activation marks the one call that may set
// startPending; ticking runs f without driver_.call, because tick() already uses the driver.
void DownloadRig::call(const std::function<void()>& f, bool activation, bool ticking) {
  const bool pendingBefore = values_.startPending;
  const ConversationTimer<DownloadStep> before = conversation_.timer();
  // handed() sets it while f runs, so afterwards it tells whether this very call received the
  // acknowledgement.
  acknowledged_ = false;
  const ConversationTimerData timerBefore = timerDataOf(conversation_);
  const int64_t dueBefore = driver_.dueMs();
  if (ticking) {
    f();
  } else {
    driver_.call(f);
  }
  if (!conversation_.closed() && conversation_.timerEnabled()) {
    // A tick counts as a change even if the timer's data look the same, because its interval
    // starts anew. At time 1000 with an interval of 200 the next step is due at 1200; a click that
    // changes nothing leaves an earlier due time of 1150 alone.
    const bool changed = ticking || timerDataOf(conversation_) != timerBefore;
    CONVERSATION_CHECK(changed ? driver_.dueMs() == nowMs_ + conversation_.timerIntervalMs()
                               : driver_.dueMs() == dueBefore,
                       "an interval counts from the call that set it (an answer too), and a "
                       "call that changes nothing leaves the due step where it was");
  }
  const ConversationTimer<DownloadStep>& timer = conversation_.timer();
  // A failure in the abort's wait (the device gone for QueryBaseState) closes at the interval
  // the timer has then: 800 ms.
  const bool abortWaitsClose =
      timer.step() == DownloadStep::Close && before.intervalMs() == kAbortWaitMs &&
      (before.step() == DownloadStep::ReStart || before.step() == DownloadStep::Close);
  CONVERSATION_CHECK(timer.intervalMs() == kDownloadIntervalMs ||
                         (timer.intervalMs() == kAbortWaitMs &&
                          (timer.step() == DownloadStep::ReStart || abortWaitsClose)),
                     "the interval is 200 ms, or 800 ms before the base state is read again or "
                     "before the close of a failure in that wait");
  CONVERSATION_CHECK(conversation_.question() == Question::None || !conversation_.timerEnabled(),
                     "while a question waits, the timer is off");
  // asked_ keeps the last question after it was answered, so it is compared only while one waits.
  CONVERSATION_CHECK(conversation_.question() == asked_ || conversation_.closed() ||
                         conversation_.question() == Question::None,
                     "the question that waits is the one handed over");
  if (acknowledged_) {
    CONVERSATION_CHECK(!values_.startPending, "the start acknowledgement clears startPending");
    CONVERSATION_CHECK(conversation_.closeRequested(), "an acknowledged start closes the dialog");
  }
  CONVERSATION_CHECK(!pendingBefore || values_.startPending || acknowledged_,
                     "startPending is cleared only by the start acknowledgement");
  CONVERSATION_CHECK(activation || pendingBefore || !values_.startPending,
                     "startPending is set only when the dialog opens");
  // handed() sets these two marks and show() clears them, so the dialog or message must come
  // within the same call as the reply that caused it.
  CONVERSATION_CHECK(!versionDue_, "a device that is too old gets the version dialog");
  CONVERSATION_CHECK(!messageDue_, "a third differing comparison ends in message 7");
  if (conversation_.closeRequested() && !conversation_.closed()) {
    // Called directly and not through call(), after the checks above have seen the state in which
    // the close was requested.
    conversation_.FormClose();  // as the dialog does when it is asked to close
  }
  if (conversation_.closed()) {
    // From here on written() takes any request as an error.
    formClosed_ = true;
    CONVERSATION_CHECK(!link_.linkOpen(), "FormClose closes the device link");
  }
}

// Runs for each report the conversation writes, before the model moves on: the request is checked
// against what the replies so far allow, then remembered.
void DownloadRig::written(const WireReport& wire) {
  CONVERSATION_CHECK(!formClosed_, "a closed dialog sends nothing");
  CONVERSATION_CHECK(!refused_, "no request at all for a list the image refuses");
  const DeviceReport payload = payloadOf(wire);
  const RequestKind kind = classifyRequest(payload);
  // The permission to start is used up by whatever request comes next, so StartRun must directly
  // follow the Poll that brought the matching checksums.
  const bool wasMatched = startAllowed_;
  startAllowed_ = false;
  switch (kind) {
    case RequestKind::Connect:
      CONVERSATION_CHECK(wire == fixedWires().connect, "Connect is A0");
      // Unknown stands for nothing sent yet, so a second Connect in the same opening fails here.
      CONVERSATION_CHECK(lastWrite_ == RequestKind::Unknown, "Connect is the opening's first");
      break;
    case RequestKind::Poll:
      CONVERSATION_CHECK(wire == fixedWires().poll, "Poll is C1");
      // Poll itself isn't among the three, so two Polls in a row fail.
      CONVERSATION_CHECK(lastWrite_ == RequestKind::QueryBaseState ||
                             lastWrite_ == RequestKind::QueryChecksums ||
                             lastWrite_ == RequestKind::StartRun,
                         "a Poll fetches the answer of the query or start just sent");
      break;
    case RequestKind::QueryBaseState:
      CONVERSATION_CHECK(wire == fixedWires().queryBaseState, "QueryBaseState is C0 02 A4 00");
      CONVERSATION_CHECK(
          lastWrite_ == RequestKind::Connect || lastWrite_ == RequestKind::AbortProcess,
          "the base state is asked for after Connect and after AbortProcess only");
      break;
    case RequestKind::AbortProcess:
      CONVERSATION_CHECK(wire == fixedWires().abortProcess, "AbortProcess is C0 01 AB");
      CONVERSATION_CHECK(abortAnswered_, "AbortProcess only when the operator chose Abort");
      // One answer pays for one AbortProcess; another needs another warning answered with Abort.
      abortAnswered_ = false;
      break;
    case RequestKind::LoadInfoHead:
    case RequestKind::LoadControl:
    case RequestKind::LoadIndexs:
    case RequestKind::LoadTherapies:
      // expected_ holds the frames still owed in their order and sent_ the next one. The size is
      // checked before the index is used.
      CONVERSATION_CHECK(loading_,
                         "no load frame before an idle base state with a sufficient "
                         "version, nor after a comparison outside the marked sections");
      CONVERSATION_CHECK(sent_ < expected_.size(),
                         "the sections resent are exactly the marked ones: a frame too many");
      CONVERSATION_CHECK(wire == expected_[sent_],
                         "the sections resent are exactly the marked ones, frame by frame");
      ++sent_;
      break;
    case RequestKind::QueryChecksums:
      CONVERSATION_CHECK(wire == fixedWires().queryChecksums, "QueryChecksums is C0 01 D4");
      CONVERSATION_CHECK(loading_ && sent_ == expected_.size(),
                         "the checksums are asked for once every marked section has gone");
      // The load is over and a comparison is open. Further load frames fail until handed() has
      // judged the reply and marked sections again.
      loading_ = false;
      comparing_ = true;
      ++comparisons_;
      CONVERSATION_CHECK(comparisons_ <= kMaxComparisons, "at most three comparisons an opening");
      break;
    case RequestKind::StartRun:
      CONVERSATION_CHECK(inStartClick_, "StartRun is sent only by StartButtonClick");
      CONVERSATION_CHECK(wasMatched,
                         "StartRun only after a comparison in which the counts and "
                         "all three checksums matched the image");
      CONVERSATION_CHECK(wire == fixedWires().startRun[static_cast<uint8_t>(values_.startItem)],
                         "StartRun carries startItem");
      break;
    default:
      CONVERSATION_CHECK(false, "no request outside the download's command set");
  }
  lastWrite_ = kind;
  // handed() needs the command that a Poll fetches the answer of: after QueryBaseState and Poll,
  // lastWrite_ is Poll but lastCommand_ is still QueryBaseState.
  if (kind != RequestKind::Poll) {
    lastCommand_ = kind;
  }
}

// Draws the model's own conclusion from each polled reply, apart from the conversation's: which
// frames must follow, whether a start is allowed, or which dialog is due.
void DownloadRig::handed(const DeviceReport& r, bool /*fresh*/) {
  if (lastWrite_ != RequestKind::Poll) {
    return;  // the connect reply: the conversation alone judges it
  }
  switch (lastCommand_) {
    case RequestKind::QueryBaseState: {
      // Without this header the reply allows nothing: loading_ stays off, so a load frame sent
      // after it fails in written().
      if (r[0] != 0xC3 || r[1] != 0x1C) {
        break;
      }
      const DeviceVersion v{r[6], r[7], r[14], r[15]};
      // Each of the four numbers is compared by itself, not as one ordered version: with 1, 2, 0,
      // 0 required, a device with 2, 1, 0, 0 is too old because 1 is below 2.
      bool tooOld = false;
      for (size_t i = 0; i < v.size(); ++i) tooOld = tooOld || v[i] < requiredVersion[i];
      if (tooOld) {
        versionDue_ = true;
        break;
      }
      // Reached only with a sufficient version, so a device that is both too old and running is
      // due the version dialog and not the warning.
      if (!runsNothing(r[5])) {
        warningDue_ = true;
        break;
      }
      rigImage_ = rigImage(original_, r[8]);
      CONVERSATION_CHECK(rigImage_->refusal == ImageRefusal::None,
                         "a list the image takes at the opening is taken with any correction");
      // Points into rigImage_, whose share keeps the image alive even when the store is emptied.
      image_ = &rigImage_->image;
      // Gives the scripted device the counts and checksums of a complete load, cut to the widths
      // of the reply's fields.
      device_.holds = {static_cast<uint8_t>(image_->itemCount()),
                       static_cast<uint16_t>(image_->indexCount()),
                       static_cast<uint16_t>(image_->therapyCount()),
                       image_->controlChecksum(),
                       image_->indexChecksum(),
                       image_->therapyChecksum()};
      // Each idle base state starts the count again, and the whole image is owed, info head
      // included.
      comparisons_ = 0;
      expectSections(true, true, true, true);
      break;
    }
    case RequestKind::QueryChecksums: {
      CONVERSATION_CHECK(comparing_ && image_ != nullptr, "one Poll for each QueryChecksums");
      comparing_ = false;
      // The counts are cut to the widths the reply carries, one byte for items and two for the
      // others. Any difference among them marks only the info head; each checksum marks its own
      // section.
      const bool counts = r[5] != static_cast<uint8_t>(image_->itemCount()) ||
                          word(r, 6) != static_cast<uint16_t>(image_->indexCount()) ||
                          word(r, 8) != static_cast<uint16_t>(image_->therapyCount());
      const bool control = word(r, 10) != image_->controlChecksum();
      const bool indexes = word(r, 12) != image_->indexChecksum();
      const bool therapies = word(r, 14) != image_->therapyChecksum();
      // Full agreement allows the start. A first or second difference owes only the sections that
      // differ, and a third owes message 7 instead of another load.
      if (!counts && !control && !indexes && !therapies) {
        startAllowed_ = true;
      } else if (comparisons_ < kMaxComparisons) {
        expectSections(counts, control, indexes, therapies);
      } else {
        messageDue_ = true;
      }
      break;
    }
    case RequestKind::StartRun:
      // Any other answer leaves both flags alone, and call() then insists that startPending is
      // still set. acknowledged_ lasts for one call, acknowledgedEver_ until the closing trace.
      if (std::equal(kStartAcknowledgement.begin(), kStartAcknowledgement.end(), r.begin())) {
        acknowledged_ = true;
        acknowledgedEver_ = true;
      }
      break;
    default:
      break;
  }
}

// Lists the frames owed next, cut from the full load in the order info head, control, indexes,
// therapies. With 2 control, 3 index and 4 therapy frames there are 10: 0 is the head, 1 to 2
// control, 3 to 5 indexes, 6 to 9 therapies. If control and therapies differ, frames 1, 2 and 6 to
// 9 are owed.
void DownloadRig::expectSections(bool infoHead, bool control, bool indexes, bool therapies) {
  const std::vector<WireReport>& all = rigImage_->loadFrames(values_.downloadMode);
  const FrameCounts counts = image_->frameCounts();
  CONVERSATION_CHECK(all.size() == static_cast<size_t>(1 + counts.total()),
                     "an image has an info head and its counted frames");
  const size_t controlEnd = 1 + static_cast<size_t>(counts.control);
  const size_t indexEnd = controlEnd + static_cast<size_t>(counts.index);
  // Appends the frames from the first number up to, but not including, the second.
  auto take = [&](size_t from, size_t to) {
    expected_.insert(expected_.end(), all.begin() + static_cast<std::ptrdiff_t>(from),
                     all.begin() + static_cast<std::ptrdiff_t>(to));
  };
  expected_.clear();
  if (infoHead) take(0, 1);
  if (control) take(1, controlEnd);
  if (indexes) take(controlEnd, indexEnd);
  if (therapies) take(indexEnd, all.size());
  sent_ = 0;
  loading_ = true;
}

// Receives the updates while a call is still running. A question is noted in asked_ first, so that
// call() can compare it with the one that waits.
void DownloadRig::show(const Update& u) {
  switch (u.kind) {
    case UpdateKind::AddLine:
      addListLine(u.number);
      break;
    case UpdateKind::ProgressMaximum:
      setProgressMaximum(u.value);
      break;
    case UpdateKind::ProgressPosition:
      setProgressPosition(u.value);
      break;
    case UpdateKind::CloseDialog:
      closeDialog();
      break;
    case UpdateKind::Sound:
      PlayWave(u.sound);
      break;
    case UpdateKind::AskMessage:
      asked_ = Question::Message;
      showMessage(u.number);
      break;
    case UpdateKind::AskVersion:
      asked_ = Question::Version;
      showVersionDialog(u.required, u.device);
      break;
    case UpdateKind::AskWarning:
      asked_ = Question::Warning;
      askWarning();
      break;
    // These carry no rule that the rig checks; they are named so that the default can reject every
    // other kind.
    case UpdateKind::ClearList:
    case UpdateKind::StartEnabled:
    case UpdateKind::CloseEnabled:
      break;
    default:
      CONVERSATION_CHECK(false, "the download hands over only the updates of its dialog");
  }
}

// The action still goes through call(), so the usual checks hold too. Nothing may be sent, and the
// same question must still wait afterwards.
template <typename F>
void DownloadRig::underTheQuestion(F f) {
  const Question waiting = conversation_.question();
  const int writes = device_.writes();
  trace("click or tick under the question\n");
  call(f);
  CONVERSATION_CHECK(device_.writes() == writes && conversation_.question() == waiting &&
                         !conversation_.closeRequested(),
                     "while a question waits, clicks and ticks are dropped");
}

// A message or version dialog can only be dismissed, so the byte matters for a warning alone.
// Without a byte the count decides: warnings one to three get Abort and the fourth gets Continue,
// which closes the dialog and so bounds the silent phase.
void DownloadRig::answerQuestion(std::optional<uint8_t> byte) {
  const Question q = conversation_.question();
  if (q != Question::Warning) {
    trace("  dismissed\n");
    call([this, q] { conversation_.answer(q); });
    return;
  }
  bool continueProcessing = false;
  if (!byte) {
    continueProcessing = ++silentWarnings_ > kSilentAborts;
  } else {
    continueProcessing = *byte % 8 == 2;
  }
  // Set before the answer is given, because AbortProcess may go out during that call and written()
  // looks for it.
  abortAnswered_ = !continueProcessing;
  trace("  warning: %s\n", continueProcessing ? "Continue" : "Abort");
  call([this, continueProcessing] { conversation_.answer(Question::Warning, continueProcessing); });
  CONVERSATION_CHECK(!continueProcessing || (conversation_.closed() && values_.continueProcessing),
                     "Continue processing closes the dialog with continueProcessing set");
}

void DownloadRig::addListLine(int textNumber) {
  CONVERSATION_CHECK(textNumber >= kListCalling && textNumber <= kListNotStarted,
                     "the download's list lines are listTexts 4 to 9");
}

void DownloadRig::setProgressMaximum(int maximum) {
  CONVERSATION_CHECK(maximum >= 0, "ProgressBar1's maximum is a frame number");
  progressMaximum_ = maximum;
}

// Measured against the maximum last handed over, so a new maximum has to arrive before the
// positions that need it.
void DownloadRig::setProgressPosition(int position) {
  CONVERSATION_CHECK(position >= 0 && position <= progressMaximum_,
                     "ProgressBar1 stays within its maximum");
}

void DownloadRig::closeDialog() {
  // Never set back, so one rig serves one opening of the dialog.
  ++closeDialogs_;
  trace("  closeDialog\n");
  CONVERSATION_CHECK(closeDialogs_ == 1, "the dialog is asked to close once");
}

void DownloadRig::showMessage(int messageNumber) {
  CONVERSATION_CHECK(messageNumber >= kMessageNotSent && messageNumber <= 9,
                     "failDownload shows messages 4 to 9");
  // Only message 7 may settle a third difference; with none due, any number in the range passes.
  CONVERSATION_CHECK(!messageDue_ || messageNumber == kMessageCompared,
                     "a third differing comparison ends in message 7");
  messageDue_ = false;
  trace("  message %d\n", messageNumber);
}

void DownloadRig::showVersionDialog(const DeviceVersion& required, const DeviceVersion& device) {
  // The counterpart of the check in call(): there a due dialog must appear, here one that isn't
  // due must not.
  CONVERSATION_CHECK(versionDue_ && !VersionSufficient(device) && required == requiredVersion,
                     "the version dialog only for a device that is too old");
  versionDue_ = false;
  trace("  version dialog\n");
}

void DownloadRig::askWarning() {
  CONVERSATION_CHECK(warningDue_, "the warning dialog only for a device that runs a process");
  warningDue_ = false;
  // The flag must already be cleared when the question is asked, so that an earlier Continue can't
  // pass for the answer to this one.
  CONVERSATION_CHECK(!values_.continueProcessing, "the warning clears continueProcessing");
}

void DownloadRig::PlayWave(const std::string& fileName) {
  CONVERSATION_CHECK(fileName == kSoundUp || fileName == kSoundDown || fileName == kSoundBom,
                     "the dialog plays up.wav, down.wav and bom.wav");
}

}  // namespace vamo::fuzz
