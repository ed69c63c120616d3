/*
 * Drives the status dialog's conversation against a simulated device, one timer tick at a time,
 * and checks what it shows, sends, plays and does next. A test usually loads a list, starts the
 * device and opens the dialog; ticks then lead from the base state to the context and on to
 * repeated run-state requests and replies. A finished run, lost contact or a run control that
 * cannot be sent leads back to the base state. The rig keeps the monitor values across closings
 * and openings, so tests that need a clean start build a new rig, and tests of remembered values
 * reopen the same one.
 */
#include "conversations/status_conversation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "conversations/status_display.h"
#include "conversations/status_rig.h"
#include "conversations/version_check.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::programItem;
using test::statusDeviceConfig;
using test::StatusRig;
using test::waitItem;
using K = RequestKind;
using Lines = std::vector<std::u16string>;
using Kinds = std::vector<RequestKind>;

// The idle display's five lines with the device's counter.
Lines idleLines(const char16_t* counter = u"41") {
  // The counter follows its label without a space. The default 41 is that of a device on which the
  // test has started no run; after one run the tests expect 42.
  return {u"", u"", u"L11", u"", std::u16string(u"L12") + counter};
}

// Works on its own copy of the lines and appends a blank line and the offer, so the five idle
// lines become seven.
Lines withOffer(Lines lines) {
  lines.push_back(u"");
  lines.push_back(u"L17");
  return lines;
}

// Runs a running device's dialog up to its first run-state reply.
void openOnARun(StatusRig& rig, const std::vector<ControlItem>& items) {
  // The order matters: the device must hold the list before it can start, and must be running
  // before the dialog opens, or the conversation would end at the idle display.
  rig.load(items);
  ASSERT_TRUE(rig.start());
  rig.open();
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  // A failed ASSERT leaves this helper but not the calling test, so callers that depend on the
  // state check it again or fail at their own expectations.
  ASSERT_EQ(rig.status->lastEvent(), StatusEvent::RunStateShown);
}

// Runs the steps up to the next poll of a run state, then that poll with the fault switched on.
void pollRunStateWith(StatusRig& rig, bool DeviceFaults::*fault) {
  // Waits until the reply is due before switching the fault on, so the request itself goes out
  // undisturbed and the fault hits one poll.
  rig.runUntil([&] { return rig.step() == StatusStep::CheckRunState; });
  ASSERT_EQ(rig.step(), StatusStep::CheckRunState);
  // The pointer to member lets the caller choose which boolean fault is used.
  rig.device.faults().*fault = true;
  rig.tick();
  // Cleared at once, so that the next request and reply are normal again unless the caller asks
  // for another faulty poll.
  rig.device.faults().*fault = false;
}

TEST(StatusConversation, ActivationResetsWhatEachOpeningResets) {
  StatusRig rig;
  MonitorState& m = rig.values.monitor;
  // The fields expected to be reset start with other values than the reset gives, so a field that
  // the opening forgot would show below.
  m = {17, 3, 17, 17, ButtonMode::bmContinue, 2, BaseNotice::bnNoDevice, true, 90, 600};
  // With no device the opening ends at the notice, and no reply can overwrite the values under
  // test.
  rig.device.faults().noDevice = true;
  rig.open();
  EXPECT_EQ(m.lastRunState, -1);
  EXPECT_EQ(m.statusShown, -1);
  EXPECT_EQ(m.currentItem, -1);
  EXPECT_EQ(m.emptyReplies, 0);
  EXPECT_EQ(m.buttonMode, ButtonMode::bmNone);
  EXPECT_EQ(rig.view.caption, u"D42");
  EXPECT_EQ(rig.view.hint, u"D43");
  EXPECT_FALSE(rig.view.wrcEnabled);
  EXPECT_EQ(rig.view.selected, -1);
  // Cleared, so the notice that the last opening left is drawn again.
  EXPECT_EQ(rig.view.list, (Lines{u"M4"}));
  // Boxes 2 to 6 must hold nothing at all, not merely an empty text.
  for (int b = 2; b <= 6; ++b) EXPECT_FALSE(rig.view.box(static_cast<StatusBox>(b))) << b;
  EXPECT_EQ(rig.view.power, 0);
  EXPECT_EQ(rig.view.progress, 0);
  // What lives across openings stays.
  EXPECT_TRUE(m.storedRun);
  // The last power must outlive the opening, since a later empty base state uses it to decide on
  // the low-power line.
  EXPECT_EQ(m.lastPower, 90);
  EXPECT_EQ(m.wholeTotal, 600);
}

// Opening already tries the base state once, so the notice stands before the first tick. A failed
// attempt leaves the step at GetBaseState and sets the interval to 1000 ms.
TEST(StatusConversation, NoDeviceNoticeOnceRetriedEverySecondUntilFound) {
  StatusRig rig;
  rig.device.faults().noDevice = true;
  rig.open();
  EXPECT_EQ(rig.view.list, (Lines{u"M4"}));
  EXPECT_EQ(rig.monitor().baseNotice, BaseNotice::bnNoDevice);
  EXPECT_EQ(rig.status->lastEvent(), StatusEvent::NoticeShown);
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
  EXPECT_EQ(rig.interval(), 1000);
  EXPECT_TRUE(rig.log.sent.empty());
  // Counting clears tells a notice that was kept from one that was erased and drawn again with the
  // same text.
  const int clears = rig.view.listClears;
  for (int i = 0; i < 5; ++i) {
    rig.tick();
    EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
    EXPECT_EQ(rig.interval(), 1000);
    // A repeated failure is no new event; the notice was reported when it first appeared.
    EXPECT_EQ(rig.status->lastEvent(), StatusEvent::None);
  }
  EXPECT_EQ(rig.view.listClears, clears);  // kept, not redrawn
  EXPECT_EQ(rig.view.list, (Lines{u"M4"}));

  rig.device.faults().noDevice = false;
  // The tick that finds the device also sends the request, and the reply is due 200 ms later
  // instead of after another second.
  rig.tick();
  EXPECT_EQ(rig.log.sent, (Kinds{K::QueryBaseState}));
  EXPECT_EQ(rig.step(), StatusStep::CheckBaseState);
  EXPECT_EQ(rig.interval(), 200);
  rig.tick();
  EXPECT_EQ(rig.view.list, idleLines());

  // Closed and opened again while the device is away: the notice again.
  rig.status->FormClose();
  rig.device.faults().noDevice = true;
  rig.open();
  EXPECT_EQ(rig.view.list, (Lines{u"M4"}));
}

