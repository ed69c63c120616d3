#include "dialogs/self_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/download_image.h"
#include "dialogs/status_rig.h"

namespace vamo {
namespace {

using test::pauseItem;
using test::programItem;

// The three dialogs of the test, scripted: the warning's answer, what the download does (by
// default it acknowledges nothing), and what the status dialog does.
struct ScriptedHost : SelfTestHost {
  bool confirm = true;
  std::function<void()> download;
  std::function<void()> status;
  std::vector<std::string> shown;

  bool showSelfTestWarning() override {
    shown.push_back("warning");
    SelfTestWarning warning;
    warning.FormActivate();
    if (confirm) {
      warning.StartButtonClick();
    } else {
      warning.CancelButtonClick();
    }
    return warning.startChosen();
  }
  void runDownloadDialog() override {
    shown.push_back("download");
    if (download) download();
  }
  void runStatusDialog() override {
    shown.push_back("status");
    if (status) status();
  }
};

TEST(SelfTestWarning, OnlyStartChoosesTheTest) {
  SelfTestWarning w;
  w.FormActivate();
  EXPECT_FALSE(w.startChosen());
  w.CancelButtonClick();  // also the close box and Escape
  EXPECT_FALSE(w.startChosen());
  w.StartButtonClick();
  EXPECT_TRUE(w.startChosen());
  w.FormActivate();  // each showing starts afresh
  EXPECT_FALSE(w.startChosen());
}

TEST(SelfTest, CancelLeavesEverythingUntouched) {
  ScriptedHost host;
  host.confirm = false;
  ControlList list = test::listOf({programItem(3), pauseItem(20)});
  list.selected = 1;
  const ControlList before = list;
  DownloadValues values;
  values.startItem = 4;
  EXPECT_EQ(TestButtonClick(host, list, values, 300), SelfTestOutcome::Cancelled);
  EXPECT_EQ(host.shown, (std::vector<std::string>{"warning"}));
  EXPECT_EQ(list.count, before.count);
  EXPECT_EQ(list.selected, before.selected);
  EXPECT_EQ(list.items, before.items);
  EXPECT_EQ(values.downloadMode, 'P');
  EXPECT_EQ(values.startItem, 4);
}

// The test item downloaded into the simulated device, started, and watched: the download sees
// one item, program 301 of 300 with 240 s, mode 'X' in the info head, started at item 0.
TEST(SelfTest, DownloadsTheOneTestItemAndWatchesTheStartedTest) {
  test::StatusRig rig;
  for (int n = rig.builder.library().programCount; n < 300; ++n) {
    rig.builder.addProgram(60, {0});
  }
  ASSERT_EQ(rig.builder.library().programCount, 300);
  rig.list = test::listOf({programItem(1), programItem(2)});
  rig.list.selected = 2;

  ScriptedHost host;
  host.download = [&] {
    EXPECT_EQ(rig.list.count, 1);
    EXPECT_EQ(rig.list.selected, 1);
    EXPECT_EQ(rig.list.items[0].kind, kKindProgram);
    EXPECT_EQ(rig.list.items[0].program, 301);
    EXPECT_EQ(rig.list.items[0].seconds, 240);
    EXPECT_EQ(rig.values.download.startItem, 0);
    EXPECT_EQ(rig.values.download.downloadMode, 'X');
    rig.values.download.startPending = true;
    rig.loadList(rig.list, rig.values.download.downloadMode);
    if (rig.start(rig.values.download.startItem)) rig.values.download.startPending = false;
  };
  host.status = [&] {
    EXPECT_EQ(rig.list.count, 0);
    rig.open();
    rig.runUntil([&] { return rig.status->lastEvent() == StatusEvent::RunStateShown; });
    rig.status->FormClose();
    // The context step put the device's list, the test item, into the control list.
    EXPECT_EQ(rig.list.count, 1);
  };
  EXPECT_EQ(TestButtonClick(host, rig.list, rig.values.download, 300), SelfTestOutcome::Watched);
  EXPECT_EQ(host.shown, (std::vector<std::string>{"warning", "download", "status"}));
  EXPECT_EQ(rig.device.downloadMode(), 'X');
  EXPECT_EQ(rig.device.itemCount(), 1);
  EXPECT_EQ(rig.device.item(0).program, 301);
  EXPECT_EQ(rig.view.box(StatusBox::ListBox4), u"   4:00");
  EXPECT_EQ(rig.view.list, (std::vector<std::u16string>{u"301 ???"}));
  EXPECT_EQ(rig.list.count, 0);
  EXPECT_EQ(rig.list.selected, 0);
  EXPECT_EQ(rig.values.download.downloadMode, 'X');  // not set back
}

TEST(SelfTest, ListEmptyAndNoStatusDialogAfterADownloadWithoutStart) {
  ScriptedHost host;
  DownloadValues values;
  host.download = [&] { values.startPending = true; };  // refused, or closed before Start
  ControlList list = test::listOf({programItem(3), pauseItem(20)});
  list.selected = 2;
  EXPECT_EQ(TestButtonClick(host, list, values, 12), SelfTestOutcome::NotStarted);
  EXPECT_EQ(host.shown, (std::vector<std::string>{"warning", "download"}));
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(values.downloadMode, 'X');
}

}  // namespace
}  // namespace vamo
