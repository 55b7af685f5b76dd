// The two scan passes over a folder: CountEntries lists the top four levels to count their
// entries (the progress denominator); Scan lists the whole tree, adds a node per entry and
// sums the sizes. Both are one walk, depth first in listing order. The walk keeps the folders
// it is inside on a stack of its own instead of the call stack, so a tree of any depth takes
// no more stack than a flat one, and one path buffer serves every level.
//
// Each folder's pass behaves as a recursive pass would: it pumps the message queue once per
// listed entry, and after each handled entry tests StopRequested, set by a handler the pump
// ran. An error while one entry is handled ends only that folder's pass, which closes its
// listing, marks itself Aborted and hands its result to the enclosing pass; an error before a
// folder's listing loop counts as an error of the enclosing pass's entry, or reaches the
// caller for the root.
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "os/FileSystem.h"
#include "os/Paths.h"
#include "tree/ScanHooks.h"
#include "tree/ScanPasses.h"
#include "tree/SizeTree.h"

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void Increment(std::int32_t& counter) {
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

// A folder the walk is inside: its listing, the length of its path in the path buffer, and
// the running total of what it has handled.
struct OpenFolder {
  DirEnt* dir;
  std::unique_ptr<platform::DirListing> listing;
  std::size_t base;
  double total;
  std::int32_t depth;
};

// The folders the walk is inside, outermost first. Their listings close innermost first,
// however the walk ends.
struct OpenFolders {
  std::vector<OpenFolder> stack;
  ~OpenFolders() {
    while (!stack.empty()) stack.pop_back();
  }
};

}  // namespace

void DirEnt::CountEntries(std::int32_t depth) {
  Walk(depth, false);
}

void DirEnt::Scan(std::int32_t depth) {
  Walk(depth, true);
}

void DirEnt::Walk(std::int32_t depth, bool sizing) {
  OpenFolders open;
  std::string path;  // the folder's path, then the entry's, built in one buffer for all levels
  platform::EntryInfo info;

  // A folder's steps before its listing loop. False when it has nothing to list.
  auto begin = [&](DirEnt* dir, std::int32_t level, platform::DirListing* outer) {
    if (!sizing && level >= kCountDepthLimit) return false;
    if (!dir->Name || dir->Name[0] == '\0') return false;
    if (dir->Count > 0) dir->Clear();
    dir->Aborted = 0;
    std::unique_ptr<platform::DirListing> listing =
        outer ? outer->OpenSubDir(path) : platform::CurrentFileSystem().OpenDir(path);
    if (!listing) return false;
    open.stack.push_back({dir, std::move(listing), path.size(), 0.0, level});
    return true;
  };
  // Ends the innermost folder's pass; returns the folder, for the enclosing pass to take over.
  auto finish = [&](bool aborted) {
    OpenFolder& top = open.stack.back();
    top.listing.reset();
    if (sizing) top.dir->Size = top.total;
    if (aborted) top.dir->Aborted = 1;
    DirEnt* dir = top.dir;
    open.stack.pop_back();
    return dir;
  };

  path.assign(Name ? Name.get() : "");
  if (!begin(this, depth, nullptr)) return;
  DirEnt* returned = nullptr;  // a sub-folder whose pass has just ended
  while (!open.stack.empty()) {
    OpenFolder& top = open.stack.back();
    try {
      if (returned) {
        top.dir->Aborted = returned->IsAborted();
        if (sizing) top.total += returned->GetSize();
        returned = nullptr;
        if (StopRequested) {
          returned = finish(true);
          continue;
        }
      }
      const char* name = top.listing->Next();
      if (!name) {
        returned = finish(false);
        continue;
      }
      PumpMessages();
      if (IsDotOrDotDot(name)) continue;
      if (sizing) {
        if (top.depth <= 3) Increment(EntriesScanned);
        SetProgress(ProgressPercent(EntriesScanned, EntriesCounted));
      } else {
        Increment(EntriesCounted);
      }
      path.resize(top.base);
      path.append(name);
      const bool found =
          sizing ? top.listing->Query(path, info) : top.listing->QueryKind(path, info);
      if (!found) continue;
      if (info.isDirectory) {
        path.push_back(platform::kPathSeparator);
        DirEnt* sub = top.dir->AddDir(path);
        // On success the sub-folder is the innermost now, and `top` is no longer valid.
        if (!begin(sub, top.depth + 1, top.listing.get())) returned = sub;
        continue;
      }
      const double size = sizing ? static_cast<double>(info.size) : 0.0;
      top.total += size;
      top.dir->AddFile(path, size);
      if (StopRequested) returned = finish(true);
    } catch (const std::exception&) {
      returned = finish(true);
    }
  }
}
