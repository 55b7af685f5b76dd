// The tooltip of the chart: what lies under a point of the chart area, told exactly. On a
// band: the entry's full path, its size in bytes with thousands separators, and its share of
// the folder it lies in; on the up bar: the folder on show and its total. The band is found
// with the drawing's own layout and limits (four columns, bands taller than 12 px opening
// their folder's column), so the tip names what the user sees under the pointer, files
// included. The backends only show the text (TPaintBox::OnTipText).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tree/SizeTree.h"

namespace view {

struct BandHit {
  const ObjEnt* entry;   // the band's entry
  const DirEnt* folder;  // the folder whose column holds the band
};

// The drawn band whose rectangle (x from left to left + width - 1, y from its top to top +
// height - 1) holds the point, searching `folder`'s column and the columns drawn right of it.
std::optional<BandHit> BandUnder(int left, int top, int width, int height, const DirEnt& folder,
                                 int depth, int x, int y);

// "1,234,567": a byte count with a comma between groups of three digits, whatever the locale.
std::string GroupedDigits(std::uint64_t value);

// One drawn band for screen readers: "name, 1,234,567 bytes, 30.2% of folder" and its
// tooltip, with the band's rectangle.
struct ChartItem {
  std::string name;
  std::string tip;
  int left, top, width, height;
};

// Every band the chart draws, column by column as the drawing walks them (a band, then the
// column its folder opens), for a chart area `areaWidth` by `areaHeight` showing `current`.
std::vector<ChartItem> ChartItems(const DirEnt* current, int areaWidth, int areaHeight);

// The tooltip at (x, y) of a chart area `areaWidth` by `areaHeight` pixels showing `current`;
// empty where there is nothing to tell (no folder shown, no band under the point).
std::string ChartTip(const DirEnt* current, int areaWidth, int areaHeight, int x, int y);

}  // namespace view
