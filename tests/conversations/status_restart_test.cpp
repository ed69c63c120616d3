// The status dialog's restart and the self test through the real download conversation, on one
// link to the simulated device.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "conversations/self_test.h"
#include "conversations/status_conversation.h"
#include "conversations/status_rig.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::programItem;
using test::StatusRig;
using test::waitItem;
using K = RequestKind;

// An interrupted list: the device idles with it stored, at its current item.
void interrupted(StatusRig& rig, const std::vector<ControlItem>& items, int seconds) {
  rig.load(items);
  ASSERT_TRUE(rig.start());
  rig.seconds(seconds);
  rig.abortRun();
}

size_t countOf(const std::vector<RequestKind>& kinds, RequestKind kind) {
  return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind));
}

TEST(StatusRestart, DownloadsTheContextListAndStartsAtItsProgramItem) {
  StatusRig rig;
  interrupted(rig, {pauseItem(120), programItem(2), waitItem(), programItem(1)}, 10);
  rig.values.download.downloadMode = 'X';  // kept, whatever the last download was
  rig.open();
  rig.runUntil([] { return false; });
  ASSERT_EQ(rig.monitor().buttonMode, ButtonMode::bmRestart);

  std::vector<int> messages{-1};
  size_t before = 0;
  rig.view.onDownload = [&] {
    before = rig.log.sent.size();
    messages = rig.runDownload();
    return true;
  };
  rig.wrcClick();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(rig.values.download.startItem, 1);
  EXPECT_FALSE(rig.values.download.startPending);
  EXPECT_EQ(rig.values.download.downloadMode, 'X');
  const auto sent = rig.sentSince(before);
  EXPECT_EQ(sent.front(), K::Connect);
  EXPECT_EQ(countOf(sent, K::LoadInfoHead), 1u);
  EXPECT_EQ(countOf(sent, K::StartRun), 1u);
  const auto start =
      std::find_if(rig.log.raw.begin() + static_cast<std::ptrdiff_t>(before), rig.log.raw.end(),
                   [](const DeviceReport& r) { return classifyRequest(r) == K::StartRun; });
  ASSERT_NE(start, rig.log.raw.end());
  EXPECT_EQ((*start)[3], 1);
  EXPECT_EQ(rig.device.downloadMode(), 'X');

  // Back at the base state: the device runs from the program item.
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
  rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
  EXPECT_EQ(rig.monitor().currentItem, 2);
  EXPECT_EQ(rig.view.selected, 1);
  EXPECT_EQ(rig.view.box(StatusBox::ListBox6), u"L14");
  EXPECT_EQ(rig.view.box(StatusBox::ListBox2), u"   2:30");  // 60 + the wait + 90
}

TEST(StatusRestart, AListNamingAProgramTheLibraryLacksIsRefusedBeforeAnythingIsSent) {
  StatusRig rig;
  // Loaded by hand: program 99 is not in the library of two programs.
  const auto pause = controlRecord(pauseItem(30));
  const auto program = controlRecord(ControlItem{'P', 99, 0, 0, 10});
  std::vector<uint8_t> records(pause.begin(), pause.begin() + 3);
  records.insert(records.end(), program.begin(), program.end());
  ASSERT_TRUE(rig.hand.send(buildLoadInfoHead(2, 0, 0, 'P')));
  ASSERT_TRUE(rig.hand.send(buildLoadControl(0, records)));
  ASSERT_TRUE(rig.start());
  rig.seconds(5);
  rig.abortRun();
  rig.open();
  rig.runUntil([] { return false; });
  ASSERT_EQ(rig.monitor().buttonMode, ButtonMode::bmRestart);
  EXPECT_EQ(rig.view.list.back(), u"L17");

  std::vector<int> messages;
  size_t before = 0;
  rig.view.onDownload = [&] {
    before = rig.log.sent.size();
    messages = rig.runDownload();
    return true;
  };
  rig.wrcClick();
  EXPECT_EQ(messages, (std::vector<int>{9}));
  EXPECT_EQ(rig.log.sent.size(), before);
  EXPECT_TRUE(rig.values.download.startPending);
  EXPECT_EQ(rig.step(), StatusStep::GetBaseState);
  rig.runUntil([] { return false; });
  EXPECT_EQ(rig.monitor().buttonMode, ButtonMode::bmRestart);  // offered again
}

// The self test as the main window runs it: the warning confirmed, the real download of the
// test item, the status dialog on the started test.
struct DeviceSelfTestHost : SelfTestHost {
  explicit DeviceSelfTestHost(StatusRig& r) : rig(r) {}
  StatusRig& rig;
  bool confirm = true;
  bool pressStart = true;
  std::vector<std::string> shown;
  int listCountAfterStatus = -1;
  bool showSelfTestWarning() override {
    shown.push_back("warning");
    return confirm;
  }
  void runDownloadDialog() override {
    shown.push_back("download");
    rig.runDownload(pressStart);
  }
  void runStatusDialog() override {
    shown.push_back("status");
    rig.open();
    rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
    rig.status->FormClose();
    listCountAfterStatus = rig.list.count;  // the context step put the test item back
  }
};

