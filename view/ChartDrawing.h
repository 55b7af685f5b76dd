// Draws the column chart on the chart area: a black background, the up bar with its mark,
// and the shown folder's entries as nested columns of bands, in two passes (boxes and
// labels, then the labels again on top). Nothing is kept between paints. The main window's
// paint handler calls PaintChart whenever the idle prompt does not own the chart area; while a
// scan runs `current` is null and only the background and the up bar are drawn.
#pragma once

#include <string>

#include "tree/SizeTree.h"
#include "ui/Graphics.h"
#include "view/ChartGeometry.h"

namespace view {

void PaintChart(PaintArea chart, const DirEnt* root, const DirEnt* current,
                const std::string& upMark);

// Draws the entries of `folder` as the column at `left`, `width` wide, over the span from
// `top` to `top + height`, and recurses into the folders of bands taller than 12 px while
// `depth` is 0 or more. `drawBoxes` false draws the labels only. Draws nothing while `root`
// or `current` is null.
void DrawColumn(platform::TCanvas& canvas, const DirEnt* root, const DirEnt* current, int left,
                int top, int width, int height, const DirEnt* folder, int depth, bool drawBoxes);

}  // namespace view
