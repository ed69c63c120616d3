/*
 * Runs the download conversation against a simulated device and compares what it did with a table
 * of expected traces. Each case becomes a Harness, which wires device, logging backend, link and
 * conversation together and then plays timer and operator: it advances a millisecond counter,
 * ticks, clicks the buttons and answers warnings. LoggingBackend names the requests sent in each
 * call, while the recording view and sound player keep the rest. The parameterised test compares
 * all of it and finally closes the conversation. Three single tests cover the image on the device,
 * late clicks and a repeated start.
 */
#include "conversations/download_conversation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "conversations/download_recorders.h"
#include "device/library_fixture.h"
#include "device/simulated_backend.h"
#include "device/simulated_device.h"

// The table of cases leaves the rarely used fields at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace vamo {
namespace {

using test::LibraryBuilder;
using test::pauseItem;
using test::programItem;
using test::step;
using test::waitItem;

// Passes every report to the simulated device and writes down the kind of each request, grouped
// by the call into the conversation that sent it.
class LoggingBackend : public HidBackend {
 public:
  explicit LoggingBackend(SimulatedBackend& inner) : inner_(inner) {}
  bool open(int vendorId, int productId) override { return inner_.open(vendorId, productId); }
  // The first byte of the wire report is not part of the payload and is skipped before the request
  // is classified. The name is noted before the report is passed on, so a request whose write
  // fails is logged as well.
  bool write(const WireReport& report) override {
    DeviceReport payload;
    std::copy(report.begin() + 1, report.end(), payload.begin());
    if (logging) {
      entry += ' ';
      entry += requestName(classifyRequest(payload));
    }
    return inner_.write(report);
  }
  bool read(DeviceReport& payload, int timeoutMs) override {
    return inner_.read(payload, timeoutMs);
  }
  void close() override { inner_.close(); }
  std::optional<std::string> heldElsewhere() const override { return inner_.heldElsewhere(); }

  // Off outside Harness::call, which keeps the preparation in runToTheEnd and the closing
  // FormClose out of the trace.
  bool logging = false;
  std::string entry;

 private:
  SimulatedBackend& inner_;
};

constexpr int kThreeSteps = 1;    // program 1: three distinct steps
constexpr int kSixtySteps = 2;    // program 2: sixty uses of one step
constexpr int kSevenSteps = 3;    // program 3: seven further distinct steps
constexpr int kSelfTestItem = 4;  // programCount + 1

// What the operator does while the timer rests: Start clicks Start once as soon as it is enabled
// and falls back to Close afterwards, while Close passes over an enabled Start.
enum class Operator { Start, Close, Nothing };

struct Harness;
using Hook = std::function<void(Harness&, DownloadStep)>;

// One row of the table: the set-up and the expected trace. Rows are filled by position, so a field
// inserted in the middle shifts the values behind it, and a row that needs a late field has to
// spell out those before it.
struct Case {
  const char* name;
  std::vector<ControlItem> items;
  std::function<void(DeviceFaults&)> faults;
  std::vector<test::WarningAnswer> answers;
  Operator op = Operator::Start;
  // What happened: requests per call ("open:" FormActivate, "200:" a tick after 200 ms, "start:"
  // the Start click, "close:" the Close click), list lines, progress, sounds, messages.
  const char* requests;
  const char* lines;
  // A p entry is a position of the bar and an m entry its maximum, so "p0 m3 p1" sets the position
  // to 0, the maximum to 3 and the position to 1.
  const char* progress;
  const char* sounds;
  std::vector<int> messages;
  // Expected at the end: the opening sets the flag and an acknowledged start clears it, so true
  // means the list was not started.
  bool startPending = true;
  DeviceVersion version{1, 0, 0, 0};
  Hook hook;  // runs before each tick with the step that is due
  uint8_t mode = 'P';
  bool finishedFirst = false;  // the device has run a list to its end: state 15
};

std::vector<ControlItem> items(std::initializer_list<ControlItem> list) {
  return list;
}

// Members are destroyed in reverse order, so the conversation goes before the view, link and
// device it works on. The device's clock captures this, so a harness has to stay where it was
// built.
struct Harness {
  int64_t nowMs = 0;
  std::unique_ptr<SimulatedDevice> device;
  std::unique_ptr<SimulatedBackend> sim;
  std::unique_ptr<LoggingBackend> backend;
  std::unique_ptr<DeviceLink> link;
  LibraryBuilder builder;
  LanguageTexts texts;
  ControlList list;
  DownloadValues values;
  test::RecordingDownloadView view;
  test::RecordingSoundPlayer sound;
  std::unique_ptr<DownloadConversation> conversation;
  std::string requests;

