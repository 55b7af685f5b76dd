// The file-system seam used by the two scan passes: list a folder, read its entries one by
// one, query one entry, open a sub-folder from its parent's listing. The POSIX implementation
// lives in posix/, the Windows one in win32/; tests install a fake one to make folders fail in
// ways a real disk can't be made to here. The system's own seam (SystemFileSystem) runs every
// call that the disk can block off the calling thread (OffThreadFileSystem.h), which waits
// for the answer with the plan's WaitHooks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/BlockSource.h"

namespace platform {

struct WaitHooks;

struct EntryInfo {
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};

  bool isDirectory = false;
  std::uint64_t size = 0;  // bytes; the entry's own size (a link's own, never its target's)
  // For a file: how many names it has, and with more than one, its identity, so that a walk
  // counts its size once. A system whose listing gives no link count answers 1.
  std::uint32_t links = 1;
  std::uint64_t device = 0, inode = 0;
  // For a file: the bytes the file system has given it (blocks allocated), or kUnknown where
  // the query does not tell it. Only the scan-file writer uses it; the tree keeps none.
  std::uint64_t allocated = kUnknown;
};

// An open folder listing; closes itself when destroyed. A listing opened with OpenSubDir
// must be destroyed before the listing it was opened from.
class DirListing {
 public:
  virtual ~DirListing() = default;
  // The next entry's name without path, "." and ".." included where the file system gives
  // them; nullptr at the end. Throws std::system_error when reading fails.
  virtual const char* Next() = 0;
  // Queries the entry Next() returned last. `path` is its full path (folder path + name).
  // False when the entry can't be queried (vanished, no access). A symbolic link or a
  // reparse point is reported as a file of its own size.
  virtual bool Query(const std::string& path, EntryInfo& info) = 0;
  // Like Query, but only isDirectory is needed: `size` may be left 0. A listing that already
  // knows the entry's kind answers without a query; by default this is Query.
  virtual bool QueryKind(const std::string& path, EntryInfo& info) { return Query(path, info); }
  // Opens the listing of the sub-folder that the entry Next() returned last names; `path` is
  // its full path, ending in the separator. nullptr when it can't be listed. By default the
  // folder is opened by its path; a listing that can open it relative to itself does so, so
  // that neither the path's length nor a link swapped in along the path matters.
  virtual std::unique_ptr<DirListing> OpenSubDir(const std::string& path);
  // True for a listing left empty because its folder is the mount point of a kernel pseudo
  // file system, which a scan does not enter.
  virtual bool IsPseudoMount() const { return false; }

  // The calls a listing can answer from memory, with no call the file system can block:
  // the next Next, Query, QueryKind, or its own closing (destruction). Those that cannot are
  // run on another thread. By default none can.
  enum class Call { kNext, kQuery, kQueryKind, kClose };
  virtual bool AtOnce(Call) const { return false; }
  // OpenSubDir when it needs no such call (a listing read ahead, waited for with the plan's
  // hooks): `done` true and the listing (nullptr when the wait was given up). `done` false:
  // OpenSubDir must run on another thread.
  virtual std::unique_ptr<DirListing> OpenSubDirAtOnce(const std::string& path, bool& done) {
    (void)path;
    done = false;
    return nullptr;
  }
};

// What a caller will ask of a listing and of the folders below it, so that the file system
// can read ahead exactly that. The default is one folder's listing with its entries' kinds.
struct ListingPlan {
  // The caller walks the whole tree below the folder, through OpenSubDir.
  bool subtree = false;
  // With `subtree`: folders this many levels below the folder and deeper are not listed
  // (0: no limit).
  std::int32_t depthLimit = 0;
  // The caller queries entries' sizes (Query), not only their kinds (QueryKind).
  bool sizes = false;
  // What the caller does while it waits for the file system (borrowed for the listing's
  // life; nullptr: it just waits).
  const WaitHooks* waiting = nullptr;
};

// A local NTFS volume opened for reading its blocks, and where a folder lies on it.
struct RawVolume {
  std::unique_ptr<ntfs::BlockSource> blocks;
  // The folder's path below the volume's root as UTF-8 names joined by the separator, without
  // a leading or trailing one; empty for the root.
  std::string folder;
  // The system's walk counts a file at each of its names (its listings give no link count),
  // so a tree read from the table does the same.
  bool everyNameCounts = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens the listing of the folder `path` (it ends in the separator); nullptr when the
  // folder can't be listed. A kernel pseudo file system is listed as an empty folder.
  virtual std::unique_ptr<DirListing> OpenDir(const std::string& path, const ListingPlan& plan) = 0;
  // The volume holding the folder `path` (ending in the separator), opened for raw reading,
  // when it is a local drive this process may read that way (on Windows: elevated); nullptr
  // otherwise. Whether the volume really is NTFS is for its reader to find out. By default,
  // and on POSIX, nullptr: folders are walked. `waiting`: what the caller does while the
  // volume is looked up and opened (nullptr: it just waits); nullptr when the wait was given up.
  virtual std::unique_ptr<RawVolume> OpenVolume(const std::string& path, const WaitHooks* waiting);
};

// Why the folder `path` or one of its entries cannot be read, in the system's words, asked of
// the system again after a scan met the failure (it is rare, so this costs a scan nothing).
std::string WhyNotReadable(const std::string& path);

// The seam the passes use: the system's own unless a test installed another.
FileSystem& CurrentFileSystem();
// Installs `fs` (borrowed; nullptr restores the system's). For tests.
void SetFileSystem(FileSystem* fs);

// The system's own file system, for callers that must not see a test's fake.
FileSystem& SystemFileSystem();

}  // namespace platform
