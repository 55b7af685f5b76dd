/*
 * Searches the column layout for the folder band under a point, recursing into every band above
 * kHitExpandMin whatever its y.
 */
#include "view/HitTest.h"

#include "view/BandWalk.h"
#include "view/ChartGeometry.h"

namespace view {

const DirEnt* FolderAt(int left, int top, int width, int height, const DirEnt* folder, int depth,
                       int x, int y) {
  if (folder == nullptr || folder->IsFile() || depth <= 0) return nullptr;
  // Calls with depth 3, 2 and 1 search a column; the next call, with 0, returns at once.
  --depth;
  const bool inColumn = left < x && x < left + width;
  BandWalk walk(*folder, top, height);
  while (const auto band = walk.Next()) {
    const bool inBand = inColumn && band->top < y && y < band->top + band->height;
    if (inBand) {
      // A file band under the point ends nothing, and the walk goes on.
      if (const DirEnt* hit = AsFolder(band->entry)) return hit;
    }
    if (!(band->share > kHitExpandMin)) continue;
    const DirEnt* sub = AsFolder(band->entry);
    if (sub == nullptr) continue;
    if (const DirEnt* hit =
            FolderAt(left + width, band->top, width, band->height, sub, depth, x, y))
      return hit;
  }
  return nullptr;
}

}  // namespace view
