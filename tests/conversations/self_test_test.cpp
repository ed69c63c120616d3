#include "conversations/self_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/library_fixture.h"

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

// The composed list comes back whole after the test: at once when the download ended without a
// start, after the status dialog when one followed. The download runs on the test item alone,
// and the status dialog opens on an empty list, to read the device's list into it.
TEST(SelfTest, TheComposedListComesBackWhateverTheOutcome) {
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "started" : "not started");
    ScriptedHost host;
    DownloadValues values;
    ControlList atDownload, atStatus;
    ControlList list = test::listOf({programItem(3), pauseItem(20)});
    list.selected = 1;
    const ControlList composed = list;
    host.download = [&] {
      atDownload = list;
      values.startPending = !started;  // refused, or closed before Start
    };
    host.status = [&] {
      atStatus = list;
      list.count = 1;  // the context step puts the device's list in place
      list.items[0] = programItem(13);
      list.selected = 0;
    };
    EXPECT_EQ(TestButtonClick(host, list, values, 12),
              started ? SelfTestOutcome::Watched : SelfTestOutcome::NotStarted);
    const std::vector<std::string> shown =
        started ? std::vector<std::string>{"warning", "download", "status"}
                : std::vector<std::string>{"warning", "download"};
    EXPECT_EQ(host.shown, shown);
    EXPECT_EQ(atDownload.count, 1);
    EXPECT_EQ(atDownload.items[0].program, 13);
    if (started) {
      EXPECT_EQ(atStatus.count, 0);
      EXPECT_EQ(atStatus.selected, 0);
    }
    EXPECT_EQ(list.count, composed.count);
    EXPECT_EQ(list.selected, composed.selected);
    EXPECT_EQ(list.items, composed.items);
    EXPECT_EQ(values.downloadMode, 'X');
  }
}

}  // namespace
}  // namespace vamo
