/*
 * Tests an in-process SimulatedDevice through the same DeviceLink calls a host makes, from
 * connecting and downloading a list to running, aborting and misbehaving on purpose. A query isn't
 * answered by itself: its answer comes back through a poll, which is what the fixture's ask()
 * wraps. Run time comes from nowMs, which the tests move by hand, so hours of a run pass without
 * waiting. The image member holds the list built last and is the reference for the counts and
 * checksums the device reports. Tests that need a device without history build their own, with its
 * own backend and link, on the same clock.
 */
#include "device/simulated_device.h"

#include <gtest/gtest.h>

#include <functional>

#include "device/device_link.h"
#include "device/download_image.h"
#include "device/hex.h"
#include "device/library_fixture.h"
#include "device/simulated_backend.h"

namespace vamo {
namespace {

using test::hex;
using test::LibraryBuilder;
using test::listOf;
using test::pauseItem;
using test::programItem;
using test::step;
using test::waitItem;

// The host side of a conversation over the in-process device, with a clock stepped by hand.
class SimulatedDeviceTest : public ::testing::Test {
 protected:
  // Declared ahead of device, whose clock lambda reads it: members are initialised in this order,
  // so the clock has a value from the first call on. In the same way backend needs device, and
  // link needs backend.
  int64_t nowMs = 0;
  SimulatedDevice device{SimulatedDeviceConfig{{1, 2, 3, 4}, 10, 120, 41, 1},
                         [this] { return nowMs; }};
  SimulatedBackend backend{device};
  DeviceLink link{backend, kDefaultProductId};
  LibraryBuilder builder;
  DownloadImage image;

  // The steps get the numbers 0 and 1. Program 2 names step 1 twice, so two of its uses share one
  // distinct step.
  void SetUp() override {
    int a = builder.addStep(step(60, 1000, 1000));
    int b = builder.addStep(step(30, 500));
    builder.addProgram(90, {a, b});  // program 1: 90 s
    builder.addProgram(60, {b, b});  // program 2: 60 s
  }

