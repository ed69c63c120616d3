/*
 * Loads the control list into the device one request per timer tick, verifies it by checksums and
 * then starts the run. A query is sent in one step and its reply polled in the next, so the order
 * of the steps is part of the protocol. Each step disables the timer first and enables it again
 * only when another step is due; a failed step just returns, leaving the timer off until
 * answered() arms the close. The pending_ flags say which sections still have to be sent, and
 * nextSection() turns them into the next step for both the first transfer and the resends.
 */
#include "conversations/download_conversation.h"

#include "conversations/version_check.h"
#include "device/frames.h"

namespace vamo {

DownloadConversation::DownloadConversation(DeviceLink& link, ControlList& list,
                                           const ProgramLibrary& library,
                                           const LanguageTexts& texts, DownloadValues& values,
                                           UpdateSink updates)
    : ConversationBase(link, std::move(updates)),
      list_(list),
      library_(library),
      texts_(texts),
      values_(values) {}

void DownloadConversation::addListText(int k) {
  show(Update::line(k, listTextLine(texts_, k)));
}

// The flag is kept beside the update because StartButtonClick checks it itself and does not rely
// on the dialog having greyed its button in time.
void DownloadConversation::setStartEnabled(bool enabled) {
  startEnabled_ = enabled;
  show(Update::of(UpdateKind::StartEnabled, enabled ? 1 : 0));
}

void DownloadConversation::setCloseEnabled(bool enabled) {
  closeEnabled_ = enabled;
  show(Update::of(UpdateKind::CloseEnabled, enabled ? 1 : 0));
}

// On false the message box has already been asked for, so callers must only return: a further step
// or a second message would run into the waiting question.
bool DownloadConversation::sendOrFail(const Request& request) {
  if (!link_.send(request)) {
    failDownload(link_.deviceHeld() ? kMessageDeviceHeld : kMessageNotSent);
    return false;
  }
  return true;
}

bool DownloadConversation::receiveOrFail(DeviceReport& reply) {
  if (!link_.receive(reply)) {
    failDownload(kMessageNoReply);
    return false;
  }
  return true;
}

void DownloadConversation::FormActivate() {
  if (closed()) {
    return;
  }
  timer_.disable();
  timer_.setInterval(kDownloadIntervalMs);  // also after a dialog closed in the abort's wait
  show(Update::of(UpdateKind::ClearList));
  progressMaximum_ = 0;
  show(Update::of(UpdateKind::ProgressPosition, 0));
  setCloseEnabled(false);
  setStartEnabled(false);
  // Set before the first possible refusal, so that an opening that ends in whatever way without an
  // acknowledged start leaves it true. TestButtonClick reads it to decide whether to show the
  // status dialog.
  values_.startPending = true;

  // A list the image can't hold is refused before the device hears anything, so that a
  // process running in it is never aborted for a list that could not be loaded. The limits
  // are counts; the correction the device will report does not change them.
  {
    // buildImage writes into the list it is given, so the trial runs on a copy and a refused list
    // keeps its values.
    ControlList trial = list_;
    DownloadImage probe;
    const ImageRefusal refusal = probe.buildImage(trial, library_, 0);
    if (refusal != ImageRefusal::None) {
      refuseDownload(static_cast<int>(refusal));
      return;
    }
  }

  // Comes after the trial build: a list refused there was never under way, and closing() then has
  // nothing to report as broken off.
  tell(RunEventKind::DownloadStarted);
  addListText(kListCalling);
  if (!sendOrFail(buildConnect())) {
    return;
  }
  DeviceReport reply{};
  if (!receiveOrFail(reply)) {
    return;
  }
  if (!isConnectReply(reply)) {
    failDownload(kMessageNoReply);
    return;
  }
  // Only the query goes out here. Its reply is fetched by the poll in Timer1GetStartBase one
  // interval later, while the connect reply above is awaited within this call.
  if (!sendOrFail(buildQueryBaseState())) {
    return;
  }
  timer_.next(DownloadStep::GetStartBase, kDownloadIntervalMs);
  timer_.enable();
}

void DownloadConversation::runStep(DownloadStep s) {
  switch (s) {
    case DownloadStep::GetStartBase:
      Timer1GetStartBase();
      break;
    case DownloadStep::ReStart:
      Timer1ReStart();
      break;
    case DownloadStep::InfoHead:
      Timer1InfoHead();
      break;
    case DownloadStep::Control:
      Timer1Control();
      break;
    case DownloadStep::Indexs:
      Timer1Indexs();
      break;
    case DownloadStep::Therapies:
      Timer1Therapies();
      break;
    case DownloadStep::GetControl:
      Timer1GetControl();
      break;
    case DownloadStep::CheckResult:
      Timer1CheckResult();
      break;
    case DownloadStep::CheckStart:
      Timer1CheckStart();
      break;
    case DownloadStep::Close:
      Timer1Close();
      break;
    case DownloadStep::None:
      timer_.disable();
      break;
  }
}

// Reads the base state and passes three gates in turn: a usable reply, a sufficient version, a
// device that runs nothing. Only then is the real image built, with the frequency correction just
// reported, and the transfer begun. It runs again after an abort, so nothing before the gates may
// assume a first visit.
void DownloadConversation::Timer1GetStartBase() {
  timer_.disable();
  addListText(kListBaseState);
  DeviceReport reply{};
  if (!sendOrFail(buildPoll()) || !receiveOrFail(reply)) {
    return;
  }
  switch (checkBaseStateReply(reply)) {
    case ReplyCheck::Valid:
      break;
    case ReplyCheck::Empty:
      failDownload(kMessageEmptyState);
      return;
    default:
      failDownload(kMessageNoReply);
      return;
  }
  const BaseStateReply base = readBaseStateReply(reply);
  values_.deviceVersion = base.version;
  if (!VersionSufficient(values_.deviceVersion)) {
    tell(RunEventKind::DownloadRefused);  // by the version dialog, with no message
    ask(versionQuestion(values_.deviceVersion));
    return;  // answered: Timer1Close
  }

  if (!runsNothing(base.state)) {
    // Cleared before asking, so that true can only come from this warning's answer.
    values_.continueProcessing = false;
    show(Update::playWave(kSoundBom));
    ask(Update::of(UpdateKind::AskWarning));
    return;  // answered: close, or abort and read the base state again
  }

  const ImageRefusal refusal = image_.buildImage(list_, library_, base.frequencyCorrection);
  if (refusal != ImageRefusal::None) {
    refuseDownload(static_cast<int>(refusal));  // only if the list changed since the opening
    return;
  }
  const FrameCounts counts = image_.frameCounts();
  // First bar position of each section, in DownloadSection order. With 2 control, 3 index and 4
  // therapy frames the starts are 0, 1, 3 and 6, the info head taking position 0.
  progressStart_ = {0, 1, 1 + counts.control, 1 + counts.control + counts.index};
  // The last position, not the number of frames: in the same example 10 frames occupy positions 0
  // to 9, so the maximum is 9.
  progressMaximum_ = 1 + counts.control + counts.index + counts.therapy - 1;
  show(Update::of(UpdateKind::ProgressMaximum, progressMaximum_));
  show(Update::of(UpdateKind::ProgressPosition, 0));
  progressCount_ = 0;
  pending_.fill(true);
  retryCount_ = 0;
  addListText(kListTransfer);
  Timer1InfoHead();  // in this same tick
}

void DownloadConversation::Timer1ReStart() {
  timer_.disable();
  if (!sendOrFail(buildQueryBaseState())) {
    return;
  }
  timer_.next(DownloadStep::GetStartBase, kDownloadIntervalMs);
  timer_.enable();
}

// Shows the position before counting on, so the first frame of a section lands exactly on its
// progressStart_ value.
void DownloadConversation::frameSent() {
  show(Update::of(UpdateKind::ProgressPosition, progressCount_));
  ++progressCount_;
}

void DownloadConversation::Timer1InfoHead() {
  timer_.disable();
  if (!sendOrFail(image_.infoHeadRequest(values_.downloadMode))) {
    return;
  }
  frameSent();
  // Cleared only after the send succeeded, and before nextSection(), which would otherwise pick
  // the same section again.
  pending_[index(DownloadSection::InfoHead)] = false;
  nextSection();
  timer_.enable();
}

// Here sectionCursor_ is the first item not yet sent, since the image decides how many items fit a
// frame. In the index and therapy steps it counts frames instead.
void DownloadConversation::Timer1Control() {
  timer_.disable();
  // Starts at the cursor so that a frame that takes no item is recognised below by nextItem not
  // having moved.
  int nextItem = sectionCursor_;
  const Request frame = image_.controlRequest(sectionCursor_, nextItem);
  if (!sendOrFail(frame)) {
    return;
  }
  frameSent();
  // A frame that took nothing while items are left could only repeat itself: end the section.
  if (nextItem >= image_.itemCount() || nextItem <= sectionCursor_) {
    pending_[index(DownloadSection::Control)] = false;
    nextSection();
  } else {
    sectionCursor_ = nextItem;
  }
  timer_.enable();
}

void DownloadConversation::Timer1Indexs() {
  timer_.disable();
  if (!sendOrFail(image_.indexRequest(sectionCursor_))) {
    return;
  }
  frameSent();
  ++sectionCursor_;
  // The cursor now equals the frames sent. If a frame held 10 indexes, 25 of them would take
  // three: 20 is still below 25, 30 ends the section.
  if (static_cast<int>(kIndexesPerFrame) * sectionCursor_ >= image_.indexCount()) {
    pending_[index(DownloadSection::Indexes)] = false;
    nextSection();
  }
  timer_.enable();
}

void DownloadConversation::Timer1Therapies() {
  timer_.disable();
  if (!sendOrFail(image_.therapyRequest(sectionCursor_))) {
    return;
  }
  frameSent();
  ++sectionCursor_;
  if (static_cast<int>(kTherapiesPerFrame) * sectionCursor_ >= image_.therapyCount()) {
    pending_[index(DownloadSection::Therapies)] = false;
    nextSection();
  }
  timer_.enable();
}

// Also resets the cursor, so a section is always sent from its first frame, and moves the bar back
// to that section's start on a resend. It neither enables the timer nor changes the interval; the
// caller enables it.
void DownloadConversation::nextSection() {
  sectionCursor_ = 0;
  if (pending_[index(DownloadSection::InfoHead)]) {
    timer_.next(DownloadStep::InfoHead);
    progressCount_ = progressStart_[index(DownloadSection::InfoHead)];
    return;
  }
  if (pending_[index(DownloadSection::Control)]) {
    timer_.next(DownloadStep::Control);
    progressCount_ = progressStart_[index(DownloadSection::Control)];
    return;
  }
  if (pending_[index(DownloadSection::Indexes)]) {
    if (image_.indexCount() == 0) {
      pending_[index(DownloadSection::Indexes)] = false;  // a list of pauses and waits only
    } else {
      timer_.next(DownloadStep::Indexs);
      progressCount_ = progressStart_[index(DownloadSection::Indexes)];
      return;
    }
  }
  if (pending_[index(DownloadSection::Therapies)]) {
    if (image_.therapyCount() == 0) {
      pending_[index(DownloadSection::Therapies)] = false;
    } else {
      timer_.next(DownloadStep::Therapies);
      progressCount_ = progressStart_[index(DownloadSection::Therapies)];
      return;
    }
  }
  timer_.next(DownloadStep::GetControl);
}

void DownloadConversation::Timer1GetControl() {
  timer_.disable();
  if (!sendOrFail(buildQueryChecksums())) {
    return;
  }
  timer_.next(DownloadStep::CheckResult);
  timer_.enable();
}

// All four flags are false on arrival, because nextSection() leads to the checksum query only
// then. Those set here are therefore exactly the sections that differ, and only they are sent
// again.
void DownloadConversation::Timer1CheckResult() {
  timer_.disable();
  DeviceReport reply{};
  if (!sendOrFail(buildPoll()) || !receiveOrFail(reply)) {
    return;
  }
  // No header byte is tested: whatever came back (the previous report after a time-out too)
  // is compared field by field.
  const ChecksumReply sums = readChecksumReply(reply);
  // The counts are narrowed to the width of the reply's fields before comparing. A difference in
  // them resends the info head; the checksums decide about the other three sections.
  if (sums.itemCount != static_cast<uint8_t>(image_.itemCount()) ||
      sums.indexCount != static_cast<uint16_t>(image_.indexCount()) ||
      sums.therapyCount != static_cast<uint16_t>(image_.therapyCount())) {
    pending_[index(DownloadSection::InfoHead)] = true;
  }
  if (sums.controlChecksum != image_.controlChecksum()) {
    pending_[index(DownloadSection::Control)] = true;
  }
  if (sums.indexChecksum != image_.indexChecksum()) {
    pending_[index(DownloadSection::Indexes)] = true;
  }
  if (sums.therapyChecksum != image_.therapyChecksum()) {
    pending_[index(DownloadSection::Therapies)] = true;
  }
  const bool differs = pending_[0] || pending_[1] || pending_[2] || pending_[3];
  if (!differs) {
    tell(RunEventKind::DownloadLoaded);
    show(Update::playWave(kSoundBom));
    addListText(kListLoaded);
    addListText(kListStartOffered);
    setCloseEnabled(true);
    setStartEnabled(true);
    return;  // the timer stays off: the operator decides
  }
  ++retryCount_;
  // With a limit of 3, the first and second differing comparisons each lead to a resend and the
  // third fails the download.
  if (retryCount_ < kMaxComparisons) {
    nextSection();  // the same image again: it is not rebuilt between comparisons
    timer_.enable();
    return;
  }
  failDownload(kMessageCompared);
}

void DownloadConversation::StartButtonClick() {
  if (!takesClicks() || !startEnabled_) {
    return;
  }
  timer_.disable();
  if (!sendOrFail(buildStartRun(static_cast<uint8_t>(values_.startItem)))) {
    return;
  }
  // One start at a time: a second StartRun before the acknowledgement has been fetched would
  // replace it with the refusal of a device that is already running.
  setStartEnabled(false);
  timer_.next(DownloadStep::CheckStart);
  timer_.enable();
}

void DownloadConversation::Timer1CheckStart() {
  timer_.disable();
  DeviceReport reply{};
  if (!sendOrFail(buildPoll()) || !receiveOrFail(reply)) {
    return;
  }
  if (isStartAcknowledgement(reply)) {
    values_.startPending = false;
    // startItem counts from 0 and the event from 1, so a start at the first item is told as 1.
    tell(RunEventKind::RunStarted, values_.startItem + 1);
    show(Update::playWave(kSoundUp));
    requestClose();
    return;
  }
  // The timer stays off and startPending stays true. Close, enabled since the list was loaded, is
  // the operator's way on.
  setStartEnabled(false);
  addListText(kListNotStarted);
}

// underWay_ is updated even when nobody observes. Kinds that fall to the default leave it alone:
// after OperatorAborted the download is still under way and goes on.
void DownloadConversation::tell(RunEventKind kind, int value) {
  switch (kind) {
    case RunEventKind::DownloadStarted:
      underWay_ = true;
      break;
    case RunEventKind::DownloadLoaded:
    case RunEventKind::DownloadRefused:
    case RunEventKind::DownloadFailed:
      underWay_ = false;
      break;
    default:
      break;
  }
  if (observer_ != nullptr) {
    observer_->runEvent({kind, value, list_});
  }
}

void DownloadConversation::refuseDownload(int message) {
  tell(RunEventKind::DownloadRefused, message);
  showFailure(message);
}

// Told before the box is asked for, so underWay_ is already false when the dialog closes and
// closing() does not report the same download a second time.
void DownloadConversation::failDownload(int message) {
  tell(RunEventKind::DownloadFailed, message);
  showFailure(message);
}

void DownloadConversation::showFailure(int message) {
  Update box = Update::of(UpdateKind::AskMessage);
  box.number = message;
  box.text = messageLine(texts_, message);
  box.text2 = messageLine(texts_, kMessageCaption);
  ask(std::move(box));
}

void DownloadConversation::answered(Question asked, bool continueProcessing) {
  if (asked == Question::Warning) {
    if (continueProcessing) {
      values_.continueProcessing = true;
      requestClose();
      return;
    }
    show(Update::playWave(kSoundDown));
    if (!sendOrFail(buildAbortProcess())) {
      return;
    }
    // The base state does not tell the item the device was at.
    tell(RunEventKind::OperatorAborted, 0);
    // Gives the device the longer wait after the abort. Timer1ReStart then queries the base state
    // afresh and returns to the normal interval; a device still running a process brings the
    // warning up again.
    timer_.next(DownloadStep::ReStart, kAbortWaitMs);
    timer_.enable();
    return;
  }
  // The message box and the version dialog: the close, at the interval the timer has now.
  timer_.next(DownloadStep::Close);
  timer_.enable();
}

void DownloadConversation::closing() {
  // Closed by the operator (the close box, Continue processing, the program's end) before the
  // device held the list and before any failure was told.
  if (underWay_) {
    tell(RunEventKind::DownloadBrokenOff, 0);
  }
}

void DownloadConversation::Timer1Close() {
  timer_.disable();
  requestClose();
}

void DownloadConversation::CloseButtonClick() {
  if (!takesClicks() || !closeEnabled_) {
    return;
  }
  // Stops a step that may still be due, such as the check of a start just sent, from running after
  // the close was requested.
  timer_.disable();
  requestClose();
}

}  // namespace vamo
