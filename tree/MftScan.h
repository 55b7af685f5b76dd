// A size tree from an NTFS volume's Master File Table (os/NtfsMft.h) instead of a folder walk.
// The table's folders are walked from one folder down, each in the order the system lists it,
// and fed to a TreeBuilder, so the tree is the one the walk would build: the same entries (no
// file-system files, a reparse point a file of its own size), each file at its data stream's
// length, a file with several names counted at the first name met and 0 at the others.
// Records the table could not give (written while read, damaged) may hide entries anywhere:
// the root is then marked unreadable with the reason, so the total is never taken as complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "os/NtfsMft.h"
#include "tree/SizeTree.h"

// The tree below the folder record `folder` of `files` (borrowed), rooted at `rootPath` (ending
// in the separator).
std::unique_ptr<DirEnt> BuildFromMft(const platform::ntfs::MftFiles& files,
                                     const std::string& rootPath,
                                     std::uint64_t folder = platform::ntfs::MftFiles::kRootRecord);