// A device another program holds has a notice of its own, shown once and asked again every
// second as for a missing device; each change between the two shows the other notice, and the
// device free again goes on as usual.
TEST(StatusConversation, HeldDeviceNoticeOnceApartFromNoDevice) {
  // The held device is simulated by a fault of its own, apart from noDevice, so both can be on
  // together.
  StatusRig rig;
  rig.device.faults().heldElsewhere = true;
  rig.open();
  EXPECT_EQ(rig.view.list, (Lines{u"M10"}));
  EXPECT_EQ(rig.monitor().baseNotice, BaseNotice::bnHeld);
  EXPECT_EQ(rig.status->lastEvent(), StatusEvent::NoticeShown);
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
  EXPECT_EQ(rig.interval(), 1000);
  rig.tick();
  EXPECT_EQ(rig.status->lastEvent(), StatusEvent::None);
  EXPECT_EQ(rig.view.list, (Lines{u"M10"}));

  // Both faults are on now, and the missing device takes precedence over the held one.
  rig.device.faults().noDevice = true;  // its holder went, and the device with it
  rig.tick();
  EXPECT_EQ(rig.view.list, (Lines{u"M4"}));
  EXPECT_EQ(rig.monitor().baseNotice, BaseNotice::bnNoDevice);
  // heldElsewhere is still on, so the held notice returns. It must be drawn again because another
  // notice was shown between.
  rig.device.faults().noDevice = false;
  rig.tick();
  EXPECT_EQ(rig.view.list, (Lines{u"M10"}));
  // Neither a held nor a missing device was sent anything during all these attempts.
  EXPECT_TRUE(rig.log.sent.empty());

  rig.device.faults().heldElsewhere = false;
  rig.tick();
  EXPECT_EQ(rig.log.sent, (Kinds{K::QueryBaseState}));
  rig.tick();
  EXPECT_EQ(rig.view.list, idleLines());
}

