// vamo-cli status and selftest against vamo-cli simulate over a socket, all as child processes,
// the simulated device at high speed so that a run takes seconds.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "cli/child_process.h"
#include "device/device_link.h"
#include "device/frames.h"
#include "device/socket_backend.h"
#include "device/temp_socket.h"

namespace vamo {
namespace {

using test::Child;

const std::string kData = VAMO_SAMPLE_DATA_DIR;
constexpr int kLong = 20000;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A simulated device in its own process, served on a fresh socket.
class SimulatedPeer {
 public:
  explicit SimulatedPeer(std::vector<std::string> options = {}) {
    std::vector<std::string> args{"simulate", "--socket", socket_.path()};
    args.insert(args.end(), options.begin(), options.end());
    device_ = std::make_unique<Child>(args);
    ready_ = device_->waitFor("serving on", 5000);
  }
  ~SimulatedPeer() {
    device_->signal(SIGCONT);  // a stopped device would never take its SIGTERM
    device_->signal(SIGTERM);
    device_->finish(5000);
  }
  bool ready() const { return ready_; }
  // The device process stops (and goes on): still attached, it takes requests but answers none.
  void freeze() { device_->signal(SIGSTOP); }
  std::string device() const { return "unix:" + socket_.path(); }
  // The requests the device has seen (one line each), waiting up to timeoutMs for one.
  bool saw(const std::string& request, int timeoutMs = 5000) {
    return device_->waitFor(request, timeoutMs);
  }
  const std::string& log() const { return device_->out; }

  // A command against this device, run to its end.
  Child& run(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--data", kData, "--device", device()});
    commands_.push_back(std::make_unique<Child>(args));
    return *commands_.back();
  }
  // Loads the list and starts it, as vamo-cli download does.
  bool startList(std::vector<std::string> items) {
    std::vector<std::string> args{"download", "--start", "--quiet"};
    args.insert(args.end(), items.begin(), items.end());
    return run(args).finish(kLong) == 0;
  }
  // The device's own interruption of its run: the list stays stored, at its current item.
  void abortRun() {
    SocketBackend backend(socket_.path());
    DeviceLink link(backend, kDefaultProductId);
    link.send(buildAbortProcess());
    link.close();
  }

 private:
  test::TempSocketPath socket_;
  std::unique_ptr<Child> device_;
  std::vector<std::unique_ptr<Child>> commands_;
  bool ready_ = false;
};

TEST(StatusCommand, IdleDeviceShowsItsIdleDisplayAndEnds) {
  SimulatedPeer peer;
  ASSERT_TRUE(peer.ready());
  Child& status = peer.run({"status"});
  EXPECT_EQ(status.finish(kLong), 0) << status.err;
  EXPECT_EQ(status.out, "Idle\nThe device is ready.\nOperating counter: 0\npower 50\n");
}

TEST(StatusCommand, NoticesEndWithExit1) {
  SimulatedPeer peer({"--fault", "empty-replies"});
  ASSERT_TRUE(peer.ready());
  Child& status = peer.run({"status", "--watch"});
  EXPECT_EQ(status.finish(kLong), 1) << status.err;
  EXPECT_EQ(status.out, "The device had nothing to report.\n");

  // A device held by another program: the served device's held fault holds its lock.
  SimulatedPeer held({"--fault", "held"});
  ASSERT_TRUE(held.ready());
  Child& refusedHeld = held.run({"status"});
  EXPECT_EQ(refusedHeld.finish(kLong), 1) << refusedHeld.err;
  EXPECT_TRUE(has(refusedHeld.out, "Another program is using the device.")) << refusedHeld.out;
  EXPECT_FALSE(has(held.log(), "Connect")) << held.log();

  SimulatedPeer old({"--version", "0.9.9.9"});
  ASSERT_TRUE(old.ready());
  Child& refused = old.run({"status"});
  EXPECT_EQ(refused.finish(kLong), 1);
  EXPECT_TRUE(has(refused.err, "device version:   0.9.9.9")) << refused.err;
}

// A device that opens but never answers, or answers with short reports only: the notice of
// no reply, within a few seconds, and exit 1, with --watch as without.
TEST(StatusCommand, ADeviceThatNeverAnswersEndsWithTheNotice) {
  for (const char* fault : {"no-reply", "short-polls=1000"}) {
    SCOPED_TRACE(fault);
    SimulatedPeer peer({"--fault", fault});
    ASSERT_TRUE(peer.ready());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"status"}, std::vector<std::string>{"status", "--watch"}}) {
      Child& status = peer.run(args);
      EXPECT_EQ(status.finish(5000), 1) << status.err;
      EXPECT_EQ(status.out, "The device did not answer as expected.\n");
    }
  }
}