  // Builds library, texts, device and conversation for one case. The first argument of each
  // program is the sum of its steps' first arguments: 60 + 30 + 45 = 135 for program 1, 60 * 60 =
  // 3600 for program 2 and 7 * 10 = 70 for program 3.
  explicit Harness(const Case& c) {
    const int s0 = builder.addStep(step(60, 1000, 1000));
    const int s1 = builder.addStep(step(30, 500));
    const int s2 = builder.addStep(step(45, 250, 20));
    builder.addProgram(135, {s0, s1, s2});
    builder.addProgram(3600, std::vector<int>(60, s0));
    std::vector<int> seven;
    seven.reserve(7);
    // The second argument runs from 100 to 160, so the seven steps differ from each other and from
    // the three above, which makes ten distinct steps in all.
    for (int i = 0; i < 7; ++i) seven.push_back(builder.addStep(step(10, 100 + 10 * i)));
    builder.addProgram(70, seven);
    for (int i = 0; i <= kMessageDeviceHeld; ++i) {
      texts.listTexts[static_cast<size_t>(i)] = u"L" + fromAscii(std::to_string(i));
      texts.messages[static_cast<size_t>(i)] = u"M" + fromAscii(std::to_string(i));
    }
    SimulatedDeviceConfig config;
    config.version = c.version;
    config.frequencyCorrection = 7;
    device = std::make_unique<SimulatedDevice>(config, [this] { return nowMs; });
    sim = std::make_unique<SimulatedBackend>(*device);
    backend = std::make_unique<LoggingBackend>(*sim);
    link = std::make_unique<DeviceLink>(*backend, kDefaultProductId);
    // Comes before the faults are set, so that they cannot disturb the preparatory run.
    if (c.finishedFirst) runToTheEnd();
    if (c.faults) c.faults(device->faults());
    for (const ControlItem& item : c.items) list.items[static_cast<size_t>(list.count++)] = item;
    values.downloadMode = c.mode;
    // Starts out false so that a true at the end shows that FormActivate set it.
    values.startPending = false;
    view.answers.assign(c.answers.begin(), c.answers.end());
    conversation = std::make_unique<DownloadConversation>(*link, list, builder.library(), texts,
                                                          values, view.sink(sound));
    view.answerTo = conversation.get();
  }

  // A one-second pause, started and run out, leaves the device in state 15.
  void runToTheEnd() {
    ControlList pause;
    pause.items[0] = pauseItem(1);
    pause.count = 1;
    DownloadImage image;
    // ASSERT_EQ returns from the enclosing function, which must be void; that rules it out in the
    // constructor itself. A failure here ends only this function, and the constructor carries on.
    ASSERT_EQ(image.buildImage(pause, builder.library(), 0), ImageRefusal::None);
    for (const Request& r : image.loadRequests('P')) link->send(r);
    link->send(buildStartRun(0));
    nowMs += 5000;
    link->send(buildQueryBaseState());  // the device catches up with its clock on a request
    // Leaves the link closed so that the conversation opens it itself and its trace begins with
    // Connect, as with an idle device.
    link->close();
    ASSERT_EQ(device->state(), kStateFinished);
  }

  // Runs one call into the conversation and adds its trace to requests. A tick that polls and then
  // gets the answer Abort yields "200: Poll AbortProcess"; a call that sends nothing leaves just
  // its label, as in "200:".
  void call(const std::string& label, const std::function<void()>& f) {
    backend->entry.clear();
    backend->logging = true;
    f();
    // The operator answers what the call asked, each answer a call of its own; its requests
    // are counted with the call's.
    while (view.answerQuestion()) {
    }
    backend->logging = false;
    if (!requests.empty()) requests += " | ";
    requests += label + ":" + backend->entry;
  }