// The low-power line depends on the power remembered from an earlier idle reply, because the empty
// reply carries none. The limit is inclusive: 111 puts L10 above M6, 112 gives M6 alone.
TEST(StatusConversation, EmptyBaseStateWithTheLowPowerLineAfterPowerAtMost111) {
  struct Case {
    int earlierPower;  // -1: none since the application started
    Lines shown;
  };
  const Case cases[] = {
      {111, {u"L10", u"M6"}}, {112, {u"M6"}}, {0, {u"L10", u"M6"}}, {-1, {u"M6"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.earlierPower);
    // The configured power is an unsigned byte, so -1 is raised to 0 here. That 0 is not seen in
    // the case without an earlier opening, because its first base state is already empty.
    StatusRig rig(statusDeviceConfig(static_cast<uint8_t>(std::max(c.earlierPower, 0))));
    if (c.earlierPower >= 0) {  // an earlier opening saw the idle device's power
      rig.open();
      rig.tick();
      ASSERT_TRUE(rig.status->stopped());
      EXPECT_EQ(rig.monitor().lastPower, c.earlierPower);
      // The same rig is closed and reopened so that lastPower carries over; a new rig would lose
      // it.
      rig.status->FormClose();
    } else {
      // 256 lies above every value a byte can hold, so a power not yet read cannot be taken for a
      // low one.
      EXPECT_EQ(rig.monitor().lastPower, 256);
    }
    rig.device.faults().emptyReplies = true;
    rig.open();
    rig.tick();
    EXPECT_EQ(rig.view.list, c.shown);
    EXPECT_EQ(rig.monitor().baseNotice, BaseNotice::bnNoData);
    EXPECT_FALSE(rig.view.wrcEnabled);
    EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
    EXPECT_EQ(rig.interval(), 1000);
    const int clears = rig.view.listClears;
    // Four more empty replies must leave the notice as it is, without another clear.
    for (int i = 0; i < 4; ++i) rig.tick();
    EXPECT_EQ(rig.view.listClears, clears);
    EXPECT_EQ(rig.view.list, c.shown);
  }
}

// The four faults share one rule: go back to GetBaseState and ask again after a second. They
// differ in the display, since a wrong first byte brings no notice and leaves the list as the
// opening cleared it.
TEST(StatusConversation, BaseStateRepliesThatAreNotValidAreAskedForAgainEverySecond) {
  struct Case {
    const char* name;
    std::function<void(DeviceFaults&, bool)> fault;
    Lines shown;
  };
  const Case cases[] = {
      {"another length",
       [](DeviceFaults& f, bool on) { f.baseStateLength = on ? 0x1D : -1; },
       {u"M5"}},
      // The display does not change.
      {"wrong first byte", [](DeviceFaults& f, bool on) { f.wrongHeader = on; }, {}},
      // A device that opened but gives no reply: the notice of a reply of the wrong form.
      {"no reply", [](DeviceFaults& f, bool on) { f.noReply = on; }, {u"M5"}},
      {"short reports", [](DeviceFaults& f, bool on) { f.shortPolls = on ? 1000 : 0; }, {u"M5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusRig rig;
    // The faults are set before opening, because the opening sends the first request.
    c.fault(rig.device.faults(), true);
    rig.open();
    // -1 marks that no round has been measured yet; the first round may clear the list for its
    // notice, and the later ones must not.
    int clears = -1;
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(rig.step(), StatusStep::CheckBaseState);
      rig.tick();
      EXPECT_EQ(rig.view.list, c.shown);
      EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
      EXPECT_EQ(rig.interval(), 1000);
      if (clears < 0) clears = rig.view.listClears;
      EXPECT_EQ(rig.view.listClears, clears);
      // Sends the next request, so each round begins with a reply due.
      rig.tick();
    }
    c.fault(rig.device.faults(), false);
    // The condition never holds, so the rig runs on until the conversation stops by itself, here
    // at the idle display.
    rig.runUntil([] { return false; });
    EXPECT_EQ(rig.view.list, idleLines());
  }
}

// The link hands back the last report when none came; at the base state that can be a valid
// base-state reply from before, which must not be drawn as the device's state now.
TEST(StatusConversation, BaseStateNeverTakesAReplyThatDidNotComeForAValidOne) {
  StatusRig rig;
  rig.open();
  rig.tick();
  ASSERT_EQ(rig.view.list, idleLines());
  EXPECT_EQ(rig.status->validBaseStates(), 1);
  rig.status->FormClose();
  // Set after the first dialog closed and before the second opens, so the new request is the first
  // one to go unanswered.
  rig.device.faults().noReply = true;
  rig.open();
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(rig.step(), StatusStep::CheckBaseState);
    EXPECT_TRUE(rig.status->askingBaseState());
    rig.tick();
    EXPECT_EQ(rig.view.list, (Lines{u"M5"}));
    // The first missing reply draws the notice; the two after it find it in place and report
    // nothing.
    EXPECT_EQ(rig.status->lastEvent(), round == 0 ? StatusEvent::NoticeShown : StatusEvent::None);
    EXPECT_EQ(rig.monitor().baseNotice, BaseNotice::bnBadReply);
    EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
    EXPECT_EQ(rig.interval(), 1000);
    rig.tick();
  }
  // The count belongs to one opening: it was 1 before the close and must be 0 now, as nothing
  // valid has come since.
  EXPECT_EQ(rig.status->validBaseStates(), 0);
  EXPECT_TRUE(rig.sounds.played.empty());
}

TEST(StatusConversation, VersionBelowTheRequiredClosesTheDialogAfterTheVersionDialog) {
  struct Case {
    DeviceVersion version;
    bool refused;
  };
  const Case cases[] = {
      {{0, 9, 9, 9}, true}, {{1, 0, 0, 0}, false}, {{2, 0, 0, 0}, false}, {{1, 255, 0, 7}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(FormatVersion(c.version)));
    StatusRig rig(statusDeviceConfig(122, c.version));
    rig.open();
    rig.tick();
    // The version read is stored whether or not it is accepted.
    EXPECT_EQ(rig.values.download.deviceVersion, c.version);
    if (!c.refused) {
      EXPECT_TRUE(rig.view.versionDialogs.empty());
      EXPECT_EQ(rig.view.list, idleLines());
      continue;
    }
    ASSERT_EQ(rig.view.versionDialogs.size(), 1u);
    // The dialog receives the required version first and the device's version second.
    EXPECT_EQ(rig.view.versionDialogs[0].first, requiredVersion);
    EXPECT_EQ(rig.view.versionDialogs[0].second, c.version);
    EXPECT_TRUE(rig.view.list.empty());
    // Closing is a step of its own. The tick that shows the version dialog only schedules it, and
    // the request to close comes 200 ms later.
    EXPECT_EQ(rig.step(), StatusStep::Close);
    EXPECT_EQ(rig.interval(), 200);
    EXPECT_EQ(rig.view.closeRequests, 0);
    rig.tick();
    EXPECT_EQ(rig.view.closeRequests, 1);
    EXPECT_TRUE(rig.status->closeRequested());
    // The view here only records the request to close, so the test itself makes the call that
    // follows in a real dialog.
    rig.status->FormClose();
    EXPECT_FALSE(rig.link.linkOpen());
    // One request and one poll are the whole traffic: a refused device is asked for nothing
    // further.
    EXPECT_EQ(rig.log.sent, (Kinds{K::QueryBaseState, K::Poll}));
  }
}

// An idle device needs one request and one poll. After the reply the conversation stops, so the
// display stays until the dialog is closed.
TEST(StatusConversation, IdleDeviceWithoutStoredRunIsAskedOnceAndShown) {
  StatusRig rig;
  rig.open();
  rig.tick();
  EXPECT_EQ(rig.log.sent, (Kinds{K::QueryBaseState, K::Poll}));
  EXPECT_TRUE(rig.status->stopped());
  EXPECT_EQ(rig.status->lastEvent(), StatusEvent::IdleShown);
  EXPECT_EQ(rig.view.list, idleLines());
  EXPECT_EQ(rig.view.box(StatusBox::ListBox6), u"L13");
  // Boxes 2 to 5 hold the times of a run, so they stay empty here and box 6 alone has a text.
  for (int b = 2; b <= 5; ++b) EXPECT_FALSE(rig.view.box(static_cast<StatusBox>(b))) << b;
  EXPECT_EQ(rig.view.power, 50);  // 122
  EXPECT_EQ(rig.view.progress, 100);
  EXPECT_FALSE(rig.monitor().storedRun);
  // Ticks after the stop must send nothing, which leaves the two requests counted next.
  for (int i = 0; i < 5; ++i) rig.tick();
  EXPECT_EQ(rig.log.sent.size(), 2u);

  // A separate rig with a negative counter shows that the sign reaches the display.
  SimulatedDeviceConfig config = statusDeviceConfig();
  config.counter = -7;  // a signed decimal
  StatusRig negative(config);
  negative.open();
  negative.tick();
  EXPECT_EQ(negative.view.list, idleLines(u"-7"));
}

// The offer depends on the items from the current one to the end, the current one included.
// currentItem counts from 1.
TEST(StatusConversation, RestartOfferedOnlyWithAProgramItemLeft) {
  struct Case {
    const char* name;
    std::vector<ControlItem> items;
    int runSeconds;
    int currentItem;
    bool offered;
  };
  // In the fourth case program 1 takes 90 s, so an abort at 100 s falls 10 s into the pause, item
  // 2. A pause and a wait are left and no program, so nothing is offered.
  const Case cases[] = {
      {"pause, program, wait at item 1", {pauseItem(120), programItem(2), waitItem()}, 10, 1, true},
      {"a wait at item 1 before a program", {waitItem(), programItem(1)}, 0, 1, true},
      {"at the program itself", {pauseItem(5), programItem(2), waitItem()}, 20, 2, true},
      {"a pause and a wait left", {programItem(1), pauseItem(30), waitItem()}, 100, 2, false},
      {"pauses and waits only", {pauseItem(10), waitItem(), pauseItem(5)}, 5, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusRig rig;
    rig.load(c.items);
    ASSERT_TRUE(rig.start());
    rig.seconds(c.runSeconds);
    rig.abortRun();
    // A marker that no item of these lists could have, to show that reading the context leaves the
    // selection alone.
    rig.list.selected = 9;
    rig.open();
    rig.runUntil([] { return false; });
    ASSERT_TRUE(rig.status->stopped());
    // The stored run adds a context request to the two messages of a plain idle device.
    EXPECT_EQ(rig.log.sent, (Kinds{K::QueryBaseState, K::Poll, K::QueryContext, K::Poll}));
    EXPECT_EQ(rig.log.raw[2][3], 1);  // the stored-run flag of the idle base state
    EXPECT_EQ(rig.monitor().currentItem, c.currentItem);
    ASSERT_EQ(rig.list.count, static_cast<int>(c.items.size()));
    for (size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(rig.list.items[i].kind, c.items[i].kind) << i;
    }
    EXPECT_EQ(rig.list.selected, 9);  // left to the main window
    // The idle lines stand in both outcomes; an offer adds two lines below them.
    EXPECT_EQ(rig.view.list, c.offered ? withOffer(idleLines(u"42")) : idleLines(u"42"));
    EXPECT_EQ(rig.view.wrcEnabled, c.offered);
    EXPECT_EQ(rig.monitor().buttonMode, c.offered ? ButtonMode::bmRestart : ButtonMode::bmNone);
    EXPECT_EQ(rig.view.caption, c.offered ? u"D46" : u"D42");
    EXPECT_EQ(rig.view.hint, c.offered ? u"D47" : u"D43");
    EXPECT_EQ(rig.status->lastEvent(), c.offered ? StatusEvent::RestartOffered : StatusEvent::None);
  }
}

// An item's kind decides which of its fields the device's record may overwrite; the others keep
// what the list held before.
TEST(StatusConversation, ContextReplacesOnlyTheFieldsOfEachItemsKind) {
  StatusRig rig;
  rig.load({pauseItem(120), programItem(2), waitItem()});
  ASSERT_TRUE(rig.start());
  rig.seconds(10);
  rig.abortRun();
  // Values that the loaded list does not contain, so a field that was overwritten can be told from
  // one that was kept.
  const ControlItem before{'P', 77, 5, 6, 99};
  rig.list.count = 5;
  rig.list.selected = 4;
  rig.list.items.fill(before);
  rig.open();
  rig.runUntil([] { return false; });
  // The count drops from 5 to the device's 3.
  EXPECT_EQ(rig.list.count, 3);
  EXPECT_EQ(rig.list.selected, 4);
  // A pause takes its kind and its 120 s, and the program number 77 stays.
  EXPECT_EQ(rig.list.items[0], (ControlItem{'T', 77, 5, 6, 120}));
  // A program takes its number 2 and keeps the 99 in the field a pause would use.
  EXPECT_EQ(rig.list.items[1], (ControlItem{'P', 2, 5, 6, 99}));
  // A wait takes its kind and nothing else.
  EXPECT_EQ(rig.list.items[2], (ControlItem{'W', 77, 5, 6, 99}));
  // Slots past the new count are not cleared.
  EXPECT_EQ(rig.list.items[3], before);
}

// The device may report more items than the list has room for. The surplus must be dropped, not
// written past the end of the array.
TEST(StatusConversation, ContextOfMoreThanTwentyItemsFillsTheTwenty) {
  StatusRig rig;
  // 22 pauses of 10 s, loaded by hand: no control list of the program holds more than 20.
  std::vector<uint8_t> records;
  for (int i = 0; i < 22; ++i) {
    // Three bytes of each record are used, so 22 pauses make 66 bytes.
    const auto r = controlRecord(pauseItem(10));
    records.insert(records.end(), r.begin(), r.begin() + 3);
  }
  ASSERT_TRUE(rig.hand.send(buildLoadInfoHead(22, 0, 0, 'P')));
  // The first message carries 60 bytes, which are items 0 to 19; the second starts at item 20 with
  // the 6 bytes left.
  ASSERT_TRUE(rig.hand.send(buildLoadControl(0, std::span(records).first(60))));
  ASSERT_TRUE(rig.hand.send(buildLoadControl(20, std::span(records).subspan(60))));
  ASSERT_TRUE(rig.start());
  rig.open();
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::ProgramListShown; });
  // Both the list and the display stop at 20, although the head announced 22.
  EXPECT_EQ(rig.list.count, 20);
  EXPECT_EQ(rig.view.list, Lines(20, u"L1 0:10"));
  EXPECT_EQ(rig.view.selected, 0);
}

