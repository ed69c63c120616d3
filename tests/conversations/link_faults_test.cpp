// Every fault of the link at every request of a conversation: the device unplugged at the
// write (every reopening fails), the reply timing out once, the replies timing out from then on,
// and a short report. Each row runs the conversation against the simulated device with the fault
// at one request and checks the message or notice, the sounds, the state it ends in, and that
// nothing is sent after its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "conversations/download_conversation.h"
#include "conversations/self_test.h"
#include "conversations/status_rig.h"
#include "support/fault_backend.h"

namespace vamo {
namespace {

using test::FaultBackend;
using test::LinkFault;
using test::pauseItem;
using test::programItem;
using test::RecordingDownloadView;
using test::RecordingSoundPlayer;
using K = RequestKind;
using Lines = std::vector<std::u16string>;

constexpr LinkFault kFaults[] = {LinkFault::Unplug, LinkFault::TimeOutOnce,
                                 LinkFault::TimeOutFromThen, LinkFault::ShortReport};

// --- the download -------------------------------------------------------------------------

// The download dialog against the simulated device through the faulty backend, the operator
// pressing Start when it is offered and Close when only Close is left.
struct DownloadRun {
  test::StatusRig rig;  // its device, library and texts
  SimulatedBackend sim{rig.device};
  FaultBackend fault;
  DeviceLink link{fault, kDefaultProductId};
  RecordingDownloadView view;
  RecordingSoundPlayer sounds;
  DownloadConversation download{
      link, rig.list, rig.builder.library(), rig.texts, rig.values.download, view.sink(sounds)};

  DownloadRun(int at, LinkFault f) : fault(sim, at, f) { view.answerTo = &download; }

