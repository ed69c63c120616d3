// The run events the download and the status conversation tell, against the simulated device:
// each moment once, with its value and the list as it stood.
#include "conversations/run_events.h"

#include <gtest/gtest.h>

#include "conversations/self_test.h"
#include "conversations/status_rig.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::programItem;
using test::StatusRig;
using test::waitItem;
using E = RunEventKind;

struct RecordingObserver : RunObserver {
  std::vector<std::pair<E, int>> events;
  std::vector<ControlList> lists;
  void runEvent(const RunEvent& event) override {
    events.emplace_back(event.kind, event.value);
    lists.push_back(event.list);
  }
};

void compose(StatusRig& rig, const std::vector<ControlItem>& items) {
  rig.list = {};
  for (const ControlItem& item : items)
    rig.list.items[static_cast<size_t>(rig.list.count++)] = item;
}

TEST(RunEvents, ADownloadTellsItsStartItsLoadAndTheRunItStarted) {
  struct Case {
    const char* name;
    std::function<void(StatusRig&)> setUp;
    std::vector<ControlItem> items;
    bool pressStart;
    std::vector<std::pair<E, int>> events;
    std::deque<test::WarningAnswer> answers = {};
    std::function<bool(const DownloadConversation&)> closeWhen = {};
  };
  using test::WarningAnswer;
  const auto busy = [](StatusRig& r) { r.device.faults().busy = true; };
  const Case cases[] = {
      {"started",
       [](StatusRig&) {},
       {programItem(1), waitItem()},
       true,
       {{E::DownloadStarted, 0}, {E::DownloadLoaded, 0}, {E::RunStarted, 1}}},
      {"loaded, not started",
       [](StatusRig&) {},
       {programItem(1)},
       false,
       {{E::DownloadStarted, 0}, {E::DownloadLoaded, 0}}},
      {"no device",
       [](StatusRig& r) { r.device.faults().noDevice = true; },
       {programItem(1)},
       true,
       {{E::DownloadStarted, 0}, {E::DownloadFailed, kMessageNotSent}}},
      {"no reply",
       [](StatusRig& r) { r.device.faults().noReply = true; },
       {programItem(1)},
       true,
       {{E::DownloadStarted, 0}, {E::DownloadFailed, kMessageNoReply}}},
      {"still differs",
       [](StatusRig& r) { r.device.faults().corruptControl = 3; },
       {programItem(1)},
       true,
       {{E::DownloadStarted, 0}, {E::DownloadFailed, kMessageCompared}}},
      {"a program the library lacks",
       [](StatusRig&) {},
       {programItem(77)},
       true,
       {{E::DownloadRefused, static_cast<int>(ImageRefusal::UnknownProgram)}}},
      {"an old device",
       [](StatusRig& r) { r.device.faults().oldVersion = true; },
       {programItem(1)},
       true,
       {{E::DownloadStarted, 0}, {E::DownloadRefused, 0}}},
      // The operator's own ends: a process aborted through the warning, a download broken off
      // by the warning's Continue processing, by the program's end while it asks, or by the
      // close box while the list goes to the device. Once the device holds it, closing is none.
      {"a running process aborted",
       busy,
       {programItem(1)},
       true,
       {{E::DownloadStarted, 0},
        {E::OperatorAborted, 0},
        {E::DownloadLoaded, 0},
        {E::RunStarted, 1}},
       {WarningAnswer::Abort}},
      {"continue processing",
       busy,
       {programItem(1)},
       true,
       {{E::DownloadStarted, 0}, {E::DownloadBrokenOff, 0}},
       {WarningAnswer::ContinueProcessing}},
      {"the program ends while the warning asks",
       busy,
       {programItem(1)},
       true,
       {{E::DownloadStarted, 0}, {E::DownloadBrokenOff, 0}},
       {WarningAnswer::Unanswered}},
      {"closed during the transfer",
       [](StatusRig&) {},
       {programItem(1)},
       true,
       {{E::DownloadStarted, 0}, {E::DownloadBrokenOff, 0}},
       {},
       [](const DownloadConversation& d) { return d.progressCount() >= 2; }},
      {"closed once loaded",
       [](StatusRig&) {},
       {programItem(1)},
       false,
       {{E::DownloadStarted, 0}, {E::DownloadLoaded, 0}},
       {},
       [](const DownloadConversation& d) { return d.closeEnabled(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusRig rig;
    RecordingObserver observer;
    rig.observer = &observer;
    c.setUp(rig);
    rig.warningAnswers = c.answers;
    compose(rig, c.items);
    rig.runDownload(c.pressStart, c.closeWhen);
    EXPECT_EQ(observer.events, c.events);
    for (const ControlList& l : observer.lists) {
      EXPECT_EQ(l.count, static_cast<int32_t>(c.items.size()));
      EXPECT_EQ(l.items[0].program, c.items[0].program);
    }
  }
}

TEST(RunEvents, AWatchedRunTellsItsWaitItsContinueAndItsEnd) {
  StatusRig rig;
  RecordingObserver observer;
  rig.observer = &observer;
  rig.load({programItem(2), waitItem(), pauseItem(5)});
  ASSERT_TRUE(rig.start());
  rig.open();
  rig.runUntil([&] { return rig.monitor().buttonMode == ButtonMode::bmContinue; });
  // Later replies of the waiting device tell nothing more.
  const int shown = rig.status->runStatesShown();
  rig.runUntil([&] { return rig.status->runStatesShown() == shown + 5; });
  EXPECT_EQ(observer.events, (std::vector<std::pair<E, int>>{{E::Waiting, 2}}));
  rig.wrcClick();
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunEnded; });
  ASSERT_EQ(rig.status->lastEvent(), StatusEvent::RunEnded);
  rig.runUntil([&] { return rig.status->runStatesShown() > 1000; }, 50);  // idle afterwards
  EXPECT_EQ(observer.events,
            (std::vector<std::pair<E, int>>{{E::Waiting, 2}, {E::Continued, 2}, {E::RunEnded, 0}}));
  ASSERT_EQ(observer.lists.size(), 3u);
  EXPECT_EQ(observer.lists[2].count, 3);  // the device's list, as the context step read it
}

TEST(RunEvents, ContactLostIsToldOnceForEachLoss) {
  StatusRig rig;
  RecordingObserver observer;
  rig.observer = &observer;
  rig.load({pauseItem(600)});
  ASSERT_TRUE(rig.start());
  rig.open();
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  rig.device.faults().emptyPolls = 1000000;  // the run states never come again
  rig.runUntil([&] { return false; }, 200);
  EXPECT_EQ(observer.events, (std::vector<std::pair<E, int>>{{E::ContactLost, 0}}));
  // Once the device answers again, a later loss is told again.
  rig.device.faults().emptyPolls = 0;
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  rig.device.faults().unplugAfter = 0;
  rig.runUntil([&] { return false; }, 50);
  EXPECT_EQ(observer.events,
            (std::vector<std::pair<E, int>>{{E::ContactLost, 0}, {E::ContactLost, 0}}));
}

TEST(RunEvents, ARestartTellsItsItemThenItsDownload) {
  StatusRig rig;
  RecordingObserver observer;
  rig.observer = &observer;
  rig.load({pauseItem(120), programItem(2), waitItem(), programItem(1)});
  ASSERT_TRUE(rig.start());
  rig.seconds(10);
  rig.abortRun();
  rig.open();
  rig.runUntil([] { return false; });
  ASSERT_EQ(rig.monitor().buttonMode, ButtonMode::bmRestart);
  rig.view.onDownload = [&] {
    rig.runDownload();
    return true;
  };
  rig.wrcClick();
  EXPECT_EQ(
      observer.events,
      (std::vector<std::pair<E, int>>{
          {E::Restart, 2}, {E::DownloadStarted, 0}, {E::DownloadLoaded, 0}, {E::RunStarted, 2}}));
}

TEST(RunEvents, TheSelfTestTellsWhetherItStarted) {
  struct Host : SelfTestHost {
    bool acknowledged = true;
    DownloadValues* values = nullptr;
    bool showSelfTestWarning() override { return true; }
    void runDownloadDialog() override { values->startPending = !acknowledged; }
    void runStatusDialog() override {}
  };
  for (bool acknowledged : {true, false}) {
    ControlList list;
    DownloadValues values;
    Host host;
    host.values = &values;
    host.acknowledged = acknowledged;
    RecordingObserver observer;
    TestButtonClick(host, list, values, 300, &observer);
    EXPECT_EQ(observer.events,
              (std::vector<std::pair<E, int>>{{E::SelfTest, acknowledged ? 1 : 0}}));
    ASSERT_EQ(observer.lists.size(), 1u);
    EXPECT_EQ(observer.lists[0].count, 1);
    EXPECT_EQ(observer.lists[0].items[0].program, 301);
  }
}

}  // namespace
}  // namespace vamo