// Follows one run through all its phases: list, first reading, regular readings, end, and the idle
// display afterwards.
TEST(StatusConversation, WholeRunWatchedToItsEnd) {
  StatusRig rig;
  rig.load({programItem(1), pauseItem(5), programItem(2)});  // 90 + 5 + 60 s
  ASSERT_TRUE(rig.start());
  rig.open();
  rig.tick();
  EXPECT_EQ(rig.step(), StatusStep::GetContext);
  EXPECT_EQ(rig.log.raw.back()[3], 0);  // no stored run seen since the application started
  rig.tick();
  EXPECT_EQ(rig.view.list, (Lines{u"  1  Program 1", u"L1 0:05", u"  2  Program 2"}));
  EXPECT_EQ(rig.view.selected, 0);
  // The button is enabled as soon as the list is shown, while its mode is still bmNone, so a click
  // in between has no run control to send.
  EXPECT_TRUE(rig.view.wrcEnabled);  // before the first reply sets its mode
  EXPECT_EQ(rig.monitor().buttonMode, ButtonMode::bmNone);
  EXPECT_EQ(rig.step(), StatusStep::GetRunState);
  EXPECT_EQ(rig.interval(), 200);

  rig.tick();
  EXPECT_EQ(rig.step(), StatusStep::CheckRunState);
  EXPECT_EQ(rig.interval(), 200);
  rig.tick();
  EXPECT_EQ(rig.status->lastEvent(), StatusEvent::RunStateShown);
  EXPECT_EQ(rig.step(), StatusStep::GetRunState);
  // The next request waits 700 ms after a reply, while the reply is fetched 200 ms after its
  // request.
  EXPECT_EQ(rig.interval(), 700);
  EXPECT_EQ(rig.monitor().buttonMode, ButtonMode::bmWait);
  EXPECT_TRUE(rig.view.wrcEnabled);
  EXPECT_EQ(rig.view.caption, u"D42");
  EXPECT_EQ(rig.view.box(StatusBox::ListBox6), u"L14");
  // 90 + 5 + 60 s are 155 s, shown as 2:35 both for the total and for what remains. The current
  // item's 90 s appear as 1:30 in the same way.
  EXPECT_EQ(rig.view.box(StatusBox::ListBox2), u"   2:35");
  EXPECT_EQ(rig.view.box(StatusBox::ListBox3), u"   2:35");
  EXPECT_EQ(rig.view.box(StatusBox::ListBox4), u"   1:30");
  EXPECT_EQ(rig.view.box(StatusBox::ListBox5), u"   1:30");
  EXPECT_EQ(rig.view.power, 50);
  EXPECT_EQ(rig.view.progress, 0);
  EXPECT_EQ(rig.monitor().wholeTotal, 155);

  // Every reply: the selection follows the item, the bar follows the remaining time.
  std::vector<int> selections{rig.view.selected};
  std::vector<std::u16string> statusTexts;
  bool halfway = false;
  int cycles = 0;
  // One pass is one request tick and one reply tick. The loop ends with the run, or when the timer
  // is switched off.
  while (rig.status->timerEnabled() && rig.status->lastEvent() != StatusEvent::RunEnded) {
    ASSERT_EQ(rig.step(), StatusStep::GetRunState);
    ASSERT_EQ(rig.interval(), 700);
    rig.tick();
    ASSERT_EQ(rig.interval(), 200);
    rig.tick();
    // Leaves before the boxes are read: after any other event they need not hold a time, and
    // dereferencing an empty one would be invalid.
    if (rig.status->lastEvent() != StatusEvent::RunStateShown) break;
    ++cycles;
    const std::u16string left = *rig.view.box(StatusBox::ListBox3);
    // Reads the time back from the display. For "   2:35" stoi skips the blanks, which gives 2 *
    // 60 + 35 = 155 seconds.
    const int minutes = std::stoi(toUtf8(left.substr(0, left.find(u':'))));
    const int remaining = minutes * 60 + std::stoi(toUtf8(left.substr(left.find(u':') + 1)));
    // The expected bar is computed from the displayed time, so bar and text must agree at every
    // reply.
    EXPECT_EQ(rig.view.progress, ShowProgress(remaining, 155));
    halfway = halfway || rig.view.progress == 50;
    // Only changes are recorded, which reduces the many replies to the order in which items and
    // status texts appeared.
    if (selections.back() != rig.view.selected) selections.push_back(rig.view.selected);
    const std::u16string text = *rig.view.box(StatusBox::ListBox6);
    if (statusTexts.empty() || statusTexts.back() != text) statusTexts.push_back(text);
  }
  EXPECT_EQ(rig.status->lastEvent(), StatusEvent::RunEnded);
  // 155 s divided by 0.9 s is about 172 readings; 150 leaves room for the start and the end.
  EXPECT_GT(cycles, 150);  // a reply every 900 ms of a 155 s run
  EXPECT_TRUE(halfway);
  EXPECT_EQ(selections, (std::vector<int>{0, 1, 2}));
  // The text changes for the pause and changes back for the second program.
  EXPECT_EQ(statusTexts, (Lines{u"L14", u"L15", u"L14"}));
  // Neither sound comes from a change of item: both belong to the end of the run.
  EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"down.wav", "bom.wav"}));
  EXPECT_FALSE(rig.view.wrcEnabled);
  EXPECT_EQ(rig.monitor().buttonMode, ButtonMode::bmNone);
  EXPECT_EQ(rig.view.caption, u"D42");
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
  EXPECT_EQ(rig.interval(), 200);

  // Back at the base state: the finished device is idle without a stored run.
  const size_t sent = rig.log.sent.size();
  rig.runUntil([] { return false; });
  EXPECT_TRUE(rig.status->stopped());
  EXPECT_EQ(rig.sentSince(sent), (Kinds{K::QueryBaseState, K::Poll}));
  EXPECT_EQ(rig.view.list, idleLines(u"42"));
  EXPECT_EQ(rig.view.box(StatusBox::ListBox6), u"L13");
  // An idle display has a full bar, whatever the last reading of the run had left.
  EXPECT_EQ(rig.view.progress, 100);
}

