// The run events the download and the status conversation tell, against the simulated device:
// each moment once, with its value and the list as it stood.
#include "conversations/run_events.h"

#include <gtest/gtest.h>

#include <functional>

#include "conversations/self_test.h"
#include "conversations/status_rig.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::programItem;
using test::StatusRig;
using test::waitItem;
using E = RunEventKind;

// Each event is recorded twice at the same index: its kind and value in events, a copy of its list
// in lists. The copy matters because the list may change after the event, and the tests check it
// as it stood then.
struct RecordingObserver : RunObserver {
  std::vector<std::pair<E, int>> events;
  std::vector<ControlList> lists;
  void runEvent(const RunEvent& event) override {
    events.emplace_back(event.kind, event.value);
    lists.push_back(event.list);
  }
};

// Starts from an empty list, so count serves as the next free index while the items go in. The
// items must fit the list's fixed array.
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

// Waiting and Continued carry the one-based position of the wait, here 2, and RunEnded carries 0.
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
  // The condition is not expected to come true after the end, so the limit of 50 stops this run
  // and gives surplus events time to appear.
  rig.runUntil([&] { return rig.status->runStatesShown() > 1000; }, 50);  // idle afterwards
  EXPECT_EQ(observer.events,
            (std::vector<std::pair<E, int>>{{E::Waiting, 2}, {E::Continued, 2}, {E::RunEnded, 0}}));
  // Stops the test before index 2 is read if an event is absent.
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
  // A condition that stays false makes the limit of 200 decide the end, long enough for contact to
  // be lost and for a repeated event to show up.
  rig.runUntil([&] { return false; }, 200);
  EXPECT_EQ(observer.events, (std::vector<std::pair<E, int>>{{E::ContactLost, 0}}));
  // Once the device answers again, a later loss is told again.
  rig.device.faults().emptyPolls = 0;
  // A shown run state is what lets the next loss count as a new one; without this wait the second
  // event could not be expected.
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  rig.device.faults().unplugAfter = 0;
  rig.runUntil([&] { return false; }, 50);
  EXPECT_EQ(observer.events,
            (std::vector<std::pair<E, int>>{{E::ContactLost, 0}, {E::ContactLost, 0}}));
}

// Aborted 10 s into the 120 s pause, the run is offered again from the first program item left.
// That is index 1, told as 2 in both Restart and RunStarted; the program at index 3 is not chosen.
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
  // Runs inside wrcClick, so all four events are recorded by the time the click returns.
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

// The run-state reply says ended (the simulated device's idle-run-state fault) while the base
// state says the device runs. Counts the ended replies and the notices drawn along the way.
struct Contradiction {
  int endReplies = 0;
  int notices = 0;  // drawn by a run-state reply
};

void runCounting(StatusRig& rig, Contradiction& seen, const std::function<bool()>& done,
                 int maxTicks = 2000) {
  for (int n = 0; n < maxTicks && rig.status->timerEnabled() && !done(); ++n) {
    const bool polling = rig.step() == StatusStep::CheckRunState;
    rig.tick();
    const StatusEvent e = rig.status->lastEvent();
    if (polling && (e == StatusEvent::RunEnded || e == StatusEvent::EndWithoutRun ||
                    e == StatusEvent::NoticeShown)) {
      ++seen.endReplies;
    }
    if (polling && e == StatusEvent::NoticeShown) ++seen.notices;
  }
}