  // Plays the conversation to its end. A running timer has priority, then one click on Start, then
  // Close; when none of these applies the loop stops. The guard of 200 rounds ends a conversation
  // that would otherwise go on for ever.
  void run(const Case& c) {
    DownloadConversation& conv = *conversation;
    call("open", [&] { conv.FormActivate(); });
    bool started = false;
    for (int guard = 0; guard < 200 && !conv.closeRequested(); ++guard) {
      if (conv.timerEnabled()) {
        const int ms = conv.timerIntervalMs();
        nowMs += ms;
        // The hook runs outside call, so requests it caused would not be logged. It may close the
        // conversation, hence the check that follows: a closed one gets no further tick and no
        // entry.
        if (c.hook) c.hook(*this, conv.step());
        if (conv.closed()) break;
        call(std::to_string(ms), [&] { conv.tick(); });
      } else if (c.op == Operator::Start && conv.startEnabled() && !started) {
        // The flag allows a single click, so a start that is not acknowledged is followed by Close
        // and not by another Start.
        started = true;
        call("start", [&] { conv.StartButtonClick(); });
      } else if (c.op != Operator::Nothing && conv.closeEnabled()) {
        call("close", [&] { conv.CloseButtonClick(); });
      } else {
        break;
      }
    }
  }
};

// Six ticks load a list that fits one frame per section. The first Poll fetches the reply to
// QueryBaseState and the same tick sends the info head; the last Poll fetches the checksums asked
// for one tick earlier.
const char* const kLoadOne =
    "200: Poll LoadInfoHead | 200: LoadControl | 200: LoadIndexs | 200: LoadTherapies | "
    "200: QueryChecksums | 200: Poll";
// The maximum 3 is one frame each for control, indexs and therapies. The info head is not counted
// and reports p0; p1 to p3 follow as the three frames are sent.
const char* const kOneProgramProgress = "p0 m3 p0 p0 p1 p2 p3";

std::string join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " | ") + p;
  return out;
}

const Case& caseAt(size_t i);

class DownloadConversationCases : public ::testing::TestWithParam<size_t> {};

