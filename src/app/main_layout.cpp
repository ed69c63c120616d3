/*
 * Computes the place of each main window control for a given outer size, and converts between
 * outer and client sizes. mainLayout walks a table of designed rectangles, each relative to its
 * parent, moves or stretches them by their anchors as far as the parent has grown, and then
 * replaces some sizes by direct formulas. WindowFrame keeps the frame's measure, on which both of
 * its conversions depend, so a new measure has to go through measured() before they reflect it.
 */
#include "app/main_layout.h"

#include <algorithm>

#include "format/settings.h"

namespace vamo {

namespace {

enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

// An empty parent means the window itself. The anchors are Anchor bits joined by "or", which
// follow() tests one by one.
struct Designed {
  std::string_view name;
  std::string_view parent;
  Rect rect;
  unsigned anchors;
};

// The designed window; pages of ProgPC are named as the parents of their group boxes.
constexpr Designed kDesigned[] = {
    {"ProgPC", "", {8, 8, 505, 537}, kLeft | kTop},
    {"ProtocolGB", "ProtocolTS", {0, 0, 289, 321}, kLeft | kTop},
    {"ProtocolTW", "ProtocolGB", {8, 16, 273, 297}, kLeft | kTop},
    {"ProtocolProgGB", "ProtocolTS", {0, 320, 497, 185}, kLeft | kBottom},
    {"ProtocolProgLB", "ProtocolProgGB", {8, 16, 481, 163}, kLeft | kTop},
    {"ElectrodeGB", "ProtocolTS", {288, 0, 209, 321}, kTop | kRight},
    {"LabelA", "ElectrodeGB", {8, 24, 120, 16}, kLeft | kTop},
    {"LabelB", "ElectrodeGB", {8, 88, 120, 16}, kLeft | kTop},
    {"LabelC", "ElectrodeGB", {8, 152, 120, 16}, kLeft | kTop},
    {"ElectrodeALB", "ElectrodeGB", {7, 46, 185, 33}, kLeft | kTop},
    {"ElectrodeBLB", "ElectrodeGB", {7, 110, 185, 33}, kLeft | kTop},
    {"ElectrodeCLB", "ElectrodeGB", {8, 174, 185, 33}, kLeft | kTop},
    {"ListGB", "ProgTS", {0, 0, 497, 505}, kLeft | kTop},
    {"ProgLB", "ListGB", {8, 16, 481, 481}, kLeft | kTop},
    {"ControlGB", "", {520, 8, 264, 233}, kTop | kRight},
    {"ControlLB", "ControlGB", {8, 16, 247, 185}, kLeft | kTop},
    {"TimeLabel", "ControlGB", {16, 209, 186, 16}, kRight | kBottom},
    {"TimeLB", "ControlGB", {208, 207, 47, 20}, kRight | kBottom},
    {"ACButton", "", {519, 256, 121, 33}, kRight | kBottom},
    {"DelButton", "", {662, 256, 121, 33}, kRight | kBottom},
    {"MinLabel", "", {662, 294, 60, 16}, kRight | kBottom},
    {"MinEdit", "", {662, 312, 57, 21}, kRight | kBottom},
    {"SecLabel", "", {728, 294, 56, 16}, kRight | kBottom},
    {"SecEdit", "", {728, 312, 57, 21}, kRight | kBottom},
    {"APButton", "", {520, 304, 121, 33}, kRight | kBottom},
    {"AWButton", "", {520, 348, 121, 33}, kRight | kBottom},
    {"NewButton", "", {662, 348, 121, 33}, kRight | kBottom},
    {"TestButton", "", {520, 410, 75, 25}, kRight | kBottom},
    {"FlagImage", "", {603, 412, 38, 25}, kRight | kBottom},
    {"DlButton", "", {662, 410, 121, 33}, kRight | kBottom},
    {"OrderRG", "", {520, 443, 122, 81}, kRight | kBottom},
    {"OrderRGItem0", "OrderRG", {10, 22, 106, 22}, kLeft | kTop},
    {"OrderRGItem1", "OrderRG", {10, 50, 106, 22}, kLeft | kTop},
    {"StatButton", "", {662, 450, 121, 33}, kRight | kBottom},
    {"ExitButton", "", {662, 491, 121, 33}, kRight | kBottom},
};

// How far a parent has grown beyond its designed size; negative when it is smaller.
struct Delta {
  int width = 0;
  int height = 0;
};

// A control keeps its distance to each edge it is anchored to; anchored to both, it stretches.
Rect follow(Rect r, unsigned anchors, Delta d) {
  // With the client area 100 wider, ACButton, anchored right but not left, moves from x 519 to 619
  // and keeps its width of 121. Left and top alone change nothing.
  if (anchors & kRight) {
    if (anchors & kLeft) {
      r.width += d.width;
    } else {
      r.x += d.width;
    }
  }
  if (anchors & kBottom) {
    if (anchors & kTop) {
      r.height += d.height;
    } else {
      r.y += d.height;
    }
  }
  return r;
}

}  // namespace

OuterSize clampOuterSize(OuterSize size) {
  return {std::max(size.width, kMinWindowWidth), std::max(size.height, kMinWindowHeight)};
}

OuterSize fitOuterSize(OuterSize size, OuterSize available) {
  // The minimum is applied last and so wins: where less room is available than the minimum, the
  // result is larger than that room.
  return clampOuterSize(
      {std::min(size.width, available.width), std::min(size.height, available.height)});
}

ClientSize WindowFrame::clientFor(OuterSize outer) const {
  return {outer.width - frame_.width, outer.height - frame_.height};
}

OuterSize WindowFrame::outerOf(ClientSize client) const {
  return {client.width + frame_.width, client.height + frame_.height};
}

std::optional<ClientSize> WindowFrame::measured(FrameSize measure, ClientSize client) {
  // One positive side is enough for a measure to be taken as it is.
  if (measure.width <= 0 && measure.height <= 0) {
    measure = FrameSize{};
  }
  if (measure == frame_) {
    return std::nullopt;
  }
  // Must be worked out before frame_ changes, because the outer size is what stays. If the frame
  // goes from 0 by 0 to 16 by 39 around a client area of 800 by 600, the new client area is 784 by
  // 561.
  const OuterSize outer = outerOf(client);
  frame_ = measure;
  return clientFor(outer);
}

Rect pageRect(int pageControlWidth, int pageControlHeight) {
  // Leaves 4 at the left, top and right and 28 at the bottom. The designed 505 by 537 gives 497 by
  // 505, the size of ListGB, which fills its page.
  return {4, 4, pageControlWidth - 8, pageControlHeight - 32};
}

std::vector<ControlRect> mainLayout(OuterSize outer, int frameWidth, int frameHeight) {
  // Taken from the outer size, so the frame plays no part: 807 by 590 gives 537 here and 505 for
  // w, the designed size of ProgPC.
  const int h = outer.height - 53;
  const int w = outer.width - 302;
  // Of the three growths only this one subtracts the frame, so controls placed directly in the
  // window follow its real client area.
  const Delta client{outer.width - frameWidth - kDesignedClientWidth,
                     outer.height - frameHeight - kDesignedClientHeight};
  const Delta page{w - 505, h - 537};
  const int controlHeight = outer.height - 357;
  const Delta controlGroup{0, controlHeight - 233};

  std::vector<ControlRect> layout;
  layout.reserve(std::size(kDesigned));
  for (const Designed& d : kDesigned) {
    // Stays zero for a parent not named below, so the labels in ElectrodeGB keep their places, and
    // ProtocolTW grows only through its formula further down.
    Delta parent;
    if (d.parent.empty()) {
      parent = client;
    } else if (d.parent == "ProtocolTS" || d.parent == "ProgTS") {
      parent = page;
    } else if (d.parent == "ControlGB") {
      parent = controlGroup;
    }
    Rect r = follow(d.rect, d.anchors, parent);
    // The sizes that resizing sets outright.
    const std::string_view n = d.name;
    if (n == "ProgPC") {
      r = {r.x, r.y, w, h};
    }
    if (n == "ProtocolGB") {
      // Gives 321 at the designed h of 537. At 637 it gives 421, while ProtocolProgGB, anchored to
      // the bottom, moves from y 320 to 420, so the two groups stay joined.
      r.height = h - 216;
      r.width = w - 216;
    }
    if (n == "ElectrodeGB") {
      r.height = h - 216;
    }
    if (n == "ProtocolTW") {
      r.height = h - 240;
      r.width = w - 232;
    }
    if (n == "ProtocolProgGB") {
      r.width = w - 8;
    }
    if (n == "ProtocolProgLB") {
      r.width = w - 24;
    }
    if (n == "ListGB") {
      r.height = h - 32;
      r.width = w - 8;
    }
    if (n == "ProgLB") {
      r.height = h - 56;
      r.width = w - 24;
    }
    if (n == "ControlGB") {
      r.height = controlHeight;
    }
    if (n == "ControlLB") {
      // Always 48 less than the group's own height: 185 against 233 at an outer height of 590.
      r.height = outer.height - 405;
    }
    layout.push_back({d.name, d.parent, r});
  }
  return layout;
}

Rect rectOf(const std::vector<ControlRect>& layout, std::string_view name) {
  for (const ControlRect& c : layout) {
    if (c.name == name) {
      return c.rect;
    }
  }
  // An unknown name gives a default Rect and no error, so a misspelt name goes unnoticed here.
  return {};
}

}  // namespace vamo
