#include "view/ChartTip.h"

#include <array>
#include <charconv>
#include <cmath>

#include "view/BandWalk.h"
#include "view/ChartGeometry.h"
#include "view/ChartLabel.h"
#include "view/VisibleName.h"

namespace view {
namespace {

// The tree keeps sizes as doubles holding whole byte counts.
std::uint64_t Bytes(double size) {
  if (!(size > 0.0)) return 0;
  if (size >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(std::llround(size));
}

std::string Percent(double share) {
  std::array<char, 64> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), share * 100.0,
                                    std::chars_format::fixed, 1);
  return std::string(buffer.data(), result.ptr) + "%";
}

}  // namespace

std::optional<BandHit> BandUnder(int left, int top, int width, int height, const DirEnt& folder,
                                 int depth, int x, int y) {
  if (depth < 0 || width <= 0 || x < left) return std::nullopt;
  BandWalk walk(folder, top, height);
  while (const auto band = walk.Next()) {
    if (y < band->top || y >= band->top + band->height) continue;
    if (x < left + width) return BandHit{band->entry, &folder};
    // Right of this column: the band's own column of entries, if the drawing opened it.
    const DirEnt* sub = AsFolder(band->entry);
    if (sub == nullptr || !(band->share > kLabelMin)) return std::nullopt;
    return BandUnder(left + width, band->top, width, band->height, *sub, depth - 1, x, y);
  }
  return std::nullopt;
}

std::string GroupedDigits(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string ChartTip(const DirEnt* current, int areaWidth, int areaHeight, int x, int y) {
  if (current == nullptr || x < 0 || y < 0 || x >= areaWidth || y >= areaHeight) return {};
  if (x < kUpBarWidth)
    return VisibleName(current->GetName()) +
           "\nTotal: " + GroupedDigits(Bytes(current->GetSize())) + " bytes";
  const auto hit =
      BandUnder(kUpBarWidth, 0, ColumnWidth(areaWidth), areaHeight, *current, kChartDepth, x, y);
  if (!hit) return {};
  const double share = hit->entry->GetSize() / hit->folder->GetSize();
  std::string folderName = FolderNamePart(hit->folder->GetName());
  if (folderName.empty()) folderName = hit->folder->GetName();  // a drive's root
  return VisibleName(hit->entry->GetName()) + "\n" + GroupedDigits(Bytes(hit->entry->GetSize())) +
         " bytes\n" + Percent(share) + " of " + VisibleName(folderName);
}

}  // namespace view
