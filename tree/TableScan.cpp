// Run's fast road: the folder's NTFS volume read through its Master File Table (os/NtfsMft.h)
// and the folder's subtree built from it (MftScan.h), instead of the two passes. The volume comes
// from the file-system seam (OpenVolume); the table is read in 1 MiB chunks, sorted, and walked
// into a TreeBuilder, and the table's index is dropped once the tree stands: the scan's memory
// peaks at the tree plus that index (os/NtfsMft.h says what it holds per record and per name).
// Between chunks, and every few thousand names sorted or entries added, the session pumps and
// tests its stop, so a Stop answers as fast as in a walk. Everything runs on the calling thread
// but the volume's lookup and opening, which the seam runs on a thread of its own while this
// one waits as the walk waits (pumping, named after a second, given up at a stop).
#include <algorithm>
#include <chrono>
#include <limits>
#include <new>
#include <optional>

#include "os/FileSystem.h"
#include "os/NtfsMft.h"
#include "os/Waiting.h"
#include "tree/MftScan.h"
#include "tree/ScanSession.h"
#include "tree/TreeWalk.h"

namespace {

std::int32_t Saturated(std::uint64_t n) {
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool ScanSession::ReadTable(const std::string& folder, std::unique_ptr<DirEnt>& tree) {
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  // Even asking what kind of drive holds the folder may wait on a network or hung drive.
  platform::WaitHooks waiting;
  waiting.pump = waitPump_;
  waiting.stopped = [this] { return stopRequested_; };
  waiting.waitingOn = waiting_;
  const std::unique_ptr<platform::RawVolume> volume =
      platform::CurrentFileSystem().OpenVolume(folder, &waiting);
  if (!volume) {
    if (!stopRequested_) return false;
    tree.reset();  // stopped while the volume was looked up
    return true;
  }
  const Clock::time_point readStart = Clock::now();
  std::unique_ptr<platform::ntfs::MftFiles> files;
  try {
    files = std::make_unique<platform::ntfs::MftFiles>(
        *volume->blocks, [this](std::uint64_t read, std::uint64_t records) {
          entriesCounted_ = Saturated(records);
          entriesScanned_ = Saturated(read);
          Pump();
          ReportProgress(ProgressPercent(entriesScanned_, entriesCounted_));
          return !stopRequested_;
        });
  } catch (const platform::ntfs::MftFiles::Stopped&) {
    tree.reset();
    return true;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Not NTFS, or a table that cannot be read whole: the walk starts afresh.
    entriesCounted_ = entriesScanned_ = 0;
    return false;
  }
  const std::optional<std::uint64_t> record = files->FindFolder(volume->folder);
  if (!record) {
    // A part of the path that the table does not name as a folder (a junction, a mounted
    // volume, a short name): the system's walk knows how to reach it.
    entriesCounted_ = entriesScanned_ = 0;
    return false;
  }
  countMs_ = msSince(readStart);
  const Clock::time_point buildStart = Clock::now();
  MftTreeOptions options;
  options.everyNameCounts = volume->everyNameCounts;
  options.keepGoing = [this] {
    Pump();
    return !stopRequested_;
  };
  tree = BuildFromMft(*files, folder, *record, options);
  files.reset();
  sizeMs_ = msSince(buildStart);
  unreadable_ = CountUnreadable(*tree);
  return true;
}
