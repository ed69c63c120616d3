#pragma once
// Where every control of the main window stands for a given outer window size: the designed
// positions at the minimum size, the size rules of resizing and the anchors for the rest.
#include <optional>
#include <string_view>
#include <vector>

#include "format/settings.h"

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
// Also lowered to the screen's available area, though never below the minimum: a window larger
// than any screen can't be drawn.
OuterSize fitOuterSize(OuterSize size, OuterSize available);

struct ClientSize {
  int width = 0;
  int height = 0;
  bool operator==(const ClientSize&) const = default;
};

// What the outer size exceeds the client area by.
struct FrameSize {
  int width = kDesignedFrameWidth;
  int height = kDesignedFrameHeight;
  bool operator==(const FrameSize&) const = default;
};

// One frame measure for the size read, the minimum and the size written: the window's real
// frame once it has one, the designed frame while it has none at all (not yet shown, or a
// platform that draws none). So a size read and written again unchanged comes back the same.
class WindowFrame {
 public:
  FrameSize frame() const { return frame_; }
  ClientSize clientFor(OuterSize outer) const;
  OuterSize outerOf(ClientSize client) const;
  ClientSize minimumClient() const { return clientFor({kMinWindowWidth, kMinWindowHeight}); }
  // The frame measured on the window now (outer minus client; nothing or less where there is
  // none). When that changes the measure, the client size that keeps the outer size the window
  // had under the old one; nullopt when the measure stays.
  std::optional<ClientSize> measured(FrameSize measure, ClientSize client);

 private:
  FrameSize frame_;
};

// Every control, parents before their children. The outer size is taken as it is (clamp first);
// the frame is the difference between outer and client size.
std::vector<ControlRect> mainLayout(OuterSize outer, int frameWidth = kDesignedFrameWidth,
                                    int frameHeight = kDesignedFrameHeight);
// The control's rectangle in a layout; an empty one for an unknown name.
Rect rectOf(const std::vector<ControlRect>& layout, std::string_view name);

// The pages of ProgPC stand in its frame above the tabs at the bottom.
Rect pageRect(int pageControlWidth, int pageControlHeight);

}  // namespace vamo
