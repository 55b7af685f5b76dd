#include "view/KeyPoint.h"

#include <vector>

#include "view/BandWalk.h"
#include "view/ChartGeometry.h"

namespace view {
namespace {

// One column of bands as drawn: where it starts, its bands, and which of them holds the
// point's y (-1: none).
struct Column {
  int left;
  int depth;
  std::vector<Band> bands;
  int index;
};

Column LayOut(const DirEnt& folder, int left, int top, int height, int depth, int y) {
  Column column{left, depth, {}, -1};
  BandWalk walk(folder, top, height);
  while (const auto band = walk.Next()) {
    if (band->top <= y && y < band->top + band->height)
      column.index = static_cast<int>(column.bands.size());
    column.bands.push_back(*band);
  }
  return column;
}

// The folder the band opens as a column of its own, as the drawing opens it; null for none.
const DirEnt* Opened(const Column& column, const Band& band) {
  if (column.depth <= 0 || !(band.share > kLabelMin)) return nullptr;
  return AsFolder(band.entry);
}

// The columns from the first one to the one holding (x, y); empty when the point is on no
// drawn column's band path.
std::vector<Column> ColumnsTo(const DirEnt& current, int width, int height, int x, int y) {
  std::vector<Column> path{LayOut(current, kUpBarWidth, 0, height, kChartDepth, y)};
  while (x >= path.back().left + width) {
    const Column& last = path.back();
    if (last.index < 0) return {};
    const Band& band = last.bands[last.index];
    const DirEnt* sub = Opened(last, band);
    if (sub == nullptr) return {};
    path.push_back(LayOut(*sub, last.left + width, band.top, band.height, last.depth - 1, y));
  }
  return path;
}

// The middle of a band; in the fourth column, of which only a strip shows, the strip's last
// pixel column.
ChartPoint Middle(int left, int width, const Band& band, int areaWidth) {
  const int x = left + width / 2;
  return {x < areaWidth ? x : areaWidth - 1, band.top + band.height / 2};
}

}  // namespace

std::optional<ChartPoint> MoveKeyPoint(const DirEnt* current, int areaWidth, int areaHeight,
                                       std::optional<ChartPoint> from, platform::TArrowKey key) {
  if (current == nullptr) return std::nullopt;
  const int w = ColumnWidth(areaWidth);
  const ChartPoint upBar{kUpBarWidth / 2, areaHeight / 2};
  const Column first = LayOut(*current, kUpBarWidth, 0, areaHeight, kChartDepth, -1);
  const auto start = [&]() -> ChartPoint {
    return first.bands.empty() || w <= 0 ? upBar
                                         : Middle(kUpBarWidth, w, first.bands.front(), areaWidth);
  };
  if (!from) return start();
  if (from->x < kUpBarWidth) return key == platform::akRight ? start() : upBar;
  std::vector<Column> path =
      w > 0 ? ColumnsTo(*current, w, areaHeight, from->x, from->y) : std::vector<Column>{};
  if (path.empty() || path.back().index < 0) return start();
  const Column& column = path.back();
  const Band& band = column.bands[column.index];
  switch (key) {
    case platform::akDown:
      if (column.index + 1 < static_cast<int>(column.bands.size()))
        return Middle(column.left, w, column.bands[column.index + 1], areaWidth);
      break;
    case platform::akUp:
      if (column.index > 0)
        return Middle(column.left, w, column.bands[column.index - 1], areaWidth);
      break;
    case platform::akLeft:
      if (path.size() == 1) return upBar;
      return Middle(path[path.size() - 2].left, w,
                    path[path.size() - 2].bands[path[path.size() - 2].index], areaWidth);
    case platform::akRight:
      if (const DirEnt* sub = Opened(column, band)) {
        const Column next =
            LayOut(*sub, column.left + w, band.top, band.height, column.depth - 1, -1);
        if (!next.bands.empty()) return Middle(next.left, w, next.bands.front(), areaWidth);
      }
      break;
  }
  return Middle(column.left, w, band, areaWidth);
}

}  // namespace view