TEST_P(DownloadConversationCases, RequestsLinesProgressSounds) {
  const Case& c = caseAt(GetParam());
  Harness h(c);
  h.run(c);
  EXPECT_EQ(h.requests, c.requests);
  EXPECT_EQ(h.view.lineNumbers(), c.lines);
  EXPECT_EQ(h.view.progress, c.progress);
  EXPECT_EQ(h.sound.played, c.sounds);
  EXPECT_EQ(h.view.messages, c.messages);
  EXPECT_EQ(h.values.startPending, c.startPending);
  EXPECT_TRUE(h.view.answers.empty()) << "a warning answer was left over";
  // Every line is the text of its number in the current language.
  for (size_t i = 0; i < h.view.lines.size(); ++i) {
    EXPECT_EQ(h.view.lineTexts[i], u"L" + fromAscii(std::to_string(h.view.lines[i])));
  }
  for (size_t i = 0; i < h.view.messages.size(); ++i) {
    EXPECT_EQ(h.view.messageTexts[i],
              u"M" + fromAscii(std::to_string(h.view.messages[i])) + u"|M0");
  }
  // The conversation ends however it ends: asked to close once, then FormClose closes the link.
  EXPECT_TRUE(h.conversation->closeRequested() || h.conversation->closed() ||
              c.op == Operator::Nothing);
  h.conversation->FormClose();
  EXPECT_TRUE(h.conversation->closed());
  EXPECT_FALSE(h.link->linkOpen());
  EXPECT_LE(h.view.closeCalls, 1);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> v;
    const std::string startAndAck = " | start: StartRun | 200: Poll";
    static std::vector<std::string> texts;  // keeps the joined expectations alive
    // Case keeps bare pointers from c_str(). If the vector grew, its strings would move, and short
    // ones, whose characters may sit inside the string object, would leave dangling pointers. Up
    // to 64 kept strings fit without a move.
    texts.reserve(64);
    auto keep = [](std::string s) {
      texts.push_back(std::move(s));
      return texts.back().c_str();
    };

    v.push_back({"IdleDeviceLoadsAndStarts",
                 items({programItem(kThreeSteps)}),
                 {},
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", kLoadOne}) + startAndAck),
                 "4 5 6 7 8",
                 kOneProgramProgress,
                 "bom up",
                 {},
                 false});
    // The trace equals that of an idle device: no warning is raised. Version, hook and mode are
    // written out only to reach the last field.
    v.push_back({"FinishedDeviceCountsAsIdle",
                 items({programItem(kThreeSteps)}),
                 {},
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", kLoadOne}) + startAndAck),
                 "4 5 6 7 8",
                 kOneProgramProgress,
                 "bom up",
                 {},
                 false,
                 {1, 0, 0, 0},
                 {},
                 'P',
                 true});
    v.push_back({"LoadedWithoutStartWaitsForClose",
                 items({programItem(kThreeSteps)}),
                 {},
                 {},
                 Operator::Close,
                 keep(join({"open: Connect QueryBaseState", kLoadOne, "close:"})),
                 "4 5 6 7 8",
                 kOneProgramProgress,
                 "bom",
                 {},
                 true});
    v.push_back({"Version2503Passes",
                 items({programItem(kThreeSteps)}),
                 {},
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", kLoadOne}) + startAndAck),
                 "4 5 6 7 8",
                 kOneProgramProgress,
                 "bom up",
                 {},
                 false,
                 {2, 5, 0, 3}});
    v.push_back({"Version0999RefusedNothingLoaded",
                 items({programItem(kThreeSteps)}),
                 {},
                 {},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll | 200:",
                 "4 5",
                 "p0",
                 "",
                 {},
                 true,
                 {0, 9, 9, 9}});
    // The version check comes before the running check: no warning for an old, busy device.
    v.push_back({"OldVersionBeforeRunningCheck",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) {
                   f.oldVersion = true;
                   // If the running check came first, its warning would add bom to the sounds,
                   // which are expected to be empty.
                   f.busy = true;
                 },
                 {},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll | 200:",
                 "4 5",
                 "p0",
                 "",
                 {},
                 true});
    // Continuing leaves the device running: nothing is sent after the Poll, and unlike the
    // connection failures below there is no further tick before the close.
    v.push_back({"RunningThenContinueClosesAtOnce",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.busy = true; },
                 {test::WarningAnswer::ContinueProcessing},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll",
                 "4 5",
                 "p0",
                 "bom",
                 {},
                 true});
    v.push_back({"RunningThenAbortReadsAgainAndLoads",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.busy = true; },
                 {test::WarningAnswer::Abort},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", "200: Poll AbortProcess",
                            "800: QueryBaseState", kLoadOne}) +
                      startAndAck),
                 "4 5 5 6 7 8",
                 kOneProgramProgress,
                 "bom down bom up",
                 {},
                 false});
    v.push_back({"StillBusyAfterAbortAsksAgain",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) {
                   f.busy = true;
                   // The first abort has no effect, so the second reading finds the device still
                   // busy and the second prepared answer is used up.
                   f.ignoredAborts = 1;
                 },
                 {test::WarningAnswer::Abort, test::WarningAnswer::ContinueProcessing},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll AbortProcess | 800: QueryBaseState | "
                 "200: Poll",
                 "4 5 5",
                 "p0",
                 "bom down bom",
                 {},
                 true});
    // Leaving the warning unanswered gives the same trace as continuing: no abort is sent and
    // startPending stays true.
    v.push_back({"WarningLeftUnansweredSendsNothingMore",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.busy = true; },
                 {test::WarningAnswer::Unanswered},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll",
                 "4 5",
                 "p0",
                 "bom",
                 {},
                 true});
    // The open fails before anything is written, so the entry is empty. Message 4 is recorded and
    // the next tick closes the conversation.
    v.push_back({"NoDevice",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.noDevice = true; },
                 {},
                 Operator::Start,
                 "open: | 200:",
                 "4",
                 "p0",
                 "",
                 {4},
                 true});
    v.push_back({"HeldElsewhere",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.heldElsewhere = true; },
                 {},
                 Operator::Start,
                 "open: | 200:",
                 "4",
                 "p0",
                 "",
                 {10},
                 true});
    v.push_back({"NoConnectReply",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.noReply = true; },
                 {},
                 Operator::Start,
                 "open: Connect | 200:",
                 "4",
                 "p0",
                 "",
                 {5},
                 true});
    v.push_back({"WrongConnectReply",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.wrongHeader = true; },
                 {},
                 Operator::Start,
                 "open: Connect | 200:",
                 "4",
                 "p0",
                 "",
                 {5},
                 true});
    // An empty poll reply has a message of its own, 6, whereas a base state of the wrong length in
    // the next row gives 5.
    v.push_back({"EmptyBaseState",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.emptyPolls = 1; },
                 {},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll | 200:",
                 "4 5",
                 "p0",
                 "",
                 {6},
                 true});
    v.push_back({"WrongBaseStateLength",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.baseStateLength = 0x10; },
                 {},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll | 200:",
                 "4 5",
                 "p0",
                 "",
                 {5},
                 true});
    // The time-out hands back the connect reply, whose first byte is no poll reply's.
    v.push_back({"NoBaseStateReply",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.silentPolls = 1; },
                 {},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll | 200:",
                 "4 5",
                 "p0",
                 "",
                 {5},
                 true});
    // The fault spoils the therapies once. The comparison then finds that one section different
    // and only it is sent again, so p3 appears twice, and the second comparison passes.
    v.push_back({"OneSectionDifferingResendsOnlyIt",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.corruptTherapy = 1; },
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", kLoadOne, "200: LoadTherapies",
                            "200: QueryChecksums", "200: Poll"}) +
                      startAndAck),
                 "4 5 6 7 8",
                 "p0 m3 p0 p0 p1 p2 p3 p3",
                 "bom up",
                 {},
                 false});
    v.push_back({"ThreeDifferingComparisonsFail",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.corruptControl = 3; },
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", kLoadOne, "200: LoadControl",
                            "200: QueryChecksums", "200: Poll", "200: LoadControl",
                            "200: QueryChecksums", "200: Poll", "200:"})),
                 "4 5 6",
                 "p0 m3 p0 p0 p1 p2 p3 p1 p1",
                 "",
                 {7},
                 true});
    v.push_back({"StartNotAcknowledgedLeavesOnlyClose",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.unacknowledgedStarts = 1; },
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", kLoadOne}) + startAndAck + " | close:"),
                 "4 5 6 7 8 9",
                 kOneProgramProgress,
                 "bom",
                 {},
                 true});
    // The device is made busy to show that it is not even asked: the refusal comes before the
    // connection, so there is neither a warning nor a line.
    v.push_back({"UnknownProgramRefusedBeforeAnythingIsSent",
                 items({programItem(99)}),
                 [](DeviceFaults& f) { f.busy = true; },
                 {},
                 Operator::Start,
                 "open: | 200:",
                 "",
                 "p0",
                 "",
                 {9},
                 true});
    v.push_back({"TooLargeRefusedBeforeAnythingIsSent",
                 std::vector<ControlItem>(20, programItem(kSixtySteps)),
                 {},
                 {},
                 Operator::Start,
                 "open: | 200:",
                 "",
                 "p0",
                 "",
                 {8},
                 true});
    // Pauses and waits only: no index or therapy frames; the bar's maximum is the control frame.
    v.push_back({"PausesAndWaitsSkipEmptySections",
                 items({pauseItem(90), waitItem()}),
                 {},
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", "200: Poll LoadInfoHead",
                            "200: LoadControl", "200: QueryChecksums", "200: Poll"}) +
                      startAndAck),
                 "4 5 6 7 8",
                 "p0 m1 p0 p0 p1",
                 "bom up",
                 {},
                 false});
    // Item 4 lies one past the three programs of the library. Its load fills one frame per section
    // too, so the expectations are those of program 1.
    v.push_back({"SelfTestRunsTheSameSteps",
                 items({programItem(kSelfTestItem)}),
                 {},
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", kLoadOne}) + startAndAck),
                 "4 5 6 7 8",
                 kOneProgramProgress,
                 "bom up",
                 {},
                 false,
                 {1, 0, 0, 0},
                 {},
                 'X'});
    // Seven program items need two control frames; ten therapies two therapy frames.
    v.push_back(
        {"SeveralFramesPerSection",
         items({programItem(kThreeSteps), programItem(kThreeSteps), programItem(kThreeSteps),
                programItem(kThreeSteps), programItem(kThreeSteps), programItem(kThreeSteps),
                programItem(kSevenSteps)}),
         {},
         {},
         Operator::Start,
         keep(join({"open: Connect QueryBaseState", "200: Poll LoadInfoHead", "200: LoadControl",
                    "200: LoadControl", "200: LoadIndexs", "200: LoadTherapies",
                    "200: LoadTherapies", "200: QueryChecksums", "200: Poll"}) +
              startAndAck),
         "4 5 6 7 8",
         "p0 m5 p0 p0 p1 p2 p3 p4 p5",
         "bom up",
         {},
         false});
    // A comparison whose poll times out compares the previous report (the base state) like any
    // reply: everything differs and everything goes again.
    v.push_back({"TimedOutComparisonIsCompared",
                 items({programItem(kThreeSteps)}),
                 {},
                 {},
                 Operator::Start,
                 keep(join({"open: Connect QueryBaseState", kLoadOne, "200: LoadInfoHead",
                            "200: LoadControl", "200: LoadIndexs", "200: LoadTherapies",
                            "200: QueryChecksums", "200: Poll"}) +
                      startAndAck),
                 "4 5 6 7 8",
                 "p0 m3 p0 p0 p1 p2 p3 p0 p1 p2 p3",
                 "bom up",
                 {},
                 false,
                 {1, 0, 0, 0},
                 [](Harness& h, DownloadStep s) {
                   // Only the first comparison is hit: the retry count is 0 just before it, and
                   // without this check the later Poll would time out as well.
                   if (s == DownloadStep::CheckResult && h.conversation->retryCount() == 0) {
                     h.device->faults().silentPolls = 1;
                   }
                 }});
    // failDownload closes at the interval the timer has: here the abort's 800 ms.
    v.push_back({"FailureDuringTheAbortWaitClosesAt800",
                 items({programItem(kThreeSteps)}),
                 [](DeviceFaults& f) { f.busy = true; },
                 {test::WarningAnswer::Abort},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll AbortProcess | 800: | 800:",
                 "4 5",
                 "p0",
                 "bom down",
                 {4},
                 true,
                 {1, 0, 0, 0},
                 [](Harness& h, DownloadStep s) {
                   // At this step the 800 ms wait is over and the base state is about to be
                   // queried. With the link closed and the device gone the query cannot be sent,
                   // so the entry stays empty and message 4 follows.
                   if (s == DownloadStep::ReStart) {
                     h.link->close();
                     h.device->faults().noDevice = true;
                   }
                 }});
    // The close box in the middle of the transfer: nothing more is sent.
    v.push_back({"CloseBoxDuringTransfer",
                 items({programItem(kThreeSteps)}),
                 {},
                 {},
                 Operator::Start,
                 "open: Connect QueryBaseState | 200: Poll LoadInfoHead | "
                 "200: LoadControl",
                 "4 5 6",
                 "p0 m3 p0 p0 p1",
                 "",
                 {},
                 true,
                 {1, 0, 0, 0},
                 [](Harness& h, DownloadStep s) {
                   // Runs before the tick that would send the index frame. The harness sees the
                   // closed conversation and stops, so the trace ends with LoadControl.
                   if (s == DownloadStep::Indexs) h.conversation->FormClose();
                 }});
    return v;
  }();
  return all;
}

