/*
 * Tells what lies under a point of the chart and lists every drawn band for screen readers.
 * BandUnder and AddItems walk the columns with BandWalk from kChartDepth down to depth 0, opening
 * a folder's next column only for bands above kLabelMin as DrawColumn does, so the tip, the items
 * and the drawing agree. Sizes become whole byte counts with grouped digits, plus a one-decimal
 * share of the holding folder.
 */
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

// For a folder that could not be read: a last line saying so and why, since its figure leaves
// out what it holds.
std::string ReadNote(const ObjEnt& entry) {
  if (!entry.IsUnreadable() || entry.IsFile()) return {};
  return "\nCould not be read: " + static_cast<const DirEnt&>(entry).UnreadableReason() +
         " (its size counts only what could be)";
}

// The tree keeps sizes as doubles holding whole byte counts.
std::uint64_t Bytes(double size) {
  // Zero, negative and NaN sizes all give 0.
  if (!(size > 0.0)) return 0;
  // The literal becomes 2^64 as a double; this clamp keeps sizes that large out of the cast.
  if (size >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(std::llround(size));
}

std::string Percent(double share) {
  std::array<char, 64> buffer;
  // A share of 0.3021 gives "30.2%".
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), share * 100.0,
                                    std::chars_format::fixed, 1);
  return std::string(buffer.data(), result.ptr) + "%";
}

}  // namespace

std::optional<BandHit> BandUnder(int left, int top, int width, int height, const DirEnt& folder,
                                 int depth, int x, int y) {
  // A point left of this column lies on no band of it or of any column further right.
  if (depth < 0 || width <= 0 || x < left) return std::nullopt;
  BandWalk walk(folder, top, height);
  while (const auto band = walk.Next()) {
    // Bands are stacked without overlap, so at most one of them holds y.
    if (y < band->top || y >= band->top + band->height) continue;
    if (x < left + width) return BandHit{band->entry, &folder};
    // Right of this column: the band's own column of entries, if the drawing opened it.
    const DirEnt* sub = AsFolder(band->entry);
    if (sub == nullptr || !(band->share > kLabelMin)) return std::nullopt;
    // The depth - 1 here mirrors DrawColumn's decrement: from 3, the fourth column is searched
    // with depth 0, and a fifth would stop at -1.
    return BandUnder(left + width, band->top, width, band->height, *sub, depth - 1, x, y);
  }
  return std::nullopt;
}

namespace {

std::string ShareOf(const ObjEnt& entry, const DirEnt& folder) {
  std::string folderName = FolderNamePart(folder.GetName());
  if (folderName.empty()) folderName = folder.GetName();  // a drive's root
  // The folder's size is above zero here, because BandWalk yields no band for a folder of size 0.
  return Percent(entry.GetSize() / folder.GetSize()) + " of " + VisibleName(folderName);
}

void AddItems(std::vector<ChartItem>& items, const DirEnt& folder, int left, int top, int width,
              int height, int depth) {
  if (depth < 0) return;
  BandWalk walk(folder, top, height);
  while (const auto band = walk.Next()) {
    const ObjEnt& entry = *band->entry;
    const std::string bytes = GroupedDigits(Bytes(entry.GetSize())) + " bytes";
    // Every band is listed, including those too low for a label, since the drawing boxes them all.
    // The tip is the same multi-line text that ChartTip shows for the band.
    items.push_back({LabelName(entry) + ", " + bytes + ", " + ShareOf(entry, folder) +
                         (entry.IsUnreadable() ? ", could not be read" : ""),
                     VisibleName(entry.GetName()) + "\n" + bytes + "\n" + ShareOf(entry, folder) +
                         ReadNote(entry),
                     left, band->top, width, band->height});
    if (const DirEnt* sub = AsFolder(band->entry); sub && band->share > kLabelMin)
      AddItems(items, *sub, left + width, band->top, width, band->height, depth - 1);
  }
}

}  // namespace

std::vector<ChartItem> ChartItems(const DirEnt* current, int areaWidth, int areaHeight) {
  std::vector<ChartItem> items;
  const int w = ColumnWidth(areaWidth);
  if (current == nullptr || w <= 0) return items;
  AddItems(items, *current, kUpBarWidth, 0, w, areaHeight, kChartDepth);
  return items;
}

std::string GroupedDigits(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 (7 digits), commas go before i = 1 and i = 4, where 6 and 3 digits remain:
    // "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string ChartTip(const DirEnt* current, int areaWidth, int areaHeight, int x, int y) {
  // Points outside the area, including negative ones, give no tip.
  if (current == nullptr || x < 0 || y < 0 || x >= areaWidth || y >= areaHeight) return {};
  if (x < kUpBarWidth)
    return VisibleName(current->GetName()) +
           "\nTotal: " + GroupedDigits(Bytes(current->GetSize())) + " bytes" + ReadNote(*current);
  const auto hit =
      BandUnder(kUpBarWidth, 0, ColumnWidth(areaWidth), areaHeight, *current, kChartDepth, x, y);
  if (!hit) return {};
  return VisibleName(hit->entry->GetName()) + "\n" + GroupedDigits(Bytes(hit->entry->GetSize())) +
         " bytes\n" + ShareOf(*hit->entry, *hit->folder) + ReadNote(*hit->entry);
}

}  // namespace view
