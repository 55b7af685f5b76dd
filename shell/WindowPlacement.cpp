// The usable-placement rules of WindowPlacement.h, over plain rectangles.
#include "shell/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

// A size passes only when it is positive, at least `minimum` and no larger than the widest (or
// tallest) work area. For example, with work areas 1920 and 1280 wide, a Width of 1900 passes even
// on the narrower monitor, and 2000 fails.
bool UsableWindowSize(int size, int minimum, bool width,
                      const std::vector<platform::TRect>& workAreas) {
  // Zero and negative sizes fail whatever `minimum` is, so a minimum of 0 still asks for at least
  // 1.
  if (size <= 0 || size < minimum) return false;
  // With no work area known, nothing bounds the size from above.
  if (workAreas.empty()) return true;
  int largest = 0;
  for (const platform::TRect& a : workAreas)
    largest = std::max(largest, width ? a.Width() : a.Height());
  return size <= largest;
}

bool TitleBarOnAMonitor(int left, int top, int width,
                        const std::vector<platform::TRect>& monitors) {
  // With no monitor known, every position passes.
  if (monitors.empty()) return true;
  // 64-bit, so that values near the ends of the 32-bit range cannot overflow.
  const std::int64_t right = static_cast<std::int64_t>(left) + std::max(width, 1);
  const std::int64_t bottom = static_cast<std::int64_t>(top) + kTitleBarHeight;
  return std::any_of(monitors.begin(), monitors.end(), [&](const platform::TRect& m) {
    // Strict comparisons: a strip that only touches a monitor's edge, such as left == m.Right,
    // does not count as on it.
    return left < m.Right && right > m.Left && top < m.Bottom && bottom > m.Top;
  });
}

platform::TRect FitIntoWorkArea(const platform::TRect& frame,
                                const std::vector<platform::TRect>& workAreas) {
  if (workAreas.empty()) return frame;
  // The overlap's area in pixels, computed in 64 bits so that wide frames cannot overflow; 0 when
  // the two rectangles do not intersect.
  auto overlap = [&frame](const platform::TRect& a) {
    const std::int64_t w =
        std::min<std::int64_t>(frame.Right, a.Right) - std::max<std::int64_t>(frame.Left, a.Left);
    const std::int64_t h =
        std::min<std::int64_t>(frame.Bottom, a.Bottom) - std::max<std::int64_t>(frame.Top, a.Top);
    return w > 0 && h > 0 ? w * h : 0;
  };
  const platform::TRect* area = &workAreas.front();
  // The strict > keeps the earlier area on a tie, so a frame that covers no area is fitted into
  // the first one.
  for (const platform::TRect& a : workAreas)
    if (overlap(a) > overlap(*area)) area = &a;
  platform::TRect fitted = frame;
  // Each side is handled on its own. For example, a 2000×900 frame on a 0..1920 × 0..1040 area
  // becomes 0..1920 wide and keeps its top and height. A frame that fits is not moved, even when
  // part of it lies outside the area.
  if (frame.Width() > area->Width()) {
    fitted.Left = area->Left;
    fitted.Right = area->Right;
  }
  if (frame.Height() > area->Height()) {
    fitted.Top = area->Top;
    fitted.Bottom = area->Bottom;
  }
  return fitted;
}