const Case& caseAt(size_t i) {
  return cases()[i];
}

INSTANTIATE_TEST_SUITE_P(Steps, DownloadConversationCases,
                         ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                           // Case names become part of the test names, so they have to be unique
                           // and consist of letters, digits and underscores only.
                           return std::string(cases()[p.param].name);
                         });

// The image reaches the device as built: counts and checksums agree, the mode is in the head,
// the program items carry what buildImage wrote, and StartRun carries startItem.
TEST(DownloadConversation, DeviceHoldsTheListAndStartsAtStartItem) {
  Case c{"", items({programItem(kThreeSteps), pauseItem(30), programItem(kSevenSteps)})};
  c.mode = 'X';
  Harness h(c);
  // Set after the conversation was built and still effective, since the start item is needed only
  // at the start click.
  h.values.startItem = 1;
  h.run(c);
  ASSERT_FALSE(h.values.startPending);
  EXPECT_EQ(h.device->downloadMode(), 'X');
  EXPECT_EQ(h.device->itemCount(), 3);
  EXPECT_EQ(h.device->currentItem(), 2);  // from 1: item 1 (the pause) runs
  // Building the image writes into the caller's list: the first program takes steps 0 to 2 and the
  // pause none, so the third item begins at 3 with seven steps.
  EXPECT_EQ(h.list.items[2].firstStep, 3);
  EXPECT_EQ(h.list.items[2].stepCount, 7);
  const ChecksumReply sums = h.device->checksums();
  EXPECT_EQ(sums.controlChecksum, h.conversation->image().controlChecksum());
  // One control and one index frame come first, so the first therapy frame is position 3; ten
  // therapies need two frames, which makes 1 + 1 + 2 = 4.
  EXPECT_EQ(h.conversation->progressStart(DownloadSection::Therapies), 3);
  EXPECT_EQ(h.conversation->progressMaximum(), 4);
}

