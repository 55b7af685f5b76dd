// The whole scan: the table read where the volume allows it (TableScan.cpp), else the counting
// pass, then the sizing pass (ScanPasses.cpp); and the progress percentage both report.
#include "tree/ScanSession.h"

#include "os/Waiting.h"
#include "tree/ScanFile.h"

#include <algorithm>
#include <chrono>
#include <limits>

std::unique_ptr<DirEnt> ScanSession::Run(const std::string& folder, ScanOutput* copy) {
  readFromTable_ = false;
  if (std::unique_ptr<DirEnt> tree; !copy && tableRead_ && ReadTable(folder, tree)) {
    readFromTable_ = true;
    if (stopRequested_) return nullptr;
    return tree;
  }
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  const Clock::time_point countStart = Clock::now();
  // The counting pass's tree only measures the work; it is gone before the sizing pass starts.
  CountPass(folder).reset();
  countMs_ = msSince(countStart);
  // A stop during the counting pass is not tested here: the sizing pass starts with the request
  // set, handles one entry per level and returns at once.
  const Clock::time_point sizeStart = Clock::now();
  std::unique_ptr<DirEnt> tree = SizePass(folder, 0, copy);
  sizeMs_ = msSince(sizeStart);
  if (stopRequested_) return nullptr;
  return tree;
}

std::unique_ptr<DirEnt> ScanSession::Load(const std::string& file) {
  // The file is read off this thread, which pumps meanwhile: a file on a share that stopped
  // answering holds nothing up, and a Stop ends the wait.
  const platform::WaitHooks hooks = WaitingHooks();
  ScanFileProgress progress;
  progress.waiting = &hooks;
  progress.step = [this](std::uint64_t read, std::uint64_t size) {
    Pump();
    if (size > 0)
      ReportProgress(static_cast<std::int32_t>(std::min<std::uint64_t>(read, size) * 100 / size));
    return !stopRequested_;
  };
  std::unique_ptr<DirEnt> tree = ReadScanFile(file, progress);
  if (stopRequested_) return nullptr;
  return tree;
}

std::int32_t ProgressPercent(std::int32_t scanned, std::int32_t counted) {
  // A folder that was empty when counted and gained entries since: everything counted is done.
  if (counted == 0) return 100;
  std::int64_t percent = static_cast<std::int64_t>(scanned) * 100 / counted;
  if (percent > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (percent < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(percent);
}
