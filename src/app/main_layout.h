#pragma once
// Where every control of the main window stands for a given outer window size: the designed
// positions at the minimum size, the size rules of resizing and the anchors for the rest.
#include <string_view>
#include <vector>

namespace vamo {

// The designed outer size exceeds the client area by the window frame.
inline constexpr int kDesignedFrameWidth = 16;
inline constexpr int kDesignedFrameHeight = 38;
inline constexpr int kDesignedClientWidth = 791;
inline constexpr int kDesignedClientHeight = 552;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// A control by its object name; x and y are within its parent.
struct ControlRect {
  std::string_view name;
  std::string_view parent;  // "" for the client area of the window
  Rect rect;
};

struct OuterSize {
  int width = 0;
  int height = 0;
  bool operator==(const OuterSize&) const = default;
};

// Raised to the minimum outer size 807 x 590; no upper limit.
OuterSize clampOuterSize(OuterSize size);

// Every control, parents before their children. The outer size is taken as it is (clamp first);
// the frame is the difference between outer and client size.
std::vector<ControlRect> mainLayout(OuterSize outer, int frameWidth = kDesignedFrameWidth,
                                    int frameHeight = kDesignedFrameHeight);
// The control's rectangle in a layout; an empty one for an unknown name.
Rect rectOf(const std::vector<ControlRect>& layout, std::string_view name);

// The pages of ProgPC stand in its frame above the tabs at the bottom.
Rect pageRect(int pageControlWidth, int pageControlHeight);

}  // namespace vamo