// The wait is reached after the 60 s program. The first waiting reply draws the display and sounds
// once, and the button then offers to continue.
TEST(StatusConversation, WaitingIsDrawnOnceAndContinueResumes) {
  StatusRig rig;
  openOnARun(rig, {programItem(2), waitItem(), pauseItem(5)});
  rig.runUntil([&] { return rig.monitor().buttonMode == ButtonMode::bmContinue; });
  ASSERT_EQ(rig.monitor().buttonMode, ButtonMode::bmContinue);
  EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"bom.wav"}));
  EXPECT_EQ(rig.view.caption, u"D44");
  EXPECT_EQ(rig.view.hint, u"D45");
  EXPECT_TRUE(rig.view.wrcEnabled);
  EXPECT_EQ(rig.view.box(StatusBox::ListBox6), u"L16");
  // The two boxes of the current item are emptied, while the totals stay.
  EXPECT_FALSE(rig.view.box(StatusBox::ListBox4));
  EXPECT_FALSE(rig.view.box(StatusBox::ListBox5));
  // The totals are 60 + 5 = 65 s with 5 s to go. That is about 92.3 percent done, and the bar
  // shows 93.
  EXPECT_EQ(rig.view.box(StatusBox::ListBox2), u"   1:05");
  EXPECT_EQ(rig.view.box(StatusBox::ListBox3), u"   0:05");
  EXPECT_EQ(rig.view.progress, 93);
  EXPECT_EQ(rig.view.selected, 1);

  // Later replies of the waiting device change nothing that is shown.
  const auto boxes = rig.view.boxes;
  const int shown = rig.status->runStatesShown();
  rig.runUntil([&] { return rig.status->runStatesShown() == shown + 10; });
  EXPECT_EQ(rig.view.boxes, boxes);
  EXPECT_EQ(rig.sounds.played.size(), 1u);
  EXPECT_EQ(rig.view.caption, u"D44");

  // The click sends the run control at once and makes a run-state request due in 200 ms, not in
  // the usual 700, so the change shows soon.
  rig.wrcClick();
  EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"bom.wav", "up.wav"}));
  EXPECT_EQ(rig.log.sent.back(), K::ContinueRun);
  EXPECT_EQ(rig.step(), StatusStep::GetRunState);
  EXPECT_EQ(rig.interval(), 200);
  EXPECT_TRUE(rig.status->timerEnabled());
  // The caption and mode are checked after a fresh reading, because it is the device's reply that
  // turns the button back to bmWait.
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  EXPECT_EQ(rig.monitor().buttonMode, ButtonMode::bmWait);
  EXPECT_EQ(rig.view.caption, u"D42");
  EXPECT_EQ(rig.view.box(StatusBox::ListBox6), u"L15");
  EXPECT_EQ(rig.view.box(StatusBox::ListBox4), u"   0:05");
  EXPECT_EQ(rig.view.selected, 2);
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunEnded; });
  EXPECT_EQ(rig.sounds.played,
            (std::vector<std::string>{"bom.wav", "up.wav", "down.wav", "bom.wav"}));
}

// The request takes effect on the device at once, but the button changes with the next reading.
// The sound also comes from that reading: the click to wait plays none, unlike the click to
// continue.
TEST(StatusConversation, WaitClickMakesTheRunningDeviceWait) {
  StatusRig rig;
  openOnARun(rig, {pauseItem(100)});
  rig.wrcClick();
  EXPECT_EQ(rig.log.sent.back(), K::WaitRun);
  EXPECT_EQ(rig.step(), StatusStep::GetRunState);
  EXPECT_EQ(rig.interval(), 200);
  EXPECT_EQ(rig.device.state(), kStateWaiting);
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  EXPECT_EQ(rig.monitor().buttonMode, ButtonMode::bmContinue);
  EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"bom.wav"}));
}

