// ombrelith-scale: how the two passes scale. It runs a scan session's two passes apart (count,
// delete that tree, size) and prints each pass's time per entry and the peak resident set,
// then how long a Stop in the middle of a third scan takes to answer, either over a generated
// file system that lives only in memory or over a real folder.
//
//   ombrelith-scale fake ENTRIES   a generated tree: 100 folders of 100 folders, the rest files
//                                  spread evenly over the 10,000 leaf folders; 0 gives an empty
//                                  root (the baseline for the memory figure)
//   ombrelith-scale disk FOLDER    the real folder, through the system's file system
//
// The generated tree answers from arithmetic on the path: nothing is stored per entry, so the
// resident set above the empty run is the size tree's own.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PeakRss.h"
#include "os/FileSystem.h"
#include "os/Paths.h"
#include "tree/ScanSession.h"
#include "tree/SizeTree.h"
#include "tree/TreeWalk.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFanout = 100;  // folders in the root and in each of its folders

// A tree of kFanout folders "dNN", each holding kFanout folders "dNN", each holding its share
// of the files "fNNNNNNN" of size = the file's number. Leaf folder k (0..9,999) holds
// files/10,000 files, plus one more for the first files % 10,000 leaves.
class GeneratedFileSystem : public platform::FileSystem {
 public:
  GeneratedFileSystem(std::string root, std::int64_t files)
      : root_(std::move(root)), files_(files) {}

  std::unique_ptr<platform::DirListing> OpenDir(const std::string& path,
                                                const platform::ListingPlan&) override {
    if (path.compare(0, root_.size(), root_) != 0) return nullptr;
    if (files_ == 0) return std::make_unique<Listing>(0, false, 0);
    // The levels below the root are "dNN/" (4 characters each).
    const std::size_t rest = path.size() - root_.size();
    if (rest == 0) return std::make_unique<Listing>(kFanout, true, 0);
    if (rest == 4) return std::make_unique<Listing>(kFanout, true, 0);
    if (rest != 8) return nullptr;
    const int outer = std::atoi(path.c_str() + root_.size() + 1);
    const int inner = std::atoi(path.c_str() + root_.size() + 5);
    const std::int64_t leaf = outer * kFanout + inner;
    const std::int64_t leaves = kFanout * kFanout;
    const std::int64_t count = files_ / leaves + (leaf < files_ % leaves ? 1 : 0);
    return std::make_unique<Listing>(count, false, leaf * (files_ / leaves + 1));
  }

 private:
  class Listing : public platform::DirListing {
   public:
    Listing(std::int64_t count, bool folders, std::int64_t first)
        : count_(count), folders_(folders), first_(first) {}
    const char* Next() override {
      if (next_ >= count_ + 2) return nullptr;
      const std::int64_t index = next_++;
      if (index == 0) return ".";
      if (index == 1) return "..";
      if (folders_)
        std::snprintf(name_, sizeof name_, "d%02lld", static_cast<long long>(index - 2));
      else
        std::snprintf(name_, sizeof name_, "f%07lld", static_cast<long long>(first_ + index - 2));
      return name_;
    }
    bool Query(const std::string&, platform::EntryInfo& info) override {
      info.isDirectory = folders_;
      info.size = folders_ ? 0 : static_cast<std::uint64_t>(std::atoll(name_ + 1));
      return true;
    }

   private:
    std::int64_t count_;
    bool folders_;
    std::int64_t first_;
    std::int64_t next_ = 0;
    char name_[32] = {};
  };