// Clicks that can only be late ones change nothing; the opening sets startPending and clears
// the list, the bar and both buttons.
TEST(DownloadConversation, OpeningStateAndLateClicks) {
  Case c{"", items({programItem(kThreeSteps)})};
  Harness h(c);
  h.conversation->FormActivate();
  EXPECT_TRUE(h.values.startPending);
  EXPECT_EQ(h.view.clears, 1);
  EXPECT_EQ(h.view.buttons, "C0 S0");
  EXPECT_EQ(h.conversation->step(), DownloadStep::GetStartBase);
  EXPECT_EQ(h.conversation->timerIntervalMs(), 200);
  const int sent = h.device->requestCount();
  h.conversation->StartButtonClick();  // disabled
  h.conversation->CloseButtonClick();  // disabled
  EXPECT_EQ(h.device->requestCount(), sent);
  EXPECT_FALSE(h.conversation->closeRequested());
  // After the close a tick and a click are ignored as well, and closing itself sends no request.
  h.conversation->FormClose();
  h.conversation->tick();
  h.conversation->StartButtonClick();
  EXPECT_EQ(h.device->requestCount(), sent);
  EXPECT_FALSE(h.conversation->timerEnabled());
}

// A second click on Start before the acknowledgement has been fetched sends nothing: the
// device would refuse a second start and the dialog would report a running device as not
// started.
TEST(DownloadConversation, StartIsPressedOnce) {
  Case c{"", items({programItem(kThreeSteps)})};
  Harness h(c);
  h.conversation->FormActivate();
  // Ticks directly and not through call, so the load stays out of the trace, which then begins
  // with the start click. The bound of 20 leaves room above the six ticks the load takes.
  for (int i = 0; i < 20 && !h.conversation->startEnabled(); ++i) h.conversation->tick();
  ASSERT_TRUE(h.conversation->startEnabled());
  h.call("start", [&] { h.conversation->StartButtonClick(); });
  h.call("again", [&] { h.conversation->StartButtonClick(); });
  EXPECT_FALSE(h.conversation->startEnabled());
  h.call("200", [&] { h.conversation->tick(); });
  EXPECT_EQ(h.requests, "start: StartRun | again: | 200: Poll");
  EXPECT_FALSE(h.values.startPending);
  EXPECT_EQ(h.sound.played, "bom up");
}

}  // namespace
}  // namespace vamo
