// A place on the chart chosen with the arrow keys, so that a user without a mouse reaches
// every band's tooltip: the point always rests on the middle of a drawn band, or of the up
// bar. Down and Up step through the bands of one column, Right goes into the column a
// folder's band opens (as drawn), Left back to the band it came from and, from the first
// column, onto the up bar. The columns are laid out as the drawing lays them (ChartTip.h).
#pragma once

#include <optional>

#include "tree/SizeTree.h"
#include "ui/UiTypes.h"

namespace view {

struct ChartPoint {
  int x;
  int y;
  bool operator==(const ChartPoint&) const = default;
};

// The point after `key`, starting from `from` (none yet, or a point that no longer lies on a
// band: the first band of the first column). Nullopt when no folder is shown.
std::optional<ChartPoint> MoveKeyPoint(const DirEnt* current, int areaWidth, int areaHeight,
                                       std::optional<ChartPoint> from, platform::TArrowKey key);

}  // namespace view