  // The link is sent two requests but read once, since only the poll brings a report. Failures are
  // recorded without stopping, so a caller may get an all-zero or an earlier report and has to
  // check what kind it is.
  DeviceReport ask(const Request& query) {
    EXPECT_TRUE(link.send(query));
    DeviceReport out{};
    EXPECT_TRUE(link.send(buildPoll()));
    EXPECT_TRUE(link.receive(out));
    return out;
  }
  // For a device expected to answer properly: a reply that fails the check is noted with its bytes
  // and read all the same. Tests of faulty replies call checkBaseStateReply on ask() themselves.
  BaseStateReply baseState() {
    DeviceReport r = ask(buildQueryBaseState());
    EXPECT_EQ(checkBaseStateReply(r), ReplyCheck::Valid) << hex(r);
    return readBaseStateReply(r);
  }
  RunStateReply runState() {
    DeviceReport r = ask(buildQueryRunState());
    EXPECT_EQ(checkRunStateReply(r), ReplyCheck::Valid) << hex(r);
    return readRunStateReply(r);
  }
  // Leaves the built list in image for matches(). A failed ASSERT returns from this helper only,
  // and the calling test goes on. The sends succeed even if the device doesn't take the download,
  // as while a list runs, so success here doesn't prove that it was loaded.
  void load(ControlList list, uint8_t mode = 'P', int skipFrame = -1) {
    ASSERT_EQ(image.buildImage(list, builder.library(), 10), ImageRefusal::None);
    const auto frames = image.loadRequests(mode);
    for (size_t i = 0; i < frames.size(); ++i) {
      if (static_cast<int>(i) != skipFrame) {
        ASSERT_TRUE(link.send(frames[i]));
      }
    }
  }
  ChecksumReply checksums() { return readChecksumReply(ask(buildQueryChecksums())); }
  // Compares with the image built last, so a test must not build another one between its download
  // and this call. The counts are compared as well as the checksums.
  bool matches(const ChecksumReply& c) {
    return c.itemCount == image.itemCount() && c.indexCount == image.indexCount() &&
           c.therapyCount == image.therapyCount() && c.controlChecksum == image.controlChecksum() &&
           c.indexChecksum == image.indexChecksum() && c.therapyChecksum == image.therapyChecksum();
  }
  // Nothing in the device happens at this moment: it sees the new time when it next calls its
  // clock. One jump can therefore cross the end of several items.
  void seconds(int s) { nowMs += 1000 * int64_t{s}; }
};

TEST_F(SimulatedDeviceTest, ConnectAndBaseState) {
  DeviceReport out;
  // Connect is answered directly, so receive follows without a poll, unlike the queries that go
  // through ask().
  ASSERT_TRUE(link.send(buildConnect()));
  ASSERT_TRUE(link.receive(out));
  EXPECT_TRUE(isConnectReply(out));
  const BaseStateReply b = baseState();
  EXPECT_EQ(b.state, kStateIdle);
  EXPECT_EQ(b.version, (DeviceVersion{1, 2, 3, 4}));
  EXPECT_EQ(b.frequencyCorrection, 10);
  EXPECT_EQ(b.power, 120);
  EXPECT_EQ(b.storedRun, 0);
  EXPECT_EQ(b.counter, 41);
}

TEST_F(SimulatedDeviceTest, CommandsAreNotAnsweredAndPollRepeatsTheLastAnswer) {
  DeviceReport out{};
  ASSERT_TRUE(link.send(buildQueryBaseState()));
  ASSERT_TRUE(link.receive(out));  // a command frame has no report of its own: time-out
  // No report has come over this link yet, so there is no earlier one for the time-out to hand
  // back and the result stays all zero.
  EXPECT_EQ(out, DeviceReport{});
  // The time-out closed the link, and the first send in ask() opens it again.
  EXPECT_EQ(checkBaseStateReply(ask(buildWaitRun())), ReplyCheck::Empty);  // nothing to tell
  // Polling doesn't use up an answer: the extra poll below, with no query before it, has to bring
  // the very same report.
  const DeviceReport first = ask(buildQueryBaseState());
  ASSERT_TRUE(link.send(buildPoll()));
  ASSERT_TRUE(link.receive(out));
  EXPECT_EQ(out, first);
}

TEST_F(SimulatedDeviceTest, LoadedListChecksumsAsTheHostComputesThem) {
  load(listOf({programItem(1), pauseItem(5), waitItem(), programItem(2)}));
  EXPECT_TRUE(matches(checksums()));
  EXPECT_EQ(device.itemCount(), 4);
  EXPECT_EQ(device.item(3).program, 2);
  // Program 1 takes step places 0 and 1 in the download, so program 2, the last of the four items,
  // starts at 2.
  EXPECT_EQ(device.item(3).firstStep, 2);
  EXPECT_EQ(device.downloadMode(), 'P');
}

// The device's counts and checksums, asked for over the link after the whole download, equal
// the image's, for lists that take several control, index and therapy frames.
TEST_F(SimulatedDeviceTest, ChecksumsOfDownloadsOfManyFramesMatchTheImage) {
  std::vector<int> distinct;
  distinct.reserve(128);
  // addStep doesn't look for duplicates; the rising frequency is what makes the 128 steps differ.
  // SetUp has already taken the numbers 0 and 1, so these run from 2 to 129, and programs must
  // name them through this vector.
  for (int k = 0; k < 128; ++k) distinct.push_back(builder.addStep(step(10, 100 + 7 * k, k % 3)));
  std::vector<int> cycle;  // 100 steps over 40 of the distinct ones
  cycle.reserve(100);
  for (int k = 0; k < 100; ++k) cycle.push_back(distinct[static_cast<size_t>(k % 40)]);
  const int longProgram = builder.addProgram(1000, cycle);
  const int allDistinct = builder.addProgram(1280, distinct);
  // One past the last library program, so it has to be computed after both programs are added:
  // they are 3 and 4, and the self test is 5.
  const int selfTest = builder.library().programCount + 1;
  ControlList twenty;
  // Pauses fall on the multiples of 4 and waits on 7 and 14; the rest alternate between programs 1
  // and 2. A pause lasts i + 1 seconds, so the first one isn't zero.
  for (int i = 0; i < kMaxControlItems; ++i) {
    twenty.items[static_cast<size_t>(twenty.count++)] = i % 4 == 0   ? pauseItem(i + 1)
                                                        : i % 7 == 0 ? waitItem()
                                                                     : programItem(1 + i % 2);
  }
  // The frame counts show how the sections grow. Seven programs need two control frames while
  // twenty mixed items fit in three, so the kinds of item take different room. Index entries are
  // per use: 128 + 100 + 128 = 356 take six frames. Therapies are sent once per distinct step: the
  // 100-step program has 40 and takes 8 frames, and the 128 distinct steps take 26, which is five
  // to a frame.
  const struct {
    const char* name;
    ControlList list;
    uint8_t mode;
    FrameCounts frames;  // control, index, therapy
  } cases[] = {
      {"one frame each",
       listOf({programItem(1), pauseItem(5), waitItem(), programItem(2)}),
       'P',
       {1, 1, 1}},
      {"seven programs",
       listOf({programItem(1), programItem(2), programItem(1), programItem(2), programItem(1),
               programItem(2), programItem(1)}),
       'P',
       {2, 1, 1}},
      {"twenty items", twenty, 'P', {3, 1, 1}},
      {"a long program", listOf({programItem(longProgram), waitItem()}), 'P', {1, 2, 8}},
      {"many therapies",
       listOf({programItem(allDistinct), pauseItem(30), programItem(longProgram),
               programItem(allDistinct)}),
       'P',
       {1, 6, 26}},
      {"self test", listOf({{'P', selfTest, 0, 0, 240}}), 'X', {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device for each case, so that no section left by the case before can make a checksum
    // agree.
    SimulatedDevice fresh{SimulatedDeviceConfig{}, [this] { return nowMs; }};
    SimulatedBackend freshBackend{fresh};
    DeviceLink freshLink{freshBackend, kDefaultProductId};
    // The cases are const, so buildImage is given a copy it may change.
    ControlList list = c.list;
    ASSERT_EQ(image.buildImage(list, builder.library(), 10), ImageRefusal::None);
    EXPECT_EQ(image.frameCounts().control, c.frames.control);
    EXPECT_EQ(image.frameCounts().index, c.frames.index);
    EXPECT_EQ(image.frameCounts().therapy, c.frames.therapy);
    for (const Request& r : image.loadRequests(c.mode)) ASSERT_TRUE(freshLink.send(r));
    // Asked only after the last frame, so the reply covers the whole download.
    ASSERT_TRUE(freshLink.send(buildQueryChecksums()));
    ASSERT_TRUE(freshLink.send(buildPoll()));
    DeviceReport reply{};
    ASSERT_TRUE(freshLink.receive(reply));
    const ChecksumReply got = readChecksumReply(reply);
    EXPECT_EQ(got.itemCount, image.itemCount());
    EXPECT_EQ(got.indexCount, image.indexCount());
    EXPECT_EQ(got.therapyCount, image.therapyCount());
    EXPECT_EQ(got.controlChecksum, image.controlChecksum());
    EXPECT_EQ(got.indexChecksum, image.indexChecksum());
    EXPECT_EQ(got.therapyChecksum, image.therapyChecksum());
  }
}

TEST_F(SimulatedDeviceTest, LostFramesShowAsDifferences) {
  // Frames: 0 info head, 1 control, 2 index, 3 therapy.
  for (int lost : {1, 2}) {
    SCOPED_TRACE(lost);
    SimulatedDevice fresh{SimulatedDeviceConfig{}, [this] { return nowMs; }};
    SimulatedBackend freshBackend{fresh};
    DeviceLink freshLink{freshBackend, kDefaultProductId};
    ControlList list = listOf({programItem(1), pauseItem(5)});
    ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);
    const auto frames = image.loadRequests('P');
    for (size_t i = 0; i < frames.size(); ++i)
      if (static_cast<int>(i) != lost) freshLink.send(frames[i]);
    // Read from the device itself rather than over the link, as only the effect of the missing
    // frame matters here.
    const ChecksumReply c = fresh.checksums();
    // Reads as: the section agrees exactly when its own frame wasn't the lost one. With frame 1
    // lost, control must differ while index and therapy still agree.
    EXPECT_EQ(c.controlChecksum == image.controlChecksum(), lost != 1);
    EXPECT_EQ(c.indexChecksum == image.indexChecksum(), lost != 2);
    EXPECT_EQ(c.therapyChecksum, image.therapyChecksum());
  }
}

TEST_F(SimulatedDeviceTest, RunsTheListToTheEnd) {
  load(listOf({programItem(1), pauseItem(5), waitItem(), programItem(2)}));
  EXPECT_TRUE(isStartAcknowledgement(ask(buildStartRun(0))));
  RunStateReply s = runState();
  EXPECT_EQ(s.state, kStateProgram);
  EXPECT_EQ(s.currentItem, 1);
  EXPECT_EQ(s.itemTotal, 90);  // 60 + 30 s of its steps
  EXPECT_EQ(s.itemRemaining, 90);
  // The wait item has no length of its own and adds nothing to the total.
  EXPECT_EQ(s.wholeTotal, 90 + 5 + 60);
  EXPECT_EQ(s.wholeRemaining, 155);
  EXPECT_EQ(s.power, 120);
  seconds(89);
  s = runState();
  EXPECT_EQ(s.itemRemaining, 1);
  EXPECT_EQ(s.wholeRemaining, 66);
  // 91 s into the run: program 1 ended at 90, so the 5 s pause has used one second and has 4 left.
  seconds(2);
  s = runState();
  EXPECT_EQ(s.state, kStatePause);
  EXPECT_EQ(s.currentItem, 2);
  EXPECT_EQ(s.itemRemaining, 4);
  seconds(3600);  // the wait item holds however long it takes
  s = runState();
  EXPECT_EQ(s.state, kStateWaiting);
  EXPECT_EQ(s.currentItem, 3);
  // Only program 2 is still to come. The 3600 s that passed are not charged to it, because the
  // list can't get past the wait item by time alone.
  EXPECT_EQ(s.wholeRemaining, 60);
  // On a wait item, continue moves on to the next item, whose 60 s count from now.
  ASSERT_TRUE(link.send(buildContinueRun()));
  s = runState();
  EXPECT_EQ(s.state, kStateProgram);
  EXPECT_EQ(s.currentItem, 4);
  seconds(60);
  EXPECT_EQ(runState().state, kStateFinished);
  const BaseStateReply b = baseState();
  EXPECT_EQ(b.state, kStateFinished);
  EXPECT_EQ(b.storedRun, 0);
  // One more than the configured 41, for the run just made. A list that reached its end isn't kept
  // as a stored run.
  EXPECT_EQ(b.counter, 42);
}

// A wait sent by the host freezes the current item instead of moving on: 40 of the 100 s are used,
// the 500 s held don't count, and continue takes up the same item with 60 s left.
TEST_F(SimulatedDeviceTest, WaitHoldsAndContinueResumes) {
  load(listOf({pauseItem(100)}));
  ASSERT_TRUE(isStartAcknowledgement(ask(buildStartRun(0))));
  seconds(40);
  ASSERT_TRUE(link.send(buildWaitRun()));
  seconds(500);
  RunStateReply s = runState();
  EXPECT_EQ(s.state, kStateWaiting);
  EXPECT_EQ(s.itemRemaining, 60);
  ASSERT_TRUE(link.send(buildContinueRun()));
  s = runState();
  EXPECT_EQ(s.state, kStatePause);
  EXPECT_EQ(s.itemRemaining, 60);
  seconds(60);
  EXPECT_EQ(runState().state, kStateFinished);
}

TEST_F(SimulatedDeviceTest, StartAtAnItemAndAtNothing) {
  EXPECT_FALSE(isStartAcknowledgement(ask(buildStartRun(0))));  // nothing loaded
  load(listOf({pauseItem(10), programItem(2)}));
  // The start position counts from 0, while currentItem in the replies counts from 1. So 2 is past
  // this list of two, and 1 starts the item reported as 2.
  EXPECT_FALSE(isStartAcknowledgement(ask(buildStartRun(2))));  // past the list
  EXPECT_TRUE(isStartAcknowledgement(ask(buildStartRun(1))));
  RunStateReply s = runState();
  EXPECT_EQ(s.currentItem, 2);
  // The total covers only what will run from the start item on; the 10 s pause before it is left
  // out.
  EXPECT_EQ(s.wholeTotal, 60);
  EXPECT_FALSE(isStartAcknowledgement(ask(buildStartRun(0))));  // not while it runs
}

TEST_F(SimulatedDeviceTest, AbortKeepsTheInterruptedListInItsContext) {
  load(listOf({pauseItem(120), programItem(2), waitItem()}));
  ASSERT_TRUE(isStartAcknowledgement(ask(buildStartRun(0))));
  // The pause ends at 120 s, so the abort comes 10 s into program 2, the second item.
  seconds(130);
  ASSERT_TRUE(link.send(buildAbortProcess()));
  const BaseStateReply b = baseState();
  EXPECT_EQ(b.state, kStateIdle);
  EXPECT_EQ(b.storedRun, 1);
  // True asks for the stored run, false for the list the device holds now.
  const DeviceReport r = ask(buildQueryContext(true));
  ASSERT_TRUE(isContextReply(r));
  const ContextReply c = readContextReply(r);
  EXPECT_EQ(c.currentItem, 2);
  EXPECT_EQ(c.itemCount, 3);
  // Each word packs one item: the pause is 0x8000 with its 120 s (0x78) in the low bits, the
  // program is its plain number 2, and the wait is 0xC000.
  EXPECT_EQ(c.words[0], 0x8078);
  EXPECT_EQ(c.words[1], 0x0002);
  EXPECT_EQ(c.words[2], 0xC000);
  EXPECT_EQ(std::string(c.name.begin(), c.name.end()), "Protocol");
  // A new download clears the stored run.
  load(listOf({pauseItem(1)}));
  EXPECT_EQ(baseState().storedRun, 0);
}

// What the device does on its own: its stop button stops the list where the clock has brought
// it and keeps it for a restart; a pulled cable answers nothing while the list runs on; switched
// off, the list stops as by the button and nothing answers until it is switched on.
TEST_F(SimulatedDeviceTest, ItsOwnButtonCableAndSwitch) {
  struct Case {
    const char* name;
    // An empty undo means that the device keeps answering after act, so the part about the lost
    // link is skipped.
    std::function<void(SimulatedDevice&)> act, undo;
    uint8_t stateAfter;  // once it answers again, 130 s after the start
    int storedRun;
  };
  const Case cases[] = {
      {"stop button", [](SimulatedDevice& d) { d.stopList(); }, {}, kStateIdle, 1},
      {"cable", [](SimulatedDevice& d) { d.setCablePlugged(false); },
       [](SimulatedDevice& d) { d.setCablePlugged(true); }, kStateProgram, 0},
      {"switch", [](SimulatedDevice& d) { d.setSwitchedOn(false); },
       [](SimulatedDevice& d) { d.setSwitchedOn(true); }, kStateIdle, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case downloads afresh, which also clears the run stored by the case before it;
    // otherwise storedRun would carry over.
    load(listOf({pauseItem(120), programItem(2), waitItem()}));
    ASSERT_TRUE(isStartAcknowledgement(ask(buildStartRun(0))));
    seconds(130);
    c.act(device);
    if (c.undo) {
      EXPECT_FALSE(device.present());
      // The result isn't checked: a write that fails on an open link is still reported as sent.
      // Only the next send, which has to open the link again, returns false.
      link.send(buildQueryBaseState());                // the write fails: the link is dropped
      EXPECT_FALSE(link.send(buildQueryBaseState()));  // and can't be opened again
      c.undo(device);
      link.close();
    }
    EXPECT_TRUE(device.present());
    EXPECT_TRUE(device.cablePlugged());
    EXPECT_TRUE(device.switchedOn());
    const BaseStateReply b = baseState();
    EXPECT_EQ(b.state, c.stateAfter);
    EXPECT_EQ(b.storedRun, c.storedRun);
    // A stopped list is found in the stored context. After the cable case the list is still
    // running, so its current context is asked for instead.
    const ContextReply context = readContextReply(ask(buildQueryContext(b.storedRun != 0)));
    EXPECT_EQ(context.currentItem, 2);  // where the clock had brought it
    // The cable case leaves its list running, and a device that runs takes no download, so the
    // next case's load would be lost.
    if (b.state != kStateIdle) {
      ASSERT_TRUE(link.send(buildAbortProcess()));
    }
  }
}

TEST_F(SimulatedDeviceTest, SelfTestDownloadRunsItsOneItem) {
  // The library has no steps for this program number, so the length comes from the item itself:
  // the 240 s given here are the itemTotal expected below.
  ControlList list = listOf({{'P', builder.library().programCount + 1, 0, 0, 240}});
  load(list, 'X');
  EXPECT_TRUE(matches(checksums()));
  EXPECT_EQ(device.downloadMode(), 'X');
  ASSERT_TRUE(isStartAcknowledgement(ask(buildStartRun(0))));
  RunStateReply s = runState();
  EXPECT_EQ(s.state, kStateProgram);
  EXPECT_EQ(s.itemTotal, 240);
  seconds(240);
  EXPECT_EQ(runState().state, kStateFinished);
}

TEST_F(SimulatedDeviceTest, AcceleratedTime) {
  SimulatedDevice fast{SimulatedDeviceConfig{{1, 0, 0, 0}, 0, 120, 0, 60},
                       [this] { return nowMs; }};
  SimulatedBackend fastBackend{fast};
  DeviceLink fastLink{fastBackend, kDefaultProductId};
  ControlList list = listOf({pauseItem(600)});
  ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);
  for (const Request& r : image.loadRequests('P')) fastLink.send(r);
  fastLink.send(buildStartRun(0));
  // At speed 60, 5 s of the clock are 300 s for the device, which leaves 300 of the 600 s pause.
  seconds(5);  // five minutes of device time
  fastLink.send(buildQueryRunState());
  fastLink.send(buildPoll());
  DeviceReport out;
  fastLink.receive(out);
  EXPECT_EQ(readRunStateReply(out).itemRemaining, 300);
}

TEST_F(SimulatedDeviceTest, NoDeviceAndUnplug) {
  device.faults().noDevice = true;
  EXPECT_FALSE(link.send(buildConnect()));
  device.faults().noDevice = false;
  // Two more requests get through, then writes fail. The third send still returns true because the
  // link was open when it began; the fourth has to open it and fails.
  device.faults().unplugAfter = 2;
  EXPECT_TRUE(link.send(buildQueryBaseState()));
  EXPECT_TRUE(link.send(buildPoll()));
  EXPECT_TRUE(link.send(buildPoll()));  // the write fails: closed, reported as sent
  EXPECT_FALSE(link.linkOpen());
  EXPECT_FALSE(link.send(buildPoll()));
  // Neither the connect refused for want of a device nor the writes that failed are counted as
  // requests.
  EXPECT_EQ(device.requestCount(), 2);
  device.faults().unplugAfter = -1;  // plugged in again
  EXPECT_TRUE(link.send(buildPoll()));
}

TEST_F(SimulatedDeviceTest, ReplyFaults) {
  // Fills the link with a valid base state, so that the time-out below can be recognised by the
  // report it hands back. Each fault is switched off before the next is set, so every check sees
  // one fault alone.
  baseState();  // the report a time-out will hand back
  DeviceReport out;
  device.faults().noReply = true;
  // The send succeeds and receive returns true even though nothing was answered; the closed link
  // is what tells the time-out from a real reply.
  ASSERT_TRUE(link.send(buildConnect()));
  ASSERT_TRUE(link.receive(out));
  EXPECT_EQ(checkBaseStateReply(out), ReplyCheck::Valid);  // the previous report again
  EXPECT_FALSE(link.linkOpen());
  device.faults().noReply = false;

  device.faults().emptyReplies = true;
  EXPECT_EQ(checkBaseStateReply(ask(buildQueryBaseState())), ReplyCheck::Empty);
  EXPECT_EQ(checkRunStateReply(ask(buildQueryRunState())), ReplyCheck::Empty);
  device.faults().emptyReplies = false;

  device.faults().wrongHeader = true;
  EXPECT_EQ(checkBaseStateReply(ask(buildQueryBaseState())), ReplyCheck::WrongHeader);
  ASSERT_TRUE(link.send(buildConnect()));
  ASSERT_TRUE(link.receive(out));
  EXPECT_FALSE(isConnectReply(out));
  device.faults().wrongHeader = false;

  device.faults().wrongType = true;
  EXPECT_EQ(checkRunStateReply(ask(buildQueryRunState())), ReplyCheck::WrongType);
  EXPECT_FALSE(isContextReply(ask(buildQueryContext(false))));
  device.faults().wrongType = false;

  device.faults().oldVersion = true;
  // Only the version is altered: the reply still passes the check in baseState().
  EXPECT_EQ(baseState().version, (DeviceVersion{0, 9, 9, 9}));
}

// The counted faults hold for the next N requests of their kind, then the device is itself.
TEST_F(SimulatedDeviceTest, CountedFaultsWearOff) {
  DeviceReport out;
  // Each ask() sends one poll, so the count of 2 covers exactly two of them and the third gets its
  // answer.
  device.faults().emptyPolls = 2;
  EXPECT_EQ(checkBaseStateReply(ask(buildQueryBaseState())), ReplyCheck::Empty);
  EXPECT_EQ(checkBaseStateReply(ask(buildQueryBaseState())), ReplyCheck::Empty);
  EXPECT_EQ(checkBaseStateReply(ask(buildQueryBaseState())), ReplyCheck::Valid);

  device.faults().silentPolls = 1;
  ASSERT_TRUE(link.send(buildQueryRunState()));
  ASSERT_TRUE(link.send(buildPoll()));
  ASSERT_TRUE(link.receive(out));
  EXPECT_FALSE(link.linkOpen());                           // timed out
  // The run state was asked for, but what comes back is the base state of the last good ask, so a
  // reply's kind has to be checked before it is read.
  EXPECT_EQ(checkBaseStateReply(out), ReplyCheck::Valid);  // the previous report again
  EXPECT_EQ(checkRunStateReply(ask(buildQueryRunState())), ReplyCheck::Valid);

  // A short report is no reply: as a time-out, the previous report again and the link closed.
  device.faults().shortPolls = 1;
  ASSERT_TRUE(link.send(buildQueryBaseState()));
  ASSERT_TRUE(link.send(buildPoll()));
  ASSERT_TRUE(link.receive(out));
  EXPECT_FALSE(link.gotReport());
  EXPECT_FALSE(link.linkOpen());
  // The last good report is now the run state fetched just above, though the base state was asked
  // for.
  EXPECT_EQ(checkRunStateReply(out), ReplyCheck::Valid);
  EXPECT_EQ(device.replySize(), kShortReplySize);
  EXPECT_EQ(checkBaseStateReply(ask(buildQueryBaseState())), ReplyCheck::Valid);
  EXPECT_EQ(device.replySize(), kReportSize);

  // This one doesn't wear off: the length stays wrong until it is set back to -1.
  device.faults().baseStateLength = 0x10;
  EXPECT_EQ(checkBaseStateReply(ask(buildQueryBaseState())), ReplyCheck::WrongLength);
  device.faults().baseStateLength = -1;
  EXPECT_EQ(checkBaseStateReply(ask(buildQueryBaseState())), ReplyCheck::Valid);

  load(listOf({pauseItem(5)}));
  // Here the start itself isn't taken, so the device stays idle. With lostStartAcks further down
  // it is taken, and only the answer goes missing.
  device.faults().unacknowledgedStarts = 1;
  EXPECT_FALSE(isStartAcknowledgement(ask(buildStartRun(0))));
  EXPECT_EQ(baseState().state, kStateIdle);
  EXPECT_TRUE(isStartAcknowledgement(ask(buildStartRun(0))));
  EXPECT_EQ(baseState().state, kStatePause);

  // The abort is sent without error either way; only the base state shows whether it took effect.
  device.faults().ignoredAborts = 1;
  ASSERT_TRUE(link.send(buildAbortProcess()));
  EXPECT_EQ(baseState().state, kStatePause);
  ASSERT_TRUE(link.send(buildAbortProcess()));
  EXPECT_EQ(baseState().state, kStateIdle);

  // The start is taken, its acknowledgement lost on the way: the poll after it times out.
  device.faults().lostStartAcks = 1;
  ASSERT_TRUE(link.send(buildStartRun(0)));
  ASSERT_TRUE(link.send(buildPoll()));
  ASSERT_TRUE(link.receive(out));
  EXPECT_FALSE(link.linkOpen());
  EXPECT_FALSE(isStartAcknowledgement(out));
  // The list runs although no acknowledgement arrived, so a host can't conclude from a missing one
  // that nothing started. It has to be aborted before the next start, which would be refused while
  // it runs.
  EXPECT_EQ(baseState().state, kStatePause);
  ASSERT_TRUE(link.send(buildAbortProcess()));
  EXPECT_TRUE(isStartAcknowledgement(ask(buildStartRun(0))));  // the next one is acknowledged
}

// A device whose run state says idle while its base state says it runs.
TEST_F(SimulatedDeviceTest, IdleRunStatesUnderARunningBaseState) {
  load(listOf({pauseItem(5)}));
  ASSERT_TRUE(isStartAcknowledgement(ask(buildStartRun(0))));
  device.faults().idleRunStates = true;
  EXPECT_EQ(baseState().state, kStatePause);
  // Uses ask() rather than runState() because the raw bytes are looked at: byte 5 is the state and
  // byte 8 the current item. The reply is well formed, so its check alone can't reveal the
  // contradiction.
  const DeviceReport run = ask(buildQueryRunState());
  ASSERT_EQ(checkRunStateReply(run), ReplyCheck::Valid);
  EXPECT_EQ(run[5], kStateIdle);
  EXPECT_EQ(run[8], 0);  // no current item
}

TEST_F(SimulatedDeviceTest, CorruptSectionForTheFirstComparisons) {
  struct Case {
    // Points to the fault counter to set, so one loop serves all three; the flags name the section
    // expected to differ.
    int DeviceFaults::*fault;
    bool control, index, therapy;
  };
  const Case cases[] = {
      {&DeviceFaults::corruptControl, true, false, false},
      {&DeviceFaults::corruptIndex, false, true, false},
      {&DeviceFaults::corruptTherapy, false, false, true},
  };
  for (const auto& c : cases) {
    SimulatedDevice fresh{SimulatedDeviceConfig{}, [this] { return nowMs; }};
    SimulatedBackend freshBackend{fresh};
    DeviceLink freshLink{freshBackend, kDefaultProductId};
    // Counts checksum queries: the first two answers are corrupted and the third is right, without
    // the list being downloaded again.
    fresh.faults().*c.fault = 2;
    ControlList list = listOf({programItem(1)});
    ASSERT_EQ(image.buildImage(list, builder.library(), 0), ImageRefusal::None);
    for (const Request& r : image.loadRequests('P')) freshLink.send(r);
    for (int comparison = 0; comparison < 3; ++comparison) {
      freshLink.send(buildQueryChecksums());
      freshLink.send(buildPoll());
      DeviceReport out;
      freshLink.receive(out);
      const ChecksumReply got = readChecksumReply(out);
      const bool corrupt = comparison < 2;
      // A difference is expected only in the case's own section and only while the fault lasts, so
      // both sides are false for the other two sections.
      EXPECT_EQ(got.controlChecksum != image.controlChecksum(), corrupt && c.control);
      EXPECT_EQ(got.indexChecksum != image.indexChecksum(), corrupt && c.index);
      EXPECT_EQ(got.therapyChecksum != image.therapyChecksum(), corrupt && c.therapy);
      EXPECT_EQ(got.itemCount, 1);
    }
  }
}

TEST_F(SimulatedDeviceTest, BusyAtConnectUntilAborted) {
  // Takes effect at the next connect, which finds the device running a list of its own with two
  // items.
  device.faults().busy = true;
  DeviceReport out;
  ASSERT_TRUE(link.send(buildConnect()));
  ASSERT_TRUE(link.receive(out));
  EXPECT_EQ(baseState().state, kStateProgram);
  load(listOf({pauseItem(5)}));  // not taken while it runs
  // The two items are the device's own; had the download been taken, there would be one.
  EXPECT_EQ(device.itemCount(), 2);
  ASSERT_TRUE(link.send(buildAbortProcess()));
  const BaseStateReply b = baseState();
  EXPECT_EQ(b.state, kStateIdle);
  EXPECT_EQ(b.storedRun, 1);
  const ContextReply c = readContextReply(ask(buildQueryContext(true)));
  EXPECT_EQ(c.itemCount, 2);
  EXPECT_EQ(c.currentItem, 1);
  // The device's own list was program 1 followed by a wait item, in the same packed form as in the
  // abort test.
  EXPECT_EQ(c.words[0], 1);
  EXPECT_EQ(c.words[1], 0xC000);
  ASSERT_TRUE(link.send(buildConnect()));  // once only
  ASSERT_TRUE(link.receive(out));
  EXPECT_EQ(baseState().state, kStateIdle);
}

TEST_F(SimulatedDeviceTest, MalformedRequestsChangeNothing) {
  load(listOf({pauseItem(5)}));
  // Taken after a good download, so the device holds a list that a bad frame could disturb.
  const ChecksumReply before = device.checksums();
  for (const char* bad : {"C0 00 D1", "C0 3F D1 00 50", "C0 05 D3 00 01 02 03", "C0 03 D1 03 99 99",
                          "C0 3E D2 FF", "C0 0E D3 FF"}) {
    DeviceReport r = test::report(bad);
    // Handed to the device directly, past the link and the request builders.
    device.handle(r);
  }
  // Index and therapy chunk 255 lie past the tables and are dropped; the bad control record
  // stops its frame at once.
  EXPECT_EQ(device.checksums().controlChecksum, before.controlChecksum);
  EXPECT_EQ(device.checksums().indexChecksum, before.indexChecksum);
}

}  // namespace
}  // namespace vamo
