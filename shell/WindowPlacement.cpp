// The usable-placement rules of WindowPlacement.h, over plain rectangles.
#include "shell/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

bool UsableWindowSize(int size, bool width, const std::vector<platform::TRect>& monitors) {
  if (size <= 0) return false;
  if (monitors.empty()) return true;
  int low = width ? monitors[0].Left : monitors[0].Top;
  int high = width ? monitors[0].Right : monitors[0].Bottom;
  for (const platform::TRect& m : monitors) {
    low = std::min(low, width ? m.Left : m.Top);
    high = std::max(high, width ? m.Right : m.Bottom);
  }
  return static_cast<std::int64_t>(size) <= 2 * (static_cast<std::int64_t>(high) - low);
}

bool TitleBarOnAMonitor(int left, int top, int width,
                        const std::vector<platform::TRect>& monitors) {
  if (monitors.empty()) return true;
  // 64-bit, so that values near the ends of the 32-bit range cannot overflow.
  const std::int64_t right = static_cast<std::int64_t>(left) + std::max(width, 1);
  const std::int64_t bottom = static_cast<std::int64_t>(top) + kTitleBarHeight;
  return std::any_of(monitors.begin(), monitors.end(), [&](const platform::TRect& m) {
    return left < m.Right && right > m.Left && top < m.Bottom && bottom > m.Top;
  });
}
