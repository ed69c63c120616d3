#pragma once
// A status dialog against the simulated device, on a clock the test steps: every tick first
// moves the device's clock on by the interval the conversation asked for, so the device runs
// its list exactly as it would have while the dialog waited.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "conversations/conversation_driver.h"
#include "conversations/download_conversation.h"
#include "conversations/download_recorders.h"
#include "conversations/status_conversation.h"
#include "conversations/status_fixture.h"
#include "device/device_link.h"
#include "device/download_image.h"
#include "device/library_fixture.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"

namespace vamo::test {

inline SimulatedDeviceConfig statusDeviceConfig(uint8_t power = 122,
                                                DeviceVersion version = {1, 0, 0, 0}) {
  SimulatedDeviceConfig config;
  config.version = version;
  config.power = power;
  config.counter = 41;
  return config;
}

struct StatusRig {
  int64_t nowMs = 0;
  SimulatedDevice device;
  SimulatedBackend simBackend{device};
  RequestLog log{simBackend};
  DeviceLink link{log, kDefaultProductId};
  // The test's own hand on the device (loading, starting, aborting), not recorded.
  SimulatedBackend handBackend{device};
  DeviceLink hand{handBackend, kDefaultProductId};
  LibraryBuilder builder;
  LanguageTexts texts = numberedTexts({1, 2});
  ControlList list;
  ProcessValues values;
  RecordingStatusView view;
  RecordingSounds sounds;
  std::unique_ptr<StatusConversation> status;
  RunObserver* observer = nullptr;           // hears the run events of both dialogs
  std::deque<WarningAnswer> warningAnswers;  // the download's warning dialog's, in turn

  explicit StatusRig(SimulatedDeviceConfig config = statusDeviceConfig())
      : device(config, [this] { return nowMs; }) {
    const int a = builder.addStep(test::step(60, 1000));
    const int b = builder.addStep(test::step(30, 500));
    builder.addProgram(90, {a, b});  // program 1: 90 s
    builder.addProgram(60, {a});     // program 2: 60 s
  }

  // Loads the list into the device as a download would, without the status dialog seeing it.
  void load(const std::vector<ControlItem>& items, uint8_t mode = 'P') {
    ControlList l;
    for (const ControlItem& item : items) l.items[static_cast<size_t>(l.count++)] = item;
    loadList(l, mode);
  }
  void loadList(ControlList& l, uint8_t mode = 'P') {
    DownloadImage image;
    ASSERT_EQ(image.buildImage(l, builder.library(), 0), ImageRefusal::None);
    for (const Request& r : image.loadRequests(mode)) {
      ASSERT_TRUE(hand.send(r));
    }
  }
  bool start(int item = 0) {
    DeviceReport reply{};
    return hand.send(buildStartRun(static_cast<uint8_t>(item))) && hand.send(buildPoll()) &&
           hand.receive(reply) && isStartAcknowledgement(reply);
  }
  void abortRun() { hand.send(buildAbortProcess()); }
  void seconds(int s) { nowMs += 1000 * int64_t{s}; }

  // The dialog is shown.
  void open() {
    status = std::make_unique<StatusConversation>(link, list, texts, values, view.sink(sounds));
    view.answerTo = status.get();
    status->setRunObserver(observer);
    status->FormActivate();
    answerQuestions();
  }
  // The operator answers what the last call asked, each answer a call of its own.
  void answerQuestions() {
    while (view.answerQuestion()) {
    }
  }
  // WRCButton, then the answer to what it asked (the restart's download).
  void wrcClick() {
    status->WRCButtonClick();
    answerQuestions();
  }
  // The timer fires: the device's clock moves on by the interval, then the step runs.
  void tick() {
    nowMs += status->timerIntervalMs();
    status->tick();
    answerQuestions();
  }
  // Ticks while the timer runs until done() holds; the number of ticks.
  int runUntil(const std::function<bool()>& done, int maxTicks = 20000) {
    int n = 0;
    while (status->timerEnabled() && !done() && n < maxTicks) {
      tick();
      ++n;
    }
    return n;
  }
  // The download dialog on the same link and list, run until it closes, its Start pressed when
  // it is offered (unless told not to): the message boxes it showed.
  // closeWhen, when given, closes it (the close box) as soon as it holds.
  std::vector<int> runDownload(
      bool pressStart = true,
      const std::function<bool(const DownloadConversation&)>& closeWhen = {}) {
    RecordingDownloadView downloadView;
    downloadView.answers = warningAnswers;
    RecordingSoundPlayer downloadSounds;
    DownloadConversation download(link, list, builder.library(), texts, values.download,
                                  downloadView.sink(downloadSounds));
    downloadView.answerTo = &download;
    download.setRunObserver(observer);
    SteppedClock clock(nowMs);
    ConversationDriver driver(download, clock);
    driver.run([&] { download.FormActivate(); },
               [&]() -> DriverNext {
                 if (driver.ticks() >= 10000) return DriverNext::finish();
                 if (download.closed()) return DriverNext::finish();  // closed while it asked
                 if (closeWhen && !download.closed() && closeWhen(download)) {
                   download.FormClose();
                   return DriverNext::finish();
                 }
                 if (download.question() != Question::None) {
                   return DriverNext::deliver([&] { downloadView.answerQuestion(); });
                 }
                 if (!download.timerEnabled() && pressStart && download.startEnabled()) {
                   pressStart = false;
                   return DriverNext::deliver([&] { download.StartButtonClick(); });
                 }
                 return {};  // once nothing is due, it waits for the operator, who closes it
               });
    download.FormClose();
    return downloadView.messages;
  }

  StatusStep step() const { return status->step(); }
  int interval() const { return status->timerIntervalMs(); }
  const MonitorState& monitor() const { return values.monitor; }
  std::vector<RequestKind> sentSince(size_t from) const {
    return {log.sent.begin() + static_cast<std::ptrdiff_t>(from), log.sent.end()};
  }
};

}  // namespace vamo::test
