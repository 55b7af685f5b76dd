// The scan as the program's scan driver runs it, with no window: a fresh root counted and
// deleted, then a fresh root sized. The headless tool and the program bench both time it
// here, so that they measure the same steps.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "tree/ScanHooks.h"
#include "tree/SizeTree.h"

struct HeadlessTimes {
  double countMs = 0;
  double scanMs = 0;
};

inline std::unique_ptr<DirEnt> HeadlessScan(const std::string& path, HeadlessTimes& times) {
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  const Clock::time_point countStart = Clock::now();
  StopRequested = 0;
  EntriesCounted = 0;
  EntriesScanned = 0;
  auto root = std::make_unique<DirEnt>(path);
  root->CountEntries(0);
  root.reset();
  times.countMs = msSince(countStart);
  const Clock::time_point scanStart = Clock::now();
  root = std::make_unique<DirEnt>(path);
  root->Scan(0);
  times.scanMs = msSince(scanStart);
  return root;
}
