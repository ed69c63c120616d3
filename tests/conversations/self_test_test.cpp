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