TEST(RunEvents, ADeviceThatContradictsItselfEndsNoRunAndIsNoticedOnce) {
  StatusRig rig;
  RecordingObserver observer;
  rig.observer = &observer;
  rig.load({pauseItem(600)});
  ASSERT_TRUE(rig.start());
  rig.device.faults().idleRunStates = true;
  rig.open();
  Contradiction seen;
  runCounting(rig, seen, [&] { return seen.notices > 0; });
  // The first ended reply sounds as an end does; the second is silent; the third draws the
  // notice of a reply of the wrong form in place of the list.
  EXPECT_EQ(seen.endReplies, 3);
  EXPECT_EQ(rig.view.list, (std::vector<std::u16string>{u"M5"}));
  EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"down.wav", "bom.wav"}));
  EXPECT_FALSE(rig.view.wrcEnabled);

  // While it goes on contradicting itself: no sound, no event, the notice stays and is not drawn
  // again.
  runCounting(
      rig, seen, [] { return false; }, 200);
  EXPECT_GT(seen.endReplies, 20);
  EXPECT_EQ(seen.notices, 1);
  EXPECT_EQ(rig.view.list, (std::vector<std::u16string>{u"M5"}));
  EXPECT_EQ(rig.sounds.played.size(), 2u);
  EXPECT_TRUE(observer.events.empty());

  // Pulled out and back while it still contradicts itself: the notice of no device, then the
  // program list again, and no second notice of the contradiction.
  rig.device.faults().noDevice = true;
  runCounting(rig, seen, [&] { return rig.view.list == std::vector<std::u16string>{u"M4"}; });
  ASSERT_EQ(rig.view.list, (std::vector<std::u16string>{u"M4"}));
  rig.device.faults().noDevice = false;
  runCounting(rig, seen, [&] { return rig.step() == StatusStep::CheckRunState; });
  ASSERT_EQ(rig.view.list.size(), 1u);
  EXPECT_NE(rig.view.list[0], u"M4");
  runCounting(
      rig, seen, [] { return false; }, 100);
  EXPECT_EQ(seen.notices, 1);
  EXPECT_TRUE(observer.events.empty());

  // Seen running again, it is shown as usual, and its end is the end of a run, told once.
  rig.device.faults().idleRunStates = false;
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  ASSERT_EQ(rig.status->lastEvent(), StatusEvent::RunStateShown);
  ASSERT_EQ(rig.view.list.size(), 1u);
  EXPECT_NE(rig.view.list[0], u"M5");
  EXPECT_EQ(rig.view.selected, 0);
  EXPECT_TRUE(rig.view.wrcEnabled);
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunEnded; });
  ASSERT_EQ(rig.status->lastEvent(), StatusEvent::RunEnded);
  rig.runUntil([] { return false; }, 50);
  EXPECT_EQ(observer.events, (std::vector<std::pair<E, int>>{{E::RunEnded, 0}}));
  EXPECT_EQ(rig.sounds.played,
            (std::vector<std::string>{"down.wav", "bom.wav", "down.wav", "bom.wav"}));
}

// Where the ended replies fall: before any run is seen, or after one that was.
TEST(RunEvents, OnlyAnEndAfterARunIsTheEndOfARun) {
  struct Case {
    const char* name;
    int runningFirst;   // running run-state replies before the fault goes on
    int endsWithFault;  // ended replies with the fault on, before it goes off again
    std::vector<std::string> sounds;
    std::vector<std::pair<E, int>> events;
    int notices;
  };
  const Case cases[] = {
      // One ended reply before any run: sounded, but no run has ended; then it runs to its end.
      {"once before a run",
       0,
       1,
       {"down.wav", "bom.wav", "down.wav", "bom.wav"},
       {{E::RunEnded, 0}},
       0},
      // Two before a run: the second is silent.
      {"twice before a run",
       0,
       2,
       {"down.wav", "bom.wav", "down.wav", "bom.wav"},
       {{E::RunEnded, 0}},
       0},
      // After a run: the first is its end; the next two are silent, and the third in a row since
      // the device ran draws the notice.
      {"after a run",
       2,
       3,
       {"down.wav", "bom.wav", "down.wav", "bom.wav"},
       {{E::RunEnded, 0}, {E::RunEnded, 0}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusRig rig;
    RecordingObserver observer;
    rig.observer = &observer;
    rig.load({pauseItem(60)});
    ASSERT_TRUE(rig.start());
    rig.open();
    Contradiction seen;
    int running = 0;
    while (running < c.runningFirst && rig.status->timerEnabled()) {
      rig.tick();
      if (rig.status->lastEvent() == StatusEvent::RunStateShown) ++running;
    }
    rig.device.faults().idleRunStates = true;
    runCounting(rig, seen, [&] { return seen.endReplies == c.endsWithFault; });
    ASSERT_EQ(seen.endReplies, c.endsWithFault);
    rig.device.faults().idleRunStates = false;
    runCounting(rig, seen, [&] { return rig.status->lastEvent() == StatusEvent::RunEnded; });
    EXPECT_EQ(rig.status->lastEvent(), StatusEvent::RunEnded);
    EXPECT_EQ(seen.notices, c.notices);
    EXPECT_EQ(rig.sounds.played, c.sounds);
    EXPECT_EQ(observer.events, c.events);
  }
}

TEST(RunEvents, TheSelfTestTellsWhetherItStarted) {
  struct Host : SelfTestHost {
    bool acknowledged = true;
    // Points at the values passed to TestButtonClick, so the scripted download can leave its
    // result where the caller looks for it.
    DownloadValues* values = nullptr;
    bool showSelfTestWarning() override { return true; }
    // startPending still true after the dialog means that no start was acknowledged, which makes
    // the event's value 0 instead of 1.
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
    // The test item's program is one above the number passed: 300 gives 301. The list passed in is
    // empty, so the single item in the event is the test's own.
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
