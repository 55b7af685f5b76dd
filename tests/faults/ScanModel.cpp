// The rules of the two passes, as a plain recursive walk over the layout:
// - a folder that can't be listed stays empty; an entry whose query fails is left out;
//   neither is an error and neither sets Aborted;
// - an error while an entry is handled (reading it, querying it, adding its node, or an
//   error let out by its sub-folder's pass) ends this folder's pass: Size is the running
//   total, Aborted is 1; an error before the loop (opening) goes to the caller;
// - a stop request is honoured after the next handled entry; Aborted is then 1;
// - otherwise Aborted is that of the last sub-folder handled, and Size the running total.
// The running total is exact (64-bit integers, saturating) and takes a file's size once its
// node is added, a sub-folder's size after its pass.
#include "ScanModel.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "os/Paths.h"
#include "tree/ScanSession.h"
#include "tree/SizeTree.h"

namespace faults {

namespace {

bool IsDot(const std::string& name) {
  return name == "." || name == "..";
}

std::string SiteList(const std::set<Site>& sites) {
  std::string text;
  for (const auto& [folder, position] : sites)
    text += " " + folder + "#" + std::to_string(position);
  return text;
}

}  // namespace

std::string FaultPlan::Describe() const {
  std::ostringstream out;
  for (const std::string& path : openFails) out << " open-fails " << path;
  for (const std::string& path : openThrows) out << " open-throws " << path;
  if (!nextThrows.empty()) out << " next-throws" << SiteList(nextThrows);
  if (!queryThrows.empty()) out << " query-throws" << SiteList(queryThrows);
  if (!queryFails.empty()) out << " query-fails" << SiteList(queryFails);
  if (stopAtPump) out << " stop-at-pump " << stopAtPump;
  for (long n : failAllocations) out << " fail-allocation " << n;
  return out.str().empty() ? " none" : out.str();
}

// Looks up an allocation fault by folder, position and phase; position -1 stands for the folder's
// opening, before its loop.
bool ScanModel::Struck(const std::string& folder, int position, Phase phase) const {
  return faults_->count({folder, position, phase}) > 0;
}

// Pumps are counted across the whole pass, so stopAtPump names the Nth pump of the pass, not of a
// folder. A zero stopAtPump never matches, since pumps is at least 1 here. Once set, stop is never
// cleared by this class.
void ScanModel::Pump() {
  ++pumps;
  if (pumps == plan_->stopAtPump) stop = true;
}

// Resets pumps but keeps stop and counted, so a stop or count from an earlier pass carries into
// this one. An Escape out of the root folder is recorded as escaped rather than thrown on.
ScanModel::Result ScanModel::Count(const FaultPlan& plan,
                                   const std::set<AllocationFault>& allocationFaults) {
  plan_ = &plan;
  faults_ = &allocationFaults;
  pumps = 0;
  Result result;
  result.root.name = layout_.root;
  try {
    CountFolder(result.root, 0);
  } catch (const Escape&) {
    result.escaped = true;
  }
  return result;
}

// Unlike Count, also clears progress. The counted value left by Count is the denominator of every
// report.
ScanModel::Result ScanModel::Size(const FaultPlan& plan,
                                  const std::set<AllocationFault>& allocationFaults) {
  plan_ = &plan;
  faults_ = &allocationFaults;
  pumps = 0;
  progress.clear();
  Result result;
  result.root.name = layout_.root;
  try {
    SizeFolder(result.root, 0);
  } catch (const Escape&) {
    result.escaped = true;
  }
  return result;
}

void ScanModel::CountFolder(ModelNode& folder, int depth) {
  // Folders at depth kCountDepthLimit or deeper are left empty and not aborted, and their entries
  // are not counted.
  if (depth >= kCountDepthLimit) return;
  const std::string& path = folder.name;
  if (Struck(path, -1, Phase::kBeforeOpen)) throw Escape{};
  if (plan_->openThrows.count(path) || layout_.throwOnOpen.count(path)) throw Escape{};
  auto listed = layout_.folders.find(path);
  // An unlisted folder or a failed open leaves the folder empty with no error and no abort.
  if (listed == layout_.folders.end() || plan_->openFails.count(path)) return;
  if (Struck(path, -1, Phase::kOpened)) throw Escape{};
  const std::vector<FakeEntry>& entries = listed->second;
  // The loop runs one position past the last entry, so a Next fault planned at position == size
  // still aborts the folder at the end of its listing.
  for (int position = 0;; ++position) {
    const bool failsHere = position < static_cast<int>(entries.size()) &&
                           entries[position].kind == FakeEntry::kFailNext;
    if (plan_->nextThrows.count({path, position}) || failsHere) {
      folder.aborted = true;
      return;
    }
    if (position >= static_cast<int>(entries.size())) return;
    const FakeEntry& entry = entries[position];
    Pump();
    // Dot entries take a pump but are neither counted nor added.
    if (IsDot(entry.name)) continue;
    // Counted before the query faults are checked, so an entry whose query throws still adds to
    // the count.
    ++counted;
    if (Struck(path, position, Phase::kAfterNext) || plan_->queryThrows.count({path, position})) {
      folder.aborted = true;
      return;
    }
    if (plan_->queryFails.count({path, position}) || entry.kind == FakeEntry::kVanish) continue;
    if (Struck(path, position, Phase::kAfterQuery)) {
      folder.aborted = true;
      return;
    }
    ModelNode child;
    child.isFile = entry.kind != FakeEntry::kDir;
    child.name = path + entry.name;
    if (!child.isFile) child.name.push_back(platform::kPathSeparator);
    folder.children.push_back(std::move(child));
    // A fault after the node is added aborts the folder but leaves the child in the tree.
    if (Struck(path, position, Phase::kNodeAdded)) {
      folder.aborted = true;
      return;
    }
    if (entry.kind == FakeEntry::kDir) {
      ModelNode& sub = folder.children.back();
      try {
        CountFolder(sub, depth + 1);
      } catch (const Escape&) {
        folder.aborted = true;
        return;
      }
      // Overwrites any earlier sub-folder's flag: only the last sub-folder handled decides, so an
      // aborted first sub-folder followed by a clean one leaves this folder unaborted.
      folder.aborted = sub.aborted;
    }
    // Checked after the entry and its whole sub-folder pass. Because stop stays set, each ancestor
    // in turn aborts after its current entry.
    if (stop) {
      folder.aborted = true;
      return;
    }
  }
}

void ScanModel::SizeFolder(ModelNode& folder, int depth) {
  const std::string& path = folder.name;
  if (Struck(path, -1, Phase::kBeforeOpen)) throw Escape{};
  if (plan_->openThrows.count(path) || layout_.throwOnOpen.count(path)) throw Escape{};
  auto listed = layout_.folders.find(path);
  if (listed == layout_.folders.end() || plan_->openFails.count(path)) return;
  if (Struck(path, -1, Phase::kOpened)) throw Escape{};
  const std::vector<FakeEntry>& entries = listed->second;
  // Saturating sum: with total at max-5, adding 10 gives max rather than wrapping.
  std::uint64_t total = 0;
  auto add = [&](std::uint64_t bytes) {
    total = bytes > std::numeric_limits<std::uint64_t>::max() - total
                ? std::numeric_limits<std::uint64_t>::max()
                : total + bytes;
  };
  // Stores both the exact total and its double. It only ever sets aborted, so a flag copied from a
  // sub-folder survives endWith(false).
  auto endWith = [&](bool aborted) {
    folder.bytes = total;
    folder.size = static_cast<double>(total);
    if (aborted) folder.aborted = true;
  };
  for (int position = 0;; ++position) {
    const bool failsHere = position < static_cast<int>(entries.size()) &&
                           entries[position].kind == FakeEntry::kFailNext;
    if (plan_->nextThrows.count({path, position}) || failsHere) return endWith(true);
    if (position >= static_cast<int>(entries.size())) return endWith(false);
    const FakeEntry& entry = entries[position];
    Pump();
    if (IsDot(entry.name)) continue;
    // Only entries in folders at depth 3 or less (the root is 0) raise scanned, but every non-dot
    // entry at any depth adds a report.
    if (depth <= 3) ++scanned;
    // The 64-bit product keeps scanned*100 from overflowing. For example, scanned 3 and counted 8
    // report 37. With nothing counted, any percentage is accepted.
    progress.push_back(counted == 0
                           ? kAnyPercent
                           : static_cast<std::int32_t>(std::int64_t{scanned} * 100 / counted));
    if (Struck(path, position, Phase::kAfterNext) || plan_->queryThrows.count({path, position}))
      return endWith(true);
    if (plan_->queryFails.count({path, position}) || entry.kind == FakeEntry::kVanish) continue;
    ModelNode child;
    child.isFile = entry.kind != FakeEntry::kDir;
    child.name = path + entry.name;
    // A file's AfterQuery fault strikes before add, so the file is neither in the tree nor in the
    // sum. A NodeAdded fault strikes after both, so it is in both.
    if (child.isFile) {
      child.size = static_cast<double>(entry.size);
      // A file whose node could not be added is not in its folder's sum either.
      if (Struck(path, position, Phase::kAfterQuery)) return endWith(true);
      add(entry.size);
      folder.children.push_back(std::move(child));
      if (Struck(path, position, Phase::kNodeAdded)) return endWith(true);
    } else {
      if (Struck(path, position, Phase::kAfterQuery)) return endWith(true);
      child.name.push_back(platform::kPathSeparator);
      folder.children.push_back(std::move(child));
      if (Struck(path, position, Phase::kNodeAdded)) return endWith(true);
      // Taken after the last push_back into this folder, so the reference stays valid through the
      // recursion.
      ModelNode& sub = folder.children.back();
      try {
        SizeFolder(sub, depth + 1);
      } catch (const Escape&) {
        return endWith(true);
      }
      folder.aborted = sub.aborted;
      // A sub-folder's bytes are added even when it was aborted, as the running total of what it
      // reached.
      add(sub.bytes);
    }
    if (stop) return endWith(true);
  }
}

namespace {

// Seventeen significant digits print distinct doubles as distinct text, so a size mismatch in the
// last bit still shows.
std::string Bits(double value) {
  std::ostringstream out;
  out.precision(17);
  out << value;
  return out.str();
}

// Walks depth first and returns the first difference found, naming the expected path it was found
// at.
std::string CompareNode(const ModelNode& expected, ObjEnt& actual, DirEnt* parent) {
  const std::string where = " at " + expected.name;
  if (actual.GetName() != expected.name) return "name " + actual.GetName() + where;
  if ((actual.IsFile() == 1) != expected.isFile) return "kind" + where;
  const double size = actual.GetSize();
  // The negated equality also catches NaN on either side, and signbit tells 0.0 from -0.0.
  if (!(size == expected.size) || std::signbit(size) != std::signbit(expected.size))
    return "size " + Bits(size) + ", expected " + Bits(expected.size) + where;
  if ((actual.IsAborted() == 1) != expected.aborted)
    return "Aborted " + std::to_string(actual.IsAborted()) + where;
  // Reached only when the flag agreed with the expected value as a 1-or-not test, so an actual 2
  // against an expected false is caught here.
  if (actual.IsAborted() > 1) return "Aborted is not a flag" + where;
  if (expected.isFile) return "";
  auto& dir = static_cast<DirEnt&>(actual);
  if (dir.GetParent() != parent) return "parent" + where;
  if (dir.GetCount() != static_cast<std::int32_t>(expected.children.size()))
    return "Count " + std::to_string(dir.GetCount()) + ", expected " +
           std::to_string(expected.children.size()) + where;
  // Slots -1 and Count must answer null.
  if (dir.GetEntry(-1) || dir.GetEntry(dir.GetCount())) return "GetEntry out of range" + where;
  for (std::int32_t i = 0; i < dir.GetCount(); ++i) {
    ObjEnt* child = dir.GetEntry(i);
    // A null slot, or one repeating the previous slot's pointer, fails.
    if (!child || (i > 0 && child == dir.GetEntry(i - 1)))
      return "slot " + std::to_string(i) + where;
    std::string difference =
        CompareNode(expected.children[static_cast<std::size_t>(i)], *child, &dir);
    if (!difference.empty()) return difference;
  }
  return "";
}

}  // namespace

// The root folder must have a null parent.
std::string CompareTree(const ModelNode& expected, DirEnt& actual) {
  return CompareNode(expected, actual, nullptr);
}

}  // namespace faults