// A run control that fails to go out is not repeated. The conversation returns to the base state,
// which then shows why the device cannot be reached.
TEST(StatusConversation, RunControlThatCannotBeSentGoesBackToTheBaseState) {
  struct Case {
    const char* name;
    std::vector<ControlItem> items;
    ButtonMode mode;
    std::vector<std::string> sounds;
  };
  // The continue case starts in a wait, which sounds bom.wav. Its click plays up.wav even though
  // the send fails, while the wait click stays silent.
  const Case cases[] = {
      {"wait", {pauseItem(100)}, ButtonMode::bmWait, {}},
      {"continue", {waitItem(), pauseItem(5)}, ButtonMode::bmContinue, {"bom.wav", "up.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusRig rig;
    openOnARun(rig, c.items);
    ASSERT_EQ(rig.monitor().buttonMode, c.mode);
    // Fault and closed link are both needed: with the link closed the click has to open the device
    // again, and the fault makes that fail.
    rig.device.faults().noDevice = true;
    rig.link.close();  // as a read that timed out leaves it
    const size_t sent = rig.log.sent.size();
    rig.wrcClick();
    // A message that could not be sent does not appear in the log either.
    EXPECT_EQ(rig.log.sent.size(), sent);
    EXPECT_EQ(rig.sounds.played, c.sounds);
    EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
    EXPECT_EQ(rig.interval(), 200);
    EXPECT_TRUE(rig.status->timerEnabled());
    // The base-state attempt meets the same missing device and puts up its notice.
    rig.tick();
    EXPECT_EQ(rig.view.list, (Lines{u"M4"}));
  }
}

// Single gaps in the replies are ridden out with a quick repeat after 200 ms. The third empty
// reply sounds, reports the loss and goes back to the base state.
TEST(StatusConversation, TwoEmptyRunStatesAreToleratedTheThirdIsLostContact) {
  StatusRig rig;
  openOnARun(rig, {pauseItem(600)});
  for (int i = 1; i <= 2; ++i) {
    pollRunStateWith(rig, &DeviceFaults::emptyReplies);
    EXPECT_EQ(rig.monitor().emptyReplies, i);
    EXPECT_EQ(rig.step(), StatusStep::GetRunState);
    EXPECT_EQ(rig.interval(), 200);
    EXPECT_TRUE(rig.sounds.played.empty());
  }
  // The count stood at 2, so this poll makes it 3.
  pollRunStateWith(rig, &DeviceFaults::emptyReplies);
  EXPECT_EQ(rig.status->lastEvent(), StatusEvent::ContactLost);
  EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"bom.wav"}));
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
  EXPECT_EQ(rig.interval(), 200);
  const size_t sent = rig.log.sent.size();
  rig.tick();
  EXPECT_EQ(rig.sentSince(sent), (Kinds{K::QueryBaseState}));

  // Lost contact does not count them anew: the next empty reply is lost contact at once.
  pollRunStateWith(rig, &DeviceFaults::emptyReplies);
  // The count went on from 3 to 4. The base state in between was read normally and did not reset
  // it.
  EXPECT_EQ(rig.monitor().emptyReplies, 4);
  EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"bom.wav", "bom.wav"}));
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);

  // A valid reply does.
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  EXPECT_EQ(rig.monitor().emptyReplies, 0);
  pollRunStateWith(rig, &DeviceFaults::emptyReplies);
  // After the reset one empty reply is again a first one, so the conversation keeps asking for run
  // states.
  EXPECT_EQ(rig.step(), StatusStep::GetRunState);
}

// A device still attached that stops answering: the link hands back the last report, a valid
// run state, which must not be shown again as new. A reply that did not come counts with the
// empty ones; a wrong first byte neither counts nor resets them.
TEST(StatusConversation, RepliesThatDidNotComeCountWithTheEmptyOnes) {
  // Four ways for a poll to fail. Three of them count towards lost contact; WrongHeader does not,
  // because a reply did arrive.
  enum class Poll { Empty, Silent, Short, WrongHeader };
  struct Case {
    const char* name;
    // The list must be built so that its third counted poll is the last entry, since the loop
    // expects normal repeats before it and the loss after it.
    std::vector<Poll> polls;  // the last one is lost contact, none before it
  };
  const Case cases[] = {
      {"three silent", {Poll::Silent, Poll::Silent, Poll::Silent}},
      {"three short", {Poll::Short, Poll::Short, Poll::Short}},
      {"empty, silent, short", {Poll::Empty, Poll::Silent, Poll::Short}},
      {"a wrong first byte between",
       {Poll::Silent, Poll::WrongHeader, Poll::Empty, Poll::WrongHeader, Poll::Silent}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusRig rig;
    openOnARun(rig, {pauseItem(600)});
    const auto boxes = rig.view.boxes;
    const int shown = rig.status->runStatesShown();
    // Follows the count that the monitor should hold. For the last case it runs 1, 1, 2, 2, 3.
    int counted = 0;
    for (size_t i = 0; i < c.polls.size(); ++i) {
      rig.runUntil([&] { return rig.step() == StatusStep::CheckRunState; });
      ASSERT_EQ(rig.step(), StatusStep::CheckRunState);
      DeviceFaults& f = rig.device.faults();
      // The first three faults are numbers of polls and end after one; wrongHeader is a switch and
      // has to be cleared by hand after the tick.
      switch (c.polls[i]) {
        case Poll::Empty:
          f.emptyPolls = 1;
          break;
        case Poll::Silent:
          f.silentPolls = 1;
          break;
        case Poll::Short:
          f.shortPolls = 1;
          break;
        case Poll::WrongHeader:
          f.wrongHeader = true;
          break;
      }
      rig.tick();
      f.wrongHeader = false;
      if (c.polls[i] != Poll::WrongHeader) ++counted;
      EXPECT_EQ(rig.monitor().emptyReplies, counted);
      // An unchanged count shows that the last report, still a valid run state, was not taken for
      // a new one.
      EXPECT_EQ(rig.status->runStatesShown(), shown);  // the old reading is never new
      EXPECT_EQ(rig.view.boxes, boxes);
      // Before the last poll the loss must not be reported yet, neither by step nor by sound.
      if (i + 1 < c.polls.size()) {
        EXPECT_EQ(rig.step(), StatusStep::GetRunState);
        EXPECT_EQ(rig.interval(), 200);
        EXPECT_TRUE(rig.sounds.played.empty());
      }
    }
    EXPECT_EQ(rig.status->lastEvent(), StatusEvent::ContactLost);
    EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"bom.wav"}));
    EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
    EXPECT_EQ(rig.interval(), 200);
    // The device answers again: back from the base state to the run it is still running.
    rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
    EXPECT_EQ(rig.monitor().emptyReplies, 0);
    // Exactly one new reading, the one that has just come.
    EXPECT_EQ(rig.status->runStatesShown(), shown + 1);
  }
}

