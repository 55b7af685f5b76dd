/*
 * Builds a band's label text from the entry's path and byte count. The name goes through
 * VisibleName, and the size goes through a fixed-notation to_chars helper that appends a unit
 * letter.
 */
#include "view/ChartLabel.h"

#include <array>
#include <charconv>

#include "os/Paths.h"
#include "view/VisibleName.h"

namespace view {
namespace {

// Folder paths beyond this many characters are labelled from their first ones.
constexpr std::size_t kMaxPathChars = 259;

std::string Fixed(double value, int decimals, char unit) {
  std::array<char, 400> buffer;  // room for any double in fixed notation
  // One byte is held back so the unit letter always fits after the digits.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, value,
                                    std::chars_format::fixed, decimals);
  *result.ptr = unit;
  return std::string(buffer.data(), result.ptr + 1);
}

}  // namespace

std::string FileNamePart(const std::string& path) {
  const std::size_t cut = path.find_last_of(platform::kPathSeparator);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderNamePart(const std::string& path) {
  std::string head = path.substr(0, kMaxPathChars);
  // The guard keeps an empty path empty instead of popping from it.
  if (!head.empty()) head.pop_back();
  return FileNamePart(head);
}

std::string SizeText(double bytes) {
  constexpr double kPerK = 1.0 / 1024;
  // The test is strictly greater: exactly 1073741824 bytes shows as 1024.0M, and 1610612736 shows
  // as 1.5G.
  if (bytes > 1073741824.0) return Fixed(bytes * kPerK * kPerK * kPerK, 1, 'G');
  if (bytes > 1048576.0) return Fixed(bytes * kPerK * kPerK, 1, 'M');
  // 12345 bytes is 12.06K, which shows as 12K.
  return Fixed(bytes * kPerK, 0, 'K');
}

std::string LabelName(const ObjEnt& entry) {
  const std::string path = entry.GetName();
  return VisibleName(entry.IsFile() ? FileNamePart(path) : FolderNamePart(path));
}

std::string ChartLabel(const ObjEnt& entry) {
  return LabelName(entry) + " : " + SizeText(entry.GetSize());
}

}  // namespace view