// A device still attached that stops answering in the middle of a run: --watch says that contact
// was lost, shows no reading after it, and ends with the notice of no reply.
TEST(StatusCommand, WatchNoticesADeviceThatStopsAnswering) {
  SimulatedPeer peer;
  ASSERT_TRUE(peer.ready());
  ASSERT_TRUE(peer.startList({"T600"}));
  Child& watch = peer.run({"status", "--watch"});
  ASSERT_TRUE(watch.waitFor("In a pause  item 1  whole ", 5000)) << watch.out;
  peer.freeze();
  EXPECT_EQ(watch.finish(kLong), 1) << watch.err;
  const std::string lost = "contact with the device was lost\n";
  const size_t at = watch.out.find(lost);
  ASSERT_NE(at, std::string::npos) << watch.out;
  EXPECT_EQ(watch.out.substr(at), lost + "The device did not answer as expected.\n");
}

// Without --watch: the program list and the first run-state reply. With it: the run to its end
// and the idle display of the finished device.
TEST(StatusCommand, WatchFollowsTheRunToItsEnd) {
  SimulatedPeer peer({"--speed", "20"});
  ASSERT_TRUE(peer.ready());
  ASSERT_TRUE(peer.startList({"T40", "T40"}));

  Child& once = peer.run({"status"});
  EXPECT_EQ(once.finish(kLong), 0) << once.err;
  EXPECT_TRUE(has(once.out, "> Pause  0:40\n  Pause  0:40\n")) << once.out;
  EXPECT_TRUE(has(once.out, "In a pause  item 1  whole ")) << once.out;
  EXPECT_FALSE(has(once.out, "the run has ended")) << once.out;

  Child& watch = peer.run({"status", "--watch"});
  EXPECT_EQ(watch.finish(kLong), 0) << watch.err;
  EXPECT_TRUE(has(watch.out, "In a pause  item 2  whole ")) << watch.out;
  EXPECT_TRUE(has(watch.out, "the run has ended\nIdle\nThe device is ready.\n")) << watch.out;
}