// A device that stops answering while its run is watched is lost contact within three cycles,
// and from then on the base state is asked for again and again without any reading shown.
TEST(StatusConversation, ADeviceThatStopsAnsweringIsLostContactWithinThreeCycles) {
  StatusRig rig;
  openOnARun(rig, {pauseItem(600)});
  const int shown = rig.status->runStatesShown();
  rig.device.faults().noReply = true;
  int polls = 0;
  // The condition also counts, adding one each time it sees a reply due. It must stay at 3 or
  // below until contact is lost.
  rig.runUntil([&] {
    if (rig.step() == StatusStep::CheckRunState) ++polls;
    return rig.status->lastEvent() == StatusEvent::ContactLost;
  });
  EXPECT_EQ(rig.status->lastEvent(), StatusEvent::ContactLost);
  EXPECT_LE(polls, 3);
  EXPECT_EQ(rig.status->runStatesShown(), shown);
  // The device still says nothing, so none of these ticks may show a run or an idle state taken
  // from an old report.
  for (int i = 0; i < 20; ++i) {
    rig.tick();
    EXPECT_NE(rig.status->lastEvent(), StatusEvent::RunStateShown);
    EXPECT_NE(rig.status->lastEvent(), StatusEvent::IdleShown);
  }
  EXPECT_EQ(rig.status->runStatesShown(), shown);
  // The loss sounded once; the base-state attempts after it are silent.
  EXPECT_EQ(rig.sounds.played, (std::vector<std::string>{"bom.wav"}));
  EXPECT_EQ(rig.view.list, (Lines{u"M5"}));  // the base state's notice of no reply
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
}

// A reply with a wrong header or type shows that the device is alive, so it is dropped and asked
// for again without moving towards lost contact.
TEST(StatusConversation, RunStateWithAWrongFirstOrTypeByteIsAskedForAgain) {
  // Runs the same checks for both faults by pointer to member, with a new rig for each.
  for (bool DeviceFaults::*fault : {&DeviceFaults::wrongHeader, &DeviceFaults::wrongType}) {
    StatusRig rig;
    openOnARun(rig, {pauseItem(600)});
    const auto boxes = rig.view.boxes;
    const int shown = rig.status->runStatesShown();
    // Six in a row is twice the number at which empty replies would be lost contact.
    for (int i = 0; i < 6; ++i) {
      pollRunStateWith(rig, fault);
      EXPECT_EQ(rig.step(), StatusStep::GetRunState);
      EXPECT_EQ(rig.interval(), 200);
    }
    EXPECT_EQ(rig.status->runStatesShown(), shown);
    EXPECT_EQ(rig.view.boxes, boxes);
    EXPECT_EQ(rig.monitor().emptyReplies, 0);
    EXPECT_TRUE(rig.sounds.played.empty());
    // One tick for the request and one for its reply, now without a fault, must bring exactly one
    // new reading.
    rig.tick();
    rig.tick();
    EXPECT_EQ(rig.status->runStatesShown(), shown + 1);
  }
}

// The empty replies first end the run-state polling as lost contact, and then the base state meets
// them as well and shows its own notice.
TEST(StatusConversation, EmptyBaseStateDisablesTheButtonAndKeepsItsMode) {
  StatusRig rig;
  openOnARun(rig, {pauseItem(600)});
  rig.device.faults().emptyReplies = true;
  rig.runUntil([&] { return rig.monitor().baseNotice == BaseNotice::bnNoData; });
  // No low-power line stands above the notice, because no power of 111 or less has been seen.
  EXPECT_EQ(rig.view.list, (Lines{u"M6"}));
  EXPECT_FALSE(rig.view.wrcEnabled);
  // The button is disabled but its mode stays, so enabled state and mode must be looked at
  // separately.
  EXPECT_EQ(rig.monitor().buttonMode, ButtonMode::bmWait);
  rig.device.faults().emptyReplies = false;
  // Showing the program list again is what enables the button and ends the notice.
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::ProgramListShown; });
  EXPECT_TRUE(rig.view.wrcEnabled);
  EXPECT_EQ(rig.monitor().baseNotice, BaseNotice::bnNone);
}

// The context request carries a stored-run flag. It comes from the last idle base state, even when
// the device is running by the time of the request.
TEST(StatusConversation, ContextFlagIsTheStoredRunOfTheLastIdleBaseState) {
  StatusRig rig;
  rig.load({pauseItem(120), programItem(2)});
  ASSERT_TRUE(rig.start());
  rig.seconds(10);
  rig.abortRun();
  rig.open();
  rig.runUntil([] { return false; });
  // The aborted run left a program to do, and the idle base state reported it as stored.
  EXPECT_TRUE(rig.monitor().storedRun);
  rig.status->FormClose();

  // Running again: a running base state leaves the flag as the idle one set it.
  ASSERT_TRUE(rig.start(1));
  const size_t sent = rig.log.sent.size();
  rig.open();
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::ProgramListShown; });
  ASSERT_EQ(rig.sentSince(sent), (Kinds{K::QueryBaseState, K::Poll, K::QueryContext, K::Poll}));
  // The context request is the third message since the mark, at sent + 2, and its byte 3 is the
  // flag.
  EXPECT_EQ(rig.log.raw[sent + 2][3], 1);
  EXPECT_EQ(rig.view.selected, 1);
}

// Between the list and the first reading the button is enabled without a mode. A click then must
// send nothing, yet leave the timer running, or the polling would stall.
TEST(StatusConversation, ClickBeforeTheFirstRunStateReplyReArmsTheDueStep) {
  StatusRig rig;
  rig.load({pauseItem(600)});
  ASSERT_TRUE(rig.start());
  rig.open();
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::ProgramListShown; });
  ASSERT_TRUE(rig.view.wrcEnabled);
  ASSERT_EQ(rig.monitor().buttonMode, ButtonMode::bmNone);
  const size_t sent = rig.log.sent.size();
  rig.wrcClick();
  // The log is unchanged, so the click did not guess a run control.
  EXPECT_EQ(rig.log.sent.size(), sent);
  EXPECT_EQ(rig.step(), StatusStep::GetRunState);
  EXPECT_EQ(rig.interval(), 200);
  EXPECT_TRUE(rig.status->timerEnabled());

  // A disabled button's click is a late one and is dropped.
  StatusRig idle;
  idle.open();
  idle.tick();
  idle.wrcClick();
  EXPECT_TRUE(idle.status->stopped());
  // The two messages are the request and the poll of the idle opening; the click added none.
  EXPECT_EQ(idle.log.sent.size(), 2u);
}