TEST(SelfTestDownload, TheTestItemIsProgram301Of300With240SecondsInModeX) {
  StatusRig rig;
  for (int n = rig.builder.library().programCount; n < 300; ++n) rig.builder.addProgram(60, {0});
  rig.list = test::listOf({programItem(1), pauseItem(20)});
  DeviceSelfTestHost host(rig);
  EXPECT_EQ(TestButtonClick(host, rig.list, rig.values.download, 300), SelfTestOutcome::Watched);
  EXPECT_EQ(host.shown, (std::vector<std::string>{"warning", "download", "status"}));

  const auto head = std::find_if(rig.log.raw.begin(), rig.log.raw.end(), [](const DeviceReport& r) {
    return classifyRequest(r) == K::LoadInfoHead;
  });
  ASSERT_NE(head, rig.log.raw.end());
  EXPECT_EQ((*head)[3], 1);    // one item
  EXPECT_EQ((*head)[8], 'X');  // the name's first byte: the download is a test
  EXPECT_EQ(rig.device.itemCount(), 1);
  EXPECT_EQ(rig.device.item(0).program, 301);
  EXPECT_EQ(rig.device.item(0).seconds, 240);
  EXPECT_EQ(rig.view.box(StatusBox::ListBox4), u"   4:00");
  EXPECT_EQ(rig.view.list, (std::vector<std::u16string>{u"301 ???"}));
  EXPECT_EQ(host.listCountAfterStatus, 1);
  // The composed list is back; the device goes on holding the test item.
  EXPECT_EQ(rig.list.count, 2);
  EXPECT_EQ(rig.list.items[0].program, 1);
  EXPECT_EQ(rig.list.items[1].kind, kKindPause);
  EXPECT_EQ(rig.list.selected, 0);
  EXPECT_EQ(rig.device.itemCount(), 1);
  EXPECT_EQ(rig.device.item(0).program, 301);
  EXPECT_EQ(rig.values.download.downloadMode, 'X');
}

// An interrupted test, restarted from the status dialog of the self test: the restart downloads
// the test item in mode 'X', as the device reported it; the composed list comes back only once
// that status dialog has closed.
TEST(SelfTestDownload, ARestartFromItsStatusDialogDownloadsTheTestItem) {
  StatusRig rig;
  rig.list = test::listOf({programItem(2), pauseItem(20), programItem(1)});
  rig.list.selected = 3;
  const ControlList composed = rig.list;
  ControlList atRestart;
  uint8_t modeAtRestart = 0;
  struct Host final : DeviceSelfTestHost {
    using DeviceSelfTestHost::DeviceSelfTestHost;
    std::function<void()> onStatus;
    void runStatusDialog() override {
      shown.push_back("status");
      onStatus();
    }
  } host(rig);
  host.onStatus = [&] {
    rig.open();
    rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
    rig.abortRun();
    rig.runUntil([] { return false; });
    ASSERT_EQ(rig.monitor().buttonMode, ButtonMode::bmRestart);
    rig.view.onDownload = [&] {
      atRestart = rig.list;
      modeAtRestart = rig.values.download.downloadMode;
      EXPECT_TRUE(rig.runDownload().empty());
      return true;
    };
    rig.wrcClick();
    rig.status->FormClose();
  };
  EXPECT_EQ(TestButtonClick(host, rig.list, rig.values.download, 2), SelfTestOutcome::Watched);
  EXPECT_EQ(atRestart.count, 1);
  EXPECT_EQ(atRestart.items[0].program, 3);
  EXPECT_EQ(modeAtRestart, 'X');
  EXPECT_FALSE(rig.values.download.startPending);
  EXPECT_EQ(rig.device.downloadMode(), 'X');
  EXPECT_EQ(rig.device.itemCount(), 1);
  EXPECT_EQ(rig.list.count, composed.count);
  EXPECT_EQ(rig.list.selected, composed.selected);
  EXPECT_EQ(rig.list.items, composed.items);
}

TEST(SelfTestDownload, NoStatusDialogAndTheComposedListBackWhenTheStartIsNotAcknowledged) {
  struct Case {
    const char* name;
    std::function<void(StatusRig&)> setUp;
    bool pressStart;
  };
  const Case cases[] = {
      {"no device", [](StatusRig& r) { r.device.faults().noDevice = true; }, true},
      {"version too low", [](StatusRig& r) { r.device.faults().oldVersion = true; }, true},
      {"start not acknowledged", [](StatusRig& r) { r.device.faults().unacknowledgedStarts = 1; },
       true},
      {"closed before Start", [](StatusRig&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusRig rig;
    c.setUp(rig);
    rig.list = test::listOf({programItem(1), pauseItem(20)});
    rig.list.selected = 2;
    DeviceSelfTestHost host(rig);
    host.pressStart = c.pressStart;
    EXPECT_EQ(TestButtonClick(host, rig.list, rig.values.download, 2), SelfTestOutcome::NotStarted);
    EXPECT_EQ(host.shown, (std::vector<std::string>{"warning", "download"}));
    EXPECT_EQ(rig.list.count, 2);
    EXPECT_EQ(rig.list.items[0].program, 1);
    EXPECT_EQ(rig.list.selected, 2);
  }
}

}  // namespace
}  // namespace vamo
