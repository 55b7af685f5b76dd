#include "view/LabelFit.h"

#include <vector>

#include "view/VisibleName.h"

namespace view {
namespace {

const char kEllipsis[] = "\xE2\x80\xA6";  // U+2026
const char kSeparator[] = " : ";
// Keeps the size and its separator left to right after a name written right to left.
const char kLeftToRightMark[] = "\xE2\x80\x8E";  // U+200E

// The places where the name may be cut: between whole UTF-8 characters and never inside an
// escape that VisibleName wrote ("<U+202E>").
std::vector<std::size_t> CutPoints(const std::string& name) {
  const auto continuation = [&](std::size_t i) {
    return (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80;
  };
  std::vector<std::size_t> cuts;
  std::size_t at = 0;
  while (at < name.size()) {
    cuts.push_back(at);
    if (name.compare(at, 3, "<U+") == 0) {
      const std::size_t close = name.find('>', at);
      if (close != std::string::npos) at = close;
    }
    ++at;
    while (at < name.size() && continuation(at)) ++at;
  }
  cuts.push_back(name.size());
  return cuts;
}

}  // namespace

std::string FitLabel(const std::string& name, const std::string& size, int width,
                     const MeasureText& measure) {
  const std::string mark = HasRightToLeft(name) ? kLeftToRightMark : "";
  const std::string tail = mark + kSeparator + size;
  const std::string whole = name + tail;
  if (measure(whole) <= width) return whole;
  // The longest start of the name that fits, found by bisection over the cut points (a longer
  // start is never narrower).
  const std::vector<std::size_t> cuts = CutPoints(name);
  const auto shortened = [&](std::size_t cut) {
    const std::string start = name.substr(0, cuts[cut]);
    return start + (HasRightToLeft(start) ? kLeftToRightMark : "") + kEllipsis + kSeparator + size;
  };
  std::size_t low = 0, high = cuts.size() - 1;  // shortened(low) is the fallback
  while (low + 1 < high) {
    const std::size_t middle = (low + high) / 2;
    if (measure(shortened(middle)) <= width)
      low = middle;
    else
      high = middle;
  }
  const std::string best = shortened(low);
  if (measure(best) <= width) return best;
  return size;
}

}  // namespace view