  // Each call, then the operator's answers to what it asked (the message boxes).
  void call(const std::function<void()>& f) {
    f();
    while (view.answerQuestion()) {
    }
  }
  void run() {
    call([&] { download.FormActivate(); });
    for (int n = 0; n < 1000 && !download.closeRequested(); ++n) {
      if (download.timerEnabled()) {
        rig.nowMs += download.timerIntervalMs();
        call([&] { download.tick(); });
      } else if (download.startEnabled()) {
        call([&] { download.StartButtonClick(); });
      } else if (download.closeEnabled()) {
        call([&] { download.CloseButtonClick(); });
      } else {
        break;
      }
    }
    download.FormClose();
  }
  // Nothing goes to the device once the dialog has closed, whatever comes after.
  void expectSilenceAfterTheEnd() {
    const size_t sent = fault.sent.size();
    download.tick();
    download.StartButtonClick();
    download.CloseButtonClick();
    EXPECT_EQ(fault.sent.size(), sent);
    EXPECT_FALSE(link.linkOpen());
  }
};

struct DownloadOutcome {
  std::vector<int> messages;  // the message boxes
  const char* sounds;
  bool started;        // the start acknowledged: startPending cleared
  bool notConfirmed;   // listTexts 9: the start went unconfirmed, only Close was left
  bool deviceRunning;  // the device runs the list in the end
};

// What the download makes of the fault at request k of a clean run: a lost write is found by
// the next call (a receive: no reply, messages 5; a send: no device, messages 4); a reply that
// does not come hands back the report before it, judged by its header (Connect and the base
// state: messages 5) or compared field by field (the checksums: the sections go again, and with
// no reply ever the third comparison gives messages 7), and an unconfirmed start leaves Close.
DownloadOutcome expectedDownload(const std::vector<K>& clean, size_t k, LinkFault f) {
  const K kind = clean[k];
  const bool loaded = k > 8;  // the checksums compared equal before the fault: "bom"
  const bool startSent = k > 9 || (k == 9 && f != LinkFault::Unplug);
  if (f == LinkFault::Unplug) {
    const int message = kind == K::Connect || kind == K::Poll ? 5 : 4;
    return {{message}, loaded ? "bom" : "", false, false, startSent};
  }
  if (k <= 2) {  // Connect, and the base state's poll
    return {{5}, "", false, false, false};
  }
  if (k <= 8) {  // up to the checksums' poll
    if (f == LinkFault::TimeOutFromThen) {
      return {{7}, "", false, false, false};
    }
    return {{}, "bom up", true, false, true};  // sent again, compared equal, started
  }
  return {{}, "bom", false, true, startSent};  // the acknowledgement did not come
}

void checkDownloadTable(const std::vector<ControlItem>& items, uint8_t mode) {
  std::vector<K> clean;
  {
    DownloadRun run(-1, LinkFault::None);
    for (const ControlItem& item : items) run.rig.list.items[run.rig.list.count++] = item;
    run.rig.values.download.downloadMode = mode;
    run.run();
    ASSERT_FALSE(run.rig.values.download.startPending);
    clean = run.fault.sent;
  }
  ASSERT_EQ(clean, (std::vector<K>{K::Connect, K::QueryBaseState, K::Poll, K::LoadInfoHead,
                                   K::LoadControl, K::LoadIndexs, K::LoadTherapies,
                                   K::QueryChecksums, K::Poll, K::StartRun, K::Poll}));
  for (size_t k = 0; k < clean.size(); ++k) {
    for (LinkFault f : kFaults) {
      SCOPED_TRACE(std::string(requestName(clean[k])) + " (request " + std::to_string(k) +
                   "): " + linkFaultName(f));
      DownloadRun run(static_cast<int>(k), f);
      for (const ControlItem& item : items) run.rig.list.items[run.rig.list.count++] = item;
      run.rig.values.download.downloadMode = mode;
      run.run();
      const DownloadOutcome e = expectedDownload(clean, k, f);
      EXPECT_TRUE(run.fault.struck());
      EXPECT_EQ(run.view.messages, e.messages);
      EXPECT_EQ(run.sounds.played, e.sounds);
      EXPECT_EQ(run.rig.values.download.startPending, !e.started);
      const bool notConfirmed = !run.view.lines.empty() && run.view.lines.back() == kListNotStarted;
      EXPECT_EQ(notConfirmed, e.notConfirmed);
      const uint8_t state = run.rig.device.state();
      EXPECT_EQ(state != kStateIdle && state != kStateFinished, e.deviceRunning);
      EXPECT_TRUE(run.download.closed());
      run.expectSilenceAfterTheEnd();
    }
  }
}

TEST(LinkFaults, DownloadAtEveryRequest) {
  checkDownloadTable({programItem(1)}, 'P');
}

// The self test's download: its one test item, marked as a test, through the same steps.
TEST(LinkFaults, SelfTestDownloadAtEveryRequest) {
  struct Host : SelfTestHost {
    std::vector<ControlItem> items;
    ControlList* list = nullptr;
    bool showSelfTestWarning() override { return true; }
    void runDownloadDialog() override {
      items.assign(list->items.begin(), list->items.begin() + list->count);
    }
    void runStatusDialog() override {}
  } host;
  ControlList list;
  DownloadValues values;
  host.list = &list;
  TestButtonClick(host, list, values, 2);
  ASSERT_EQ(host.items.size(), 1u);
  checkDownloadTable(host.items, values.downloadMode);
}

// --- the status dialog ----------------------------------------------------------------------

// The status dialog watching a running device through the faulty backend.
struct StatusRun {
  test::StatusRig rig;
  SimulatedBackend sim{rig.device};
  FaultBackend fault;
  DeviceLink link{fault, kDefaultProductId};
  std::unique_ptr<StatusConversation> status;

