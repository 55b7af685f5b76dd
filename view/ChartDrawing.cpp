/*
 * Paints the chart by walking its columns recursively. Each DrawColumn call lays out one folder
 * with BandWalk, and a folder band taller than kLabelMin opens the next column at left + width
 * over that band's own span. DrawLabel fits each label into its band's inner rectangle.
 */
#include "view/ChartDrawing.h"

#include "view/BandWalk.h"
#include "view/ChartLabel.h"
#include "view/LabelFit.h"

namespace view {

using platform::clAqua;
using platform::clBlack;
using platform::clRed;

namespace {

// The band's label at its designed place, shortened to fit its column with its size kept
// whole, and clipped to the inside of the band's rectangle so that no label covers another
// column or a band's outline.
void DrawLabel(platform::TCanvas& canvas, int left, int width, const Band& band) {
  // Text starts 3 px into the column, and with the 1 px inset the label gets width - 4 px: a 100
  // px column at left 20 puts x at 23 and the right edge at 119, leaving 96 px.
  const int x = left + 3;
  const platform::TRect inside{left + 1, band.top + 1, left + width - 1,
                               band.top + band.height - 1};
  const std::string label =
      FitLabel(LabelName(*band.entry), SizeText(band.entry->GetSize()), inside.Right - x,
               [&canvas](const std::string& text) { return canvas.TextWidth(text); });
  // The text sits 5 px above the band's middle, as the up mark does: a band from y 40 that is 30
  // high puts the text at 50.
  canvas.TextRect(inside, x, band.top + band.height / 2 - 5, label);
}

}  // namespace

void PaintChart(PaintArea chart, const DirEnt* root, const DirEnt* current,
                const std::string& upMark) {
  platform::TCanvas& canvas = chart.canvas;
  const int h = chart.height;
  canvas.Brush.Color = clBlack;
  canvas.FillRect({0, 0, chart.width, h});
  canvas.Pen.Color = clAqua;
  canvas.Font.Color = clRed;
  canvas.Rectangle(0, 0, kUpBarWidth, h);
  canvas.TextOut(5, h / 2 - 5, upMark);
  const int w = ColumnWidth(chart.width);
  DrawColumn(canvas, root, current, kUpBarWidth, 0, w, h, current, kChartDepth, true);
  // The labels pass runs after every box of every column is drawn, so no box from the first pass
  // lies over a label.
  DrawColumn(canvas, root, current, kUpBarWidth, 0, w, h, current, kChartDepth, false);
}

void DrawColumn(platform::TCanvas& canvas, const DirEnt* root, const DirEnt* current, int left,
                int top, int width, int height, const DirEnt* folder, int depth, bool drawBoxes) {
  if (current == nullptr || root == nullptr || folder == nullptr || folder->IsFile() || depth < 0)
    return;
  // The depth is checked before this decrement, so kChartDepth 3 lets depths 3 to 0 draw, which
  // gives four columns.
  --depth;
  canvas.Pen.Color = clAqua;
  canvas.Font.Color = clAqua;
  BandWalk walk(*folder, top, height);
  while (const auto band = walk.Next()) {
    if (drawBoxes) canvas.Rectangle(left, band->top, left + width, band->top + band->height);
    // A band too low for a label keeps its box but opens no column.
    if (!(band->share > kLabelMin)) continue;
    DrawLabel(canvas, left, width, *band);
    if (const DirEnt* sub = AsFolder(band->entry))
      DrawColumn(canvas, root, current, left + width, band->top, width, band->height, sub, depth,
                 drawBoxes);
  }
}

}  // namespace view