  std::string root_;
  std::int64_t files_;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// This process's CPU time (user + system) in seconds: the figure that holds when other
// programs share the machine.
double CpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Walked {
  long long folders = 0, files = 0, emptyFolders = 0;
  int depth = 0;           // deepest folder in the tree
  int deepestListed = -1;  // deepest folder that holds anything
  std::size_t longestName = 0;
};

Walked Walk(const DirEnt& root) {
  Walked walked;
  TreeWalk walk(root);
  while (auto step = walk.Next()) {
    if (step->leaving) continue;
    if (step->entry->IsFile()) {
      ++walked.files;
      continue;
    }
    const auto& dir = static_cast<const DirEnt&>(*step->entry);
    ++walked.folders;
    walked.depth = std::max(walked.depth, static_cast<int>(step->depth));
    if (dir.GetCount() > 0)
      walked.deepestListed = std::max(walked.deepestListed, static_cast<int>(step->depth));
    if (dir.GetCount() == 0) ++walked.emptyFolders;
    walked.longestName = std::max(walked.longestName, dir.GetName().size());
  }
  return walked;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "fake") != 0 && std::strcmp(argv[1], "disk") != 0)) {
    std::fprintf(stderr, "usage: ombrelith-scale fake ENTRIES | disk FOLDER\n");
    return 2;
  }
  std::string root;
  std::unique_ptr<GeneratedFileSystem> generated;
  if (std::strcmp(argv[1], "fake") == 0) {
    const long long entries = std::atoll(argv[2]);
    const long long folders = entries > 0 ? kFanout + kFanout * kFanout : 0;
    if (entries < 0 || (entries > 0 && entries < folders)) {
      std::fprintf(stderr, "ombrelith-scale: ENTRIES is 0 or at least %lld\n", folders);
      return 2;
    }
    root = "/generated/tree/";
    generated = std::make_unique<GeneratedFileSystem>(root, entries - folders);
    platform::SetFileSystem(generated.get());
  } else {
    root = platform::AppendSeparator(argv[2]);
  }

  const long rssBefore = PeakRssKb();
  ScanSession scan;
  Clock::time_point start = Clock::now();
  double cpu = CpuSeconds();
  auto tree = scan.CountPass(root);
  const double countSeconds = SecondsSince(start);
  const double countCpu = CpuSeconds() - cpu;
  const Walked counted = Walk(*tree);
  start = Clock::now();
  tree.reset();
  const double deleteSeconds = SecondsSince(start);

  start = Clock::now();
  cpu = CpuSeconds();
  tree = scan.SizePass(root);
  const double scanSeconds = SecondsSince(start);
  const double scanCpu = CpuSeconds() - cpu;
  const long rssPeak = PeakRssKb();
  const Walked scanned = Walk(*tree);
  const long long entries = scanned.folders - 1 + scanned.files;
  const long long countedEntries = counted.folders - 1 + counted.files;

  std::printf(
      "entries=%lld folders=%lld files=%lld size=%.0f aborted=%d depth=%d deepest_listed=%d "
      "empty_folders=%lld longest_path=%zu\n",
      entries, scanned.folders, scanned.files, tree->GetSize(), tree->IsAborted(), scanned.depth,
      scanned.deepestListed, scanned.emptyFolders, scanned.longestName);
  auto perEntry = [](double seconds, long long n) {
    return n ? seconds * 1e9 / static_cast<double>(n) : 0.0;
  };
  std::printf(
      "counting: %.3f s wall, %.3f s cpu, %.1f ns/entry cpu over %lld entries; delete %.3f s\n",
      countSeconds, countCpu, perEntry(countCpu, countedEntries), countedEntries, deleteSeconds);
  std::printf("sizing:   %.3f s wall, %.3f s cpu, %.1f ns/entry cpu\n", scanSeconds, scanCpu,
              perEntry(scanCpu, entries));
  std::printf("peak_rss_kb=%ld rss_before_kb=%ld\n", rssPeak, rssBefore);
  std::fflush(stdout);
  start = Clock::now();
  tree.reset();
  std::printf("delete:   %.3f s\n", SecondsSince(start));

  // Stop in the middle of the sizing pass, as the progress dialog's Stop does from the pump:
  // the time from the request to Run's return, which includes dropping the part-built tree.
  const long long stopAt = countedEntries + entries / 2;
  long long pumps = 0;
  Clock::time_point requested;
  ScanSession stopped;
  stopped.SetPumpHook([&] {
    if (++pumps == stopAt) {
      requested = Clock::now();
      stopped.RequestStop();
    }
  });
  tree = stopped.Run(root);
  std::printf("stop:     %.1f ms from the request (after %lld of %lld pumps) to no tree%s\n",
              std::chrono::duration<double, std::milli>(Clock::now() - requested).count(), stopAt,
              countedEntries + entries, tree ? " (a tree was left: not stopped)" : "");
  platform::SetFileSystem(nullptr);
  return 0;
}