  StatusRun(int at, LinkFault f) : fault(sim, at, f) {
    rig.load({pauseItem(600)});
    EXPECT_TRUE(rig.start());
    status = std::make_unique<StatusConversation>(link, rig.list, rig.texts, rig.values,
                                                  rig.view.sink(rig.sounds));
    rig.view.answerTo = status.get();
    status->FormActivate();
    rig.answerQuestions();
  }
  // The dialog left to itself for a while (it never ends by itself while the device runs),
  // up to where it waits a second for the base state or 700 ms for the next run state.
  void watch(int ticks = 40) {
    for (int n = 0; n < ticks + 4 && status->timerEnabled(); ++n) {
      const bool settled = (step() == StatusStep::GetBaseState && interval() == 1000) ||
                           (step() == StatusStep::GetRunState && interval() == 700);
      if (n >= ticks && settled) break;
      rig.nowMs += interval();
      status->tick();
      rig.answerQuestions();
    }
  }
  StatusStep step() const { return status->step(); }
  int interval() const { return status->timerIntervalMs(); }
  void expectSilenceAfterTheEnd() {
    status->FormClose();
    EXPECT_FALSE(link.linkOpen());
    const size_t sent = fault.sent.size();
    status->tick();
    status->WRCButtonClick();
    EXPECT_EQ(fault.sent.size(), sent);
  }
};

struct StatusOutcome {
  Lines notice;  // empty: the device's program list and the run followed
  std::vector<std::string> sounds;
  StatusStep step;  // where it stands after the watch
  int interval;
};

// A lost write is found by the next request, which finds no device: the notice of no device,
// asked again every second, after "bom.wav" when the run was being watched. A reply that does
// not come once is asked for again (the base state after its notice, the context from the base
// state, the run state as one of the tolerated missing ones) and the run is followed on. Replies
// that never come again end in the notice of no reply, after "bom.wav" once the run was watched.
StatusOutcome expectedStatus(size_t k, LinkFault f) {
  const bool inRun = k >= 4;  // QueryRunState and its poll on
  const std::vector<std::string> bom =
      inRun ? std::vector<std::string>{"bom.wav"} : std::vector<std::string>{};
  switch (f) {
    case LinkFault::Unplug:
      return {{u"M4"}, bom, StatusStep::GetBaseState, 1000};
    case LinkFault::TimeOutFromThen:
      return {{u"M5"}, bom, StatusStep::GetBaseState, 1000};
    default:
      return {{}, {}, StatusStep::GetRunState, 700};
  }
}

TEST(LinkFaults, StatusAtEveryRequest) {
  std::vector<K> clean;
  Lines programList;
  {
    StatusRun run(-1, LinkFault::None);
    run.watch(7);
    clean = run.fault.sent;
    clean.resize(std::min<size_t>(clean.size(), 8));  // two run-state cycles
    programList = run.rig.view.list;
  }
  ASSERT_EQ(programList.size(), 1u);
  ASSERT_EQ(clean, (std::vector<K>{K::QueryBaseState, K::Poll, K::QueryContext, K::Poll,
                                   K::QueryRunState, K::Poll, K::QueryRunState, K::Poll}));
  for (size_t k = 0; k < clean.size(); ++k) {
    for (LinkFault f : kFaults) {
      SCOPED_TRACE(std::string(requestName(clean[k])) + " (request " + std::to_string(k) +
                   "): " + linkFaultName(f));
      StatusRun run(static_cast<int>(k), f);
      run.watch();
      const int shownBefore = k >= 6 ? 1 : 0;  // the valid run-state replies before the fault
      const StatusOutcome e = expectedStatus(k, f);
      EXPECT_TRUE(run.fault.struck());
      EXPECT_EQ(run.rig.sounds.played, e.sounds);
      EXPECT_EQ(run.status->step(), e.step);
      EXPECT_EQ(run.status->timerIntervalMs(), e.interval);
      if (e.notice.empty()) {
        // Followed on: the program list with its current item, a new reading, no notice.
        EXPECT_EQ(run.rig.view.list, programList);
        EXPECT_GT(run.status->runStatesShown(), shownBefore);
        EXPECT_EQ(run.rig.values.monitor.baseNotice, BaseNotice::bnNone);
        EXPECT_EQ(run.rig.values.monitor.buttonMode, ButtonMode::bmWait);
      } else {
        EXPECT_EQ(run.rig.view.list, e.notice);
        EXPECT_EQ(run.status->runStatesShown(), shownBefore);  // never a reading again
      }
      EXPECT_EQ(run.rig.device.state(), kStatePause);  // the device goes on with its run
      run.expectSilenceAfterTheEnd();
    }
  }
}

}  // namespace
}  // namespace vamo
