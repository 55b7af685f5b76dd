// A size tree from an NTFS volume's Master File Table (os/NtfsMft.h) instead of a folder walk.
// The table's folders are walked from one folder down, each in the order the system lists it,
// and fed to a TreeBuilder, so the tree is the one the walk would build: the same entries (no
// file-system files, a reparse point a file of its own size), each file at its data stream's
// length, a file with several names counted as the system's walk counts it (see
// MftTreeOptions).
// Records the table could not give (written while read, damaged) may hide entries anywhere:
// the root is then marked unreadable with the reason, so the total is never taken as complete.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "os/NtfsMft.h"
#include "tree/SizeTree.h"

struct MftTreeOptions {
  // A file with several names: counted at every name, as a walk whose listings give no link
  // count counts it (Windows); otherwise at the first name met and 0 at the others (POSIX).
  bool everyNameCounts = false;
  // Asked every few thousand entries; false stops the build, and the tree so far comes back
  // with its open folders marked aborted.
  std::function<bool()> keepGoing;
};

// The tree below the folder record `folder` of `files` (borrowed), rooted at `rootPath` (ending
// in the separator).
std::unique_ptr<DirEnt> BuildFromMft(const platform::ntfs::MftFiles& files,
                                     const std::string& rootPath,
                                     std::uint64_t folder = platform::ntfs::MftFiles::kRootRecord,
                                     const MftTreeOptions& options = {});