// The restart loads the list that came from the device's context and starts it at the program, not
// at the interrupted pause.
TEST(StatusConversation, RestartDownloadsTheContextListFromItsProgramItem) {
  StatusRig rig;
  rig.load({pauseItem(120), programItem(2), waitItem()});
  ASSERT_TRUE(rig.start());
  rig.seconds(10);
  rig.abortRun();
  // Set to something other than the usual mode, to show that the restart keeps the mode it finds.
  rig.values.download.downloadMode = 'X';  // the last download was a self test
  rig.open();
  rig.runUntil([] { return false; });
  ASSERT_EQ(rig.monitor().buttonMode, ButtonMode::bmRestart);

  int startItem = -1;
  // Stands for the download dialog and runs inside the click. It loads and starts the device
  // itself, and returning true lets the conversation go on.
  rig.view.onDownload = [&] {
    startItem = rig.values.download.startItem;
    EXPECT_FALSE(rig.status->timerEnabled());  // the timer waits for the download
    rig.loadList(rig.list, rig.values.download.downloadMode);
    EXPECT_TRUE(rig.start(startItem));
    return true;
  };
  rig.wrcClick();
  EXPECT_EQ(rig.view.downloads, 1);
  // The abort came 10 s into the pause at index 0, so the next program item is index 1.
  EXPECT_EQ(startItem, 1);
  EXPECT_EQ(rig.values.download.downloadMode, 'X');
  EXPECT_EQ(rig.device.downloadMode(), 'X');
  // After the download the conversation begins again at the base state and finds the new run by
  // the normal path.
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
  EXPECT_EQ(rig.interval(), 200);
  EXPECT_TRUE(rig.status->timerEnabled());

  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  EXPECT_EQ(rig.view.list, (Lines{u"L1 2:00", u"  2  Program 2", u"L3"}));
  EXPECT_EQ(rig.view.selected, 1);
  // The total covers the items from the start on: program 2 takes 60 s and the wait adds nothing.
  // With the skipped pause of 120 s it would be 3:00.
  EXPECT_EQ(rig.view.box(StatusBox::ListBox2), u"   1:00");
  EXPECT_EQ(rig.monitor().buttonMode, ButtonMode::bmWait);
}

// The conversation does not ask how the download went. It reads the device again, and what it
// finds there decides the display.
TEST(StatusConversation, RestartGoesBackToTheBaseStateWhateverTheDownloadsOutcome) {
  // Brings a rig to the point where the restart is offered, which all three parts start from.
  auto offered = [](StatusRig& rig) {
    rig.load({pauseItem(120), programItem(2), waitItem()});
    ASSERT_TRUE(rig.start());
    rig.seconds(10);
    rig.abortRun();
    rig.open();
    rig.runUntil([] { return false; });
    ASSERT_EQ(rig.monitor().buttonMode, ButtonMode::bmRestart);
  };
  {
    SCOPED_TRACE("the download failed: the same offer again");
    StatusRig rig;
    offered(rig);
    // No onDownload is set, so the view counts the call and the device stays as it was, its stored
    // run included.
    rig.wrcClick();
    EXPECT_EQ(rig.view.downloads, 1);
    EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
    const size_t sent = rig.log.sent.size();
    rig.runUntil([] { return false; });
    // The full idle sequence with its context runs again, which is how the same offer comes back.
    EXPECT_EQ(rig.sentSince(sent), (Kinds{K::QueryBaseState, K::Poll, K::QueryContext, K::Poll}));
    EXPECT_EQ(rig.view.list, withOffer(idleLines(u"42")));
  }
  {
    SCOPED_TRACE("the application quits during the download: nothing more");
    StatusRig rig;
    offered(rig);
    // A result of false means the application is quitting, so the timer must stay off and nothing
    // more may be sent.
    rig.view.onDownload = [] { return false; };
    const size_t sent = rig.log.sent.size();
    rig.wrcClick();
    EXPECT_FALSE(rig.status->timerEnabled());
    EXPECT_EQ(rig.log.sent.size(), sent);
  }
  {
    SCOPED_TRACE("the list has no program item left since the offer");
    StatusRig rig;
    offered(rig);
    // Removes the only program item after the offer. The search for a start item is made at the
    // click, finds none, and no download is opened.
    rig.list.items[1] = pauseItem(3);
    rig.wrcClick();
    EXPECT_EQ(rig.view.downloads, 0);
    EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
    EXPECT_TRUE(rig.status->timerEnabled());
  }
}

// Two ways to close: the close box calls FormClose directly, while the Close button first asks the
// dialog to close and FormClose follows.
TEST(StatusConversation, ClosingStopsThePollingAndClosesTheLink) {
  StatusRig rig;
  openOnARun(rig, {pauseItem(600)});
  rig.runUntil([&] { return rig.status->runStatesShown() == 3; });
  ASSERT_TRUE(rig.link.linkOpen());
  rig.status->FormClose();  // the close box
  EXPECT_TRUE(rig.status->closed());
  EXPECT_FALSE(rig.status->timerEnabled());
  EXPECT_FALSE(rig.link.linkOpen());
  EXPECT_EQ(rig.log.closes, 1);
  const size_t sent = rig.log.sent.size();
  // After closing, a late tick or click must neither send anything nor open the link again.
  for (int i = 0; i < 5; ++i) {
    rig.tick();
    rig.wrcClick();
    rig.status->CloseButtonClick();
  }
  EXPECT_EQ(rig.log.sent.size(), sent);
  // FormClose itself does not ask to be closed, and a Close click afterwards is ignored.
  EXPECT_EQ(rig.view.closeRequests, 0);

  // Close: the dialog is asked once to close, then FormClose.
  StatusRig closing;
  openOnARun(closing, {pauseItem(600)});
  closing.status->CloseButtonClick();
  // The second click falls between the request and FormClose, and must not ask again.
  closing.status->CloseButtonClick();
  EXPECT_EQ(closing.view.closeRequests, 1);
  EXPECT_TRUE(closing.status->closeRequested());
  EXPECT_FALSE(closing.status->timerEnabled());
  // stopped() stays false: it reports the end at an idle device, not a timer switched off for
  // closing.
  EXPECT_FALSE(closing.status->stopped());
  closing.status->FormClose();
  EXPECT_FALSE(closing.link.linkOpen());
}

}  // namespace
}  // namespace vamo