// A device whose base state says it runs while its run state says idle: no run was seen, so
// none has ended; at the third such reply the command ends with the notice of a reply of the
// wrong form, with --watch as without.
TEST(StatusCommand, ADeviceThatContradictsItselfEndsWithTheNotice) {
  SimulatedPeer peer({"--fault", "idle-run-state"});
  ASSERT_TRUE(peer.ready());
  ASSERT_TRUE(peer.startList({"T600"}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status"}, std::vector<std::string>{"status", "--watch"}}) {
    Child& status = peer.run(args);
    EXPECT_EQ(status.finish(kLong), 1) << status.err;
    EXPECT_TRUE(has(status.out, "> Pause 10:00\n")) << status.out;
    EXPECT_FALSE(has(status.out, "the run has ended")) << status.out;
    const std::string notice = "The device did not answer as expected.\n";
    ASSERT_GE(status.out.size(), notice.size());
    EXPECT_EQ(status.out.substr(status.out.size() - notice.size()), notice) << status.out;
  }
}

TEST(StatusCommand, PressWaitThenContinue) {
  SimulatedPeer peer;
  ASSERT_TRUE(peer.ready());
  ASSERT_TRUE(peer.startList({"T600"}));

  Child& wait = peer.run({"status", "--press", "wait"});
  EXPECT_EQ(wait.finish(kLong), 0) << wait.err;
  EXPECT_TRUE(peer.saw("WaitRun"));
  EXPECT_TRUE(has(wait.out, "Waiting for the operator  item 1")) << wait.out;
  EXPECT_TRUE(has(wait.out, "the device waits for the operator (Continue)\n")) << wait.out;

  Child& cont = peer.run({"status", "--press", "continue"});
  EXPECT_EQ(cont.finish(kLong), 0) << cont.err;
  EXPECT_TRUE(peer.saw("ContinueRun"));
  EXPECT_EQ(cont.out.rfind("In a pause  item 1"), cont.out.rfind('\n', cont.out.size() - 2) + 1)
      << cont.out;  // the last line: the first reply after the press

  // The mode never comes: the idle device stops first, and the command says so.
  SimulatedPeer idle;
  ASSERT_TRUE(idle.ready());
  Child& never = idle.run({"status", "--press", "continue"});
  EXPECT_EQ(never.finish(kLong), 1);
  EXPECT_TRUE(has(never.err,
                  "vamo-cli status: --press continue: the run-control button never came to it; "
                  "the device is idle: it runs no list\n"))
      << never.err;
  Child& noRestart = idle.run({"status", "--press", "restart"});
  EXPECT_EQ(noRestart.finish(kLong), 1);
  EXPECT_TRUE(has(noRestart.err, "the device is idle, with no interrupted list to restart\n"))
      << noRestart.err;

  SimulatedPeer interrupted;
  ASSERT_TRUE(interrupted.ready());
  ASSERT_TRUE(interrupted.startList({"P1"}));
  interrupted.abortRun();
  Child& notWaiting = interrupted.run({"status", "--press", "wait"});
  EXPECT_EQ(notWaiting.finish(kLong), 1);
  EXPECT_TRUE(has(notWaiting.err,
                  "--press wait: the run-control button never came to it; the "
                  "device is idle, and its interrupted list can be restarted\n"))
      << notWaiting.err;
}

TEST(StatusCommand, PressRestartDownloadsAndStartsAtTheInterruptedItem) {
  SimulatedPeer peer({"--speed", "5"});
  ASSERT_TRUE(peer.ready());
  ASSERT_TRUE(peer.startList({"T20", "P1", "T5"}));
  peer.abortRun();  // within its first item

  Child& restart = peer.run({"status", "--press", "restart"});
  EXPECT_EQ(restart.finish(kLong), 0) << restart.out << restart.err;
  EXPECT_TRUE(has(restart.out, "The interrupted control list can be started again.\n"))
      << restart.out;
  // The interrupted first item has no program: the program item, second from 1, is the start.
  EXPECT_TRUE(has(restart.out, "restart: downloading the list to start at item 2\n"));
  EXPECT_FALSE(has(restart.out, "Press Start to begin.")) << restart.out;  // pressed for it
  EXPECT_TRUE(has(restart.out, "Running a program  item 2")) << restart.out;
  EXPECT_TRUE(peer.saw("StartRun  C0 02 C2 01"));
}

TEST(StatusCommand, InterruptIsTheCloseBox) {
  SimulatedPeer peer;
  ASSERT_TRUE(peer.ready());
  ASSERT_TRUE(peer.startList({"T600"}));
  Child& watch = peer.run({"status", "--watch"});
  ASSERT_TRUE(watch.waitFor("In a pause", kLong)) << watch.err;
  watch.signal(SIGINT);
  EXPECT_EQ(watch.finish(kLong), 130);
}

TEST(StatusCommand, BadUsage) {
  SimulatedPeer peer;
  ASSERT_TRUE(peer.ready());
  EXPECT_EQ(peer.run({"status", "--press", "stop"}).finish(kLong), 2);
  EXPECT_EQ(peer.run({"selftest", "--running", "maybe"}).finish(kLong), 2);
  Child noData({"status", "--data", "/nonexistent", "--device", "sim"});
  EXPECT_EQ(noData.finish(kLong), 1);  // the data refused, not the command line
  // A path no unix socket address holds is a mistake of the command line, not a missing device.
  const std::string longPath = "/tmp/" + std::string(socketPathLimit() - 4, 'x');
  for (const char* command : {"status", "selftest", "download"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{command, "--data", kData, "--device", "unix:" + longPath};
    if (std::string(command) == "selftest") args.push_back("--yes");
    if (std::string(command) == "download") args.push_back("P1");
    Child tooLong(args);
    EXPECT_EQ(tooLong.finish(kLong), 2);
    EXPECT_TRUE(has(tooLong.err, "the socket path is " + std::to_string(longPath.size()) +
                                     " bytes long; a unix socket takes at most " +
                                     std::to_string(socketPathLimit()) + "\n"))
        << tooLong.err;
    EXPECT_FALSE(has(tooLong.err, "No device found")) << tooLong.err;
  }
  Child serving({"simulate", "--socket", longPath});
  EXPECT_EQ(serving.finish(kLong), 2);
  EXPECT_TRUE(has(serving.err, "vamo-cli simulate: the socket path is ")) << serving.err;
  Child longest({"status", "--data", kData, "--device",
                 "unix:/tmp/" + std::string(socketPathLimit() - 5, 'x')});
  EXPECT_EQ(longest.finish(kLong), 1);  // a path that fits: no device there
}

TEST(SelftestCommand, ConfirmedTestIsDownloadedInModeXAndWatched) {
  SimulatedPeer peer({"--speed", "120"});
  ASSERT_TRUE(peer.ready());
  Child& test = peer.run({"selftest", "--yes", "--watch"});
  EXPECT_EQ(test.finish(kLong), 0) << test.out << test.err;
  EXPECT_TRUE(has(test.err, "Insert the required accessories to the device.")) << test.err;
  EXPECT_FALSE(has(test.err, "Cancel")) << test.err;  // --yes was the answer: nothing to press
  EXPECT_TRUE(has(test.out, "> 301  Self test\n")) << test.out;  // the sample library has 300
  EXPECT_TRUE(has(test.out, "Running a program  item 1")) << test.out;
  EXPECT_TRUE(has(test.out, "the run has ended\n")) << test.out;
  // The info head's name "Protocol" with the mode 'X' for its first byte.
  EXPECT_TRUE(peer.saw("LoadInfoHead  C0 0E D0 01"));
  EXPECT_TRUE(has(peer.log(), "58 72 6F 74 6F 63 6F 6C")) << peer.log();
}

TEST(SelftestCommand, UnconfirmedTestSendsNothing) {
  SimulatedPeer peer;
  ASSERT_TRUE(peer.ready());
  Child& test = peer.run({"selftest"});  // standard input is no terminal: nobody to ask
  EXPECT_EQ(test.finish(kLong), 1);
  EXPECT_TRUE(has(test.out, "not confirmed")) << test.out;
  EXPECT_FALSE(has(peer.log(), "Connect")) << peer.log();

  SimulatedPeer refusing({"--version", "0.9.9.9"});
  ASSERT_TRUE(refusing.ready());
  Child& refused = refusing.run({"selftest", "--yes"});
  EXPECT_EQ(refused.finish(kLong), 1);
  EXPECT_TRUE(has(refused.out, "not started\n")) << refused.out;
}

}  // namespace
}  // namespace vamo
