/*
 * Checks the main window's geometry as plain numbers, without a window. An outer size is first
 * brought within its limits by clampOuterSize or fitOuterSize; mainLayout then turns it into named
 * rectangles, which rectOf looks up. WindowFrame converts between outer and client size, starting
 * from the designed frame until the real one has been measured.
 */
#include "app/main_layout.h"

#include <gtest/gtest.h>

namespace vamo {
namespace {

struct Expected {
  const char* name;
  Rect rect;
};

// The designed window (client area 791 x 552).
const Expected kDesignedRects[] = {
    {"ProgPC", {8, 8, 505, 537}},          {"ProtocolGB", {0, 0, 289, 321}},
    {"ProtocolTW", {8, 16, 273, 297}},     {"ProtocolProgGB", {0, 320, 497, 185}},
    {"ProtocolProgLB", {8, 16, 481, 163}}, {"ElectrodeGB", {288, 0, 209, 321}},
    {"ElectrodeALB", {7, 46, 185, 33}},    {"ElectrodeBLB", {7, 110, 185, 33}},
    {"ElectrodeCLB", {8, 174, 185, 33}},   {"ListGB", {0, 0, 497, 505}},
    {"ProgLB", {8, 16, 481, 481}},         {"ControlGB", {520, 8, 264, 233}},
    {"ControlLB", {8, 16, 247, 185}},      {"TimeLabel", {16, 209, 186, 16}},
    {"TimeLB", {208, 207, 47, 20}},        {"ACButton", {519, 256, 121, 33}},
    {"DelButton", {662, 256, 121, 33}},    {"APButton", {520, 304, 121, 33}},
    {"AWButton", {520, 348, 121, 33}},     {"NewButton", {662, 348, 121, 33}},
    {"TestButton", {520, 410, 75, 25}},    {"FlagImage", {603, 412, 38, 25}},
    {"DlButton", {662, 410, 121, 33}},     {"OrderRG", {520, 443, 122, 81}},
    {"StatButton", {662, 450, 121, 33}},   {"ExitButton", {662, 491, 121, 33}},
};

TEST(MainLayout, EveryControlHasItsDesignedRectAtTheMinimumSize) {
  // The outer size 807 x 590 less the designed frame of 16 x 38 is the client area 791 x 552 the
  // table was made for.
  const auto layout = mainLayout({807, 590});
  for (const Expected& e : kDesignedRects) EXPECT_EQ(rectOf(layout, e.name), e.rect) << e.name;
  EXPECT_EQ(rectOf(layout, "LabelB").x, 8);
  EXPECT_EQ(rectOf(layout, "LabelB").y, 88);
  EXPECT_EQ(rectOf(layout, "MinEdit").x, 662);
  EXPECT_EQ(rectOf(layout, "SecLabel").y, 294);
  EXPECT_EQ(pageRect(505, 537), (Rect{4, 4, 497, 505}));
}

// Three behaviours show in the numbers. ProgPC takes up both changes (505 + 200, 537 + 100),
// ElectrodeGB moves right by 200 and grows only in height, and ExitButton keeps its size and moves
// by both (662 + 200, 491 + 100).
TEST(MainLayout, SizeRulesAndAnchorsAfterAResize) {
  const auto layout = mainLayout({1007, 690});  // 200 wider, 100 higher
  const Expected expected[] = {
      {"ProgPC", {8, 8, 705, 637}},           {"ProtocolGB", {0, 0, 489, 421}},
      {"ElectrodeGB", {488, 0, 209, 421}},    {"ProtocolTW", {8, 16, 473, 397}},
      {"ProtocolProgGB", {0, 420, 697, 185}}, {"ProtocolProgLB", {8, 16, 681, 163}},
      {"ListGB", {0, 0, 697, 605}},           {"ProgLB", {8, 16, 681, 581}},
      {"ControlGB", {720, 8, 264, 333}},      {"ControlLB", {8, 16, 247, 285}},
      {"TimeLabel", {16, 309, 186, 16}},      {"TimeLB", {208, 307, 47, 20}},
      {"ElectrodeALB", {7, 46, 185, 33}},     {"ACButton", {719, 356, 121, 33}},
      {"FlagImage", {803, 512, 38, 25}},      {"OrderRG", {720, 543, 122, 81}},
      {"ExitButton", {862, 591, 121, 33}},
  };
  for (const Expected& e : expected) EXPECT_EQ(rectOf(layout, e.name), e.rect) << e.name;
  // The pages end where the group boxes anchored to their bottom end.
  const Rect page = pageRect(705, 637);
  // 420 + 185 = 605 and 488 + 209 = 697 must equal the page's size, or a gap or a cut edge would
  // show.
  EXPECT_EQ(rectOf(layout, "ProtocolProgGB").y + 185, page.height);
  EXPECT_EQ(rectOf(layout, "ElectrodeGB").x + 209, page.width);
}

// Positions and sizes follow different measures: ExitButton moves with the client area (662 + 8,
// 491 + 8), while ProgPC keeps the size that goes with the outer 807 x 590.
TEST(MainLayout, AnchorsFollowTheClientAreaOfTheFrameInUse) {
  // A frame of 8 x 30 leaves a client area 8 wider and 8 higher than the designed one.
  const auto layout = mainLayout({807, 590}, 8, 30);
  EXPECT_EQ(rectOf(layout, "ExitButton"), (Rect{670, 499, 121, 33}));
  EXPECT_EQ(rectOf(layout, "ProgPC"), (Rect{8, 8, 505, 537}));
}

TEST(ClampOuterSize, MinimumButNoMaximum) {
  struct Case {
    OuterSize in, out;
  };
  // Width and height are raised separately, so 5000 x 300 keeps its width and only the height
  // becomes 590.
  const Case cases[] = {{{100, 100}, {807, 590}},
                        {{806, 589}, {807, 590}},
                        {{807, 590}, {807, 590}},
                        {{5000, 300}, {5000, 590}}};
  for (const Case& c : cases)
    EXPECT_EQ(clampOuterSize(c.in), c.out) << c.in.width << "x" << c.in.height;
}

TEST(FitOuterSize, ScreenSizedAtMostButNeverBelowTheMinimum) {
  struct Case {
    OuterSize in, area, out;
  };
  // The minimum wins over the screen: on 800 x 600 a width of 1000 is first cut to 800 and then
  // raised to 807, while the height is cut to 600, which is above the minimum and stays.
  const Case cases[] = {{{99999, 99999}, {1920, 1040}, {1920, 1040}},
                        {{1000, 700}, {1920, 1040}, {1000, 700}},
                        {{1000, 99999}, {800, 600}, {807, 600}},
                        {{100, 100}, {1920, 1040}, {807, 590}}};
  for (const Case& c : cases)
    EXPECT_EQ(fitOuterSize(c.in, c.area), c.out) << c.in.width << "x" << c.in.height;
}

// The size is read before the window has a frame and written once it has one: whatever frame
// it gets, a size read and written unchanged comes back the same, and the minimum is 807 x 590.
TEST(WindowFrame, ReadAndWrittenWithOneMeasure) {
  // One frame equal to the designed one, one smaller, and one of zero size, which stands for a
  // window without a known frame and must not replace the designed one.
  const FrameSize frames[] = {{16, 38}, {2, 25}, {0, 0}};
  for (const FrameSize& real : frames) {
    for (const OuterSize stored : {OuterSize{1000, 750}, OuterSize{807, 590}}) {
      WindowFrame w;
      ClientSize client = w.clientFor(stored);  // applied before the window is shown
      EXPECT_EQ(client, (ClientSize{stored.width - 16, stored.height - 38}));
      // measured returns a client size only when it has to change. For 1000 x 750 and a frame of 2
      // x 25, the client first set to 984 x 712 becomes 998 x 725, and the outer size is 1000 x
      // 750 again.
      if (auto kept = w.measured(real, client)) client = *kept;  // shown: the frame is known
      EXPECT_EQ(w.measured(real, client), std::nullopt);         // measured again: no change
      EXPECT_EQ(w.outerOf(client), stored) << real.width << "x" << real.height;
      EXPECT_EQ(w.outerOf(w.minimumClient()), (OuterSize{807, 590}));
      if (real.width > 0) {
        EXPECT_EQ(w.frame(), real);
        EXPECT_EQ(client, (ClientSize{stored.width - real.width, stored.height - real.height}));
      } else {
        EXPECT_EQ(w.frame(), FrameSize{});  // no frame at all: the designed one
      }
    }
  }
}

// A misspelt name gives an empty rectangle, not an error, so a typing mistake shows only as a
// control without size.
TEST(MainLayout, UnknownNamesHaveNoRect) {
  EXPECT_EQ(rectOf(mainLayout({807, 590}), "Nope"), Rect{});
}

}  // namespace
}  // namespace vamo
