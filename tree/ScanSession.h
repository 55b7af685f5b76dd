// One scan of one folder: the two passes over it, the stop request, the two progress counters
// and the two hooks through which the passes reach the window system. The program's scan
// driver, the scan tool, the benchmarks and the tests all scan through a session:
//
//   ScanSession scan;
//   scan.SetPumpHook(...);       // once per listed entry; may run handlers that call RequestStop
//   scan.SetProgressHook(...);   // once per entry the sizing pass reads, with a percentage
//   scan.SetWaitPumpHook(...);   // every few ms while the passes wait for the file system
//   scan.SetWaitingHook(...);    // the folder the disk has kept the scan waiting on, "" after
//   std::unique_ptr<DirEnt> tree = scan.Run(folder);   // nullptr when the scan was stopped
//
// The passes walk the folder through the file-system seam (os/FileSystem.h) and feed what they
// find to a TreeBuilder (TreeBuilder.h), the one way a tree is filled; Load feeds one from a
// scan file instead. Where the seam offers the folder's raw NTFS volume (Windows, elevated),
// Run reads the volume's Master File Table instead of walking (TableScan.cpp): the same tree,
// much faster, with the same hooks and stop; any failure there falls back to the walk.
// The passes run on the calling thread: the pump hook runs the window's
// handlers nested inside the passes, so a Stop button or a close box reaches the session
// through RequestStop, and the passes stop at their next test of the request. The file
// system's calls run on its own threads (os/Waiting.h); while the passes wait for one they
// run the pump hook every few milliseconds, and a stop gives the wait up, so a disk that
// never answers holds neither the window nor a Stop. Nothing here is shared with another
// thread: the hooks run on the calling thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tree/SizeTree.h"
#include "tree/TreeBuilder.h"

class ScanOutput;

namespace platform {
struct WaitHooks;
}

// The counting pass lists the folders at depths 0 to kCountDepthLimit - 1 only.
inline constexpr std::int32_t kCountDepthLimit = 4;

class ScanSession {
 public:
  using PumpHook = std::function<void()>;
  using ProgressHook = std::function<void(std::int32_t percent)>;
  using WaitingHook = std::function<void(const std::string& folder)>;

  void SetPumpHook(PumpHook hook) { pump_ = std::move(hook); }
  void SetProgressHook(ProgressHook hook) { progress_ = std::move(hook); }
  // Runs every few milliseconds while the passes wait for the file system (the program gives
  // it the message pump too); apart from the pump hook, whose one call per entry stays as it is.
  void SetWaitPumpHook(PumpHook hook) { waitPump_ = std::move(hook); }
  // Told the folder a file-system call has kept the scan waiting on for a second, and ""
  // once it answered.
  void SetWaitingHook(WaitingHook hook) { waiting_ = std::move(hook); }

  // The whole scan of `folder` (a path ending in the separator): the counting pass, whose tree
  // is dropped and whose count is the progress denominator, then the sizing pass. Returns the
  // sized tree, or nullptr when a stop was requested at any time during either pass. A stop
  // during the counting pass still runs the sizing pass, which then stops after its first
  // entry per level. An error opening the root itself reaches the caller.
  // When the folder's volume can be read raw, its Master File Table is read instead: the
  // counters are then the table's records (counted) and those read so far (scanned), the pump
  // runs after every 1 MiB read and every few thousand names sorted or entries added, and the
  // progress follows the records read. A volume that turns out not to be NTFS, cannot be read
  // whole, or does not hold the folder as its table names it is walked instead, silently.
  // With `copy`, the sizing pass hands every entry to it as well as to the tree (a scan file
  // written as the scan runs), which is always walked: the table read feeds the tree only.
  std::unique_ptr<DirEnt> Run(const std::string& folder, ScanOutput* copy = nullptr);

  // Whether Run may read the table instead of walking (yes by default; the scan tool's --walk
  // says no), and whether the last Run did.
  void SetTableRead(bool allowed) { tableRead_ = allowed; }
  bool ReadFromTable() const { return readFromTable_; }

  // A scan file instead of a scan (ScanFile.h): the tree the file holds, or nullptr when a
  // stop was requested. The pump and the progress (by bytes read) run every few thousand
  // entries. Throws ScanFileError naming the file, the position and the fault.
  std::unique_ptr<DirEnt> Load(const std::string& file);

  // The two passes alone, for callers that time or inspect them apart. Each builds a tree
  // rooted at `folder`, whose folders start at `depth`, and returns it whole, stopped or not.
  std::unique_ptr<DirEnt> CountPass(const std::string& folder, std::int32_t depth = 0);
  std::unique_ptr<DirEnt> SizePass(const std::string& folder, std::int32_t depth = 0,
                                   ScanOutput* copy = nullptr);
  // The same into a builder the caller holds (its root is the folder scanned), for callers
  // that look at the tree while it grows. An error opening the root leaves the builder as it
  // stood.
  void CountInto(TreeBuilder& builder, std::int32_t depth = 0);
  void SizeInto(TreeBuilder& builder, std::int32_t depth = 0, ScanOutput* copy = nullptr);
  // The sizing pass of `folder` into `out` alone, keeping no tree: for a consumer that needs
  // none (a scan file written on a server, whose memory then does not grow with the tree).
  void SizeWalk(const std::string& folder, ScanOutput& out);

  // Asks the running pass, and every pass that encloses it, to stop after the entry in hand.
  // The request stays until the session ends.
  void RequestStop() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }

  // Entries listed by the counting pass, and those of them (depths 0 to 3) that the sizing
  // pass has read so far. Both saturate at the 32-bit maximum.
  std::int32_t EntriesCounted() const { return entriesCounted_; }
  std::int32_t EntriesScanned() const { return entriesScanned_; }

  // Folders the sizing pass could not read (wholly or in part), each marked in the tree.
  std::int64_t UnreadableFolders() const { return unreadable_; }

  // Wall-clock milliseconds Run spent in each pass, for the benchmarks and the scan tool; for a
  // table read, reading and sorting the table, then building the tree from it.
  double CountMs() const { return countMs_; }
  double SizeMs() const { return sizeMs_; }

 protected:
  // Tests that drive the counters to their limits reach them from a subclass.
  bool stopRequested_ = false;
  std::int32_t entriesCounted_ = 0;
  std::int32_t entriesScanned_ = 0;

 private:
  friend class ScanWalk;  // the passes (ScanPasses.cpp)

  void Pump() {
    if (pump_) pump_();
  }
  void ReportProgress(std::int32_t percent) {
    if (progress_) progress_(percent);
  }
  // What the passes and a scan file's reads do while they wait for the file system: the wait
  // pump, the stop, and the hook that names the folder waited on (ScanPasses.cpp).
  platform::WaitHooks WaitingHooks();
  // Run's table read (TableScan.cpp): false when the folder is to be walked instead; true with
  // the tree, or nullptr when a stop was requested.
  bool ReadTable(const std::string& folder, std::unique_ptr<DirEnt>& tree);

  PumpHook pump_;
  ProgressHook progress_;
  PumpHook waitPump_;
  WaitingHook waiting_;
  std::int64_t unreadable_ = 0;
  bool tableRead_ = true;
  bool readFromTable_ = false;
  double countMs_ = 0;
  double sizeMs_ = 0;
};

// scanned × 100 / counted, truncated toward zero, computed without overflow and clamped to
// the 32-bit range. With nothing counted it is 100.
std::int32_t ProgressPercent(std::int32_t scanned, std::int32_t counted);
