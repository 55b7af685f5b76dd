// The two scan passes of a ScanSession. The counting pass lists the top kCountDepthLimit levels
// to count their entries (the progress denominator); the sizing pass lists the whole tree and
// sums the sizes, a file with several names (hard links) counted at the first the walk meets. Both
// are one walk, depth first in listing order, feeding a ScanOutput: the TreeBuilder, and for a
// scan written as it runs, the scan-file stream beside it. The walk keeps the folders it
// is inside on a stack of its own instead of the call stack, so a tree of any depth takes no more
// stack than a flat one, and one path buffer serves every level.
//
// Each folder's pass behaves as a recursive pass would: it pumps the message queue once per
// listed entry, and after each handled entry tests the session's stop request, set by a
// handler the pump ran. An error while one entry is handled ends only that folder's pass, which
// closes its listing, marks itself aborted and hands its result to the enclosing pass; an error
// before a folder's listing loop counts as an error of the enclosing pass's entry, or reaches
// the caller for the root.
//
// The file system answers on threads of its own; while a pass waits for it, the seam runs the
// session's wait pump every few milliseconds and gives the wait up once a stop is requested
// (os/Waiting.h). A wait given up reads as the end of the folder, or as an entry or folder
// that cannot be read, so the walk unwinds as a stop makes it.
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "os/FileSystem.h"
#include "os/Paths.h"
#include "os/Waiting.h"
#include "tree/HardLinks.h"
#include "tree/ScanOutput.h"
#include "tree/ScanSession.h"

namespace {

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void Increment(std::int32_t& counter) {
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

// A folder the walk is inside: its listing, the length of its path in the path buffer, and
// its depth below the scanned folder.
struct OpenFolder {
  std::unique_ptr<platform::DirListing> listing;
  std::size_t base;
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

platform::WaitHooks ScanSession::WaitingHooks() {
  platform::WaitHooks hooks;
  hooks.pump = waitPump_;
  hooks.stopped = [this] { return stopRequested_; };
  hooks.waitingOn = waiting_;
  return hooks;
}

class ScanWalk {
 public:
  ScanWalk(ScanSession& session, bool sizing)
      : session_(session), sizing_(sizing), waiting_(session.WaitingHooks()) {}

  void Run(const std::string& folder, ScanOutput& out, std::int32_t depth) {
    path_ = folder;
    const platform::ListingPlan plan{true, sizing_ ? 0 : kCountDepthLimit, sizing_, &waiting_};
    if (!folder.empty() && Listable(depth)) {
      if (auto listing = platform::CurrentFileSystem().OpenDir(path_, plan)) {
        if (listing->IsPseudoMount()) out.MarkPseudoMount();
        open_.stack.push_back({std::move(listing), path_.size(), depth});
      } else if (sizing_) {
        out.MarkUnreadable();
      }
    }
    Walk(out);
  }

 private:
  bool Listable(std::int32_t depth) const { return sizing_ || depth < kCountDepthLimit; }

  void Walk(ScanOutput& out) {
    platform::EntryInfo info;
    // Ends the innermost folder's pass. The root stays open in the builder until Finish.
    auto finish = [&](bool aborted) {
      open_.stack.back().listing.reset();
      open_.stack.pop_back();
      if (open_.stack.empty()) {
        if (aborted) out.MarkAborted();
      } else {
        out.CloseFolder(aborted);
      }
    };
    bool returned = false;  // a sub-folder's pass has just ended
    while (!open_.stack.empty()) {
      OpenFolder& top = open_.stack.back();
      try {
        if (returned) {
          returned = false;
          if (session_.stopRequested_) {
            finish(true);
            returned = true;
            continue;
          }
        }
        const char* name = top.listing->Next();
        if (!name) {
          finish(false);
          returned = true;
          continue;
        }
        session_.Pump();
        if (IsDotOrDotDot(name)) continue;
        if (sizing_) {
          if (top.depth <= 3) Increment(session_.entriesScanned_);
          session_.ReportProgress(
              ProgressPercent(session_.entriesScanned_, session_.entriesCounted_));
        } else {
          Increment(session_.entriesCounted_);
        }
        path_.resize(top.base);
        path_.append(name);
        info = {};
        const bool found =
            sizing_ ? top.listing->Query(path_, info) : top.listing->QueryKind(path_, info);
        if (!found) {
          // An entry that vanished or cannot be queried is left out, and its folder is marked
          // as not wholly read.
          if (sizing_) out.LeaveOut(std::string_view(path_).substr(top.base));
          continue;
        }
        if (info.isDirectory) {
          // The name as kept in the path: the listing's own may not outlive the query.
          const std::size_t nameLength = path_.size() - top.base;
          path_.push_back(platform::kPathSeparator);
          out.OpenFolder(std::string_view(path_).substr(top.base, nameLength));
          // An error setting up the sub-folder's pass is an error of this folder's entry: the
          // sub-folder stays, empty, and this folder's pass ends.
          try {
            std::unique_ptr<platform::DirListing> listing;
            const bool listable = Listable(top.depth + 1);
            if (listable) listing = top.listing->OpenSubDir(path_);
            if (!listing) {
              // A folder the walk should list and cannot: kept, empty, and marked.
              if (listable && sizing_) out.MarkUnreadable();
              out.CloseFolder(false);
              returned = true;
              continue;
            }
            if (listing->IsPseudoMount()) out.MarkPseudoMount();
            // The sub-folder is the innermost now, and `top` is no longer valid.
            open_.stack.push_back({std::move(listing), path_.size(), top.depth + 1});
          } catch (const std::system_error& e) {
            // The system refused the sub-folder (no descriptor left): it is marked, and the
            // error ends this folder's pass as any error of one of its entries does.
            if (sizing_) out.MarkUnreadable();
            out.CloseFolder(false);
            throw std::runtime_error(e.what());
          } catch (...) {
            out.CloseFolder(false);
            throw;
          }
          continue;
        }
        // A file with more names than this one counts at the first name the walk meets.
        std::uint64_t size = sizing_ ? info.size : 0;
        if (size > 0 && info.links > 1 && !links_.FirstSight(info.device, info.inode)) size = 0;
        out.AddFile(std::string_view(path_).substr(top.base), info, size);
        if (session_.stopRequested_) {
          finish(true);
          returned = true;
        }
      } catch (const std::system_error&) {
        // The folder's listing broke off: what was read stays, and the folder is marked. No
        // reason is kept here (that would allocate on the way out of an error): the folder asks
        // the system when its reason is wanted.
        if (sizing_) out.MarkUnreadable();
        finish(true);
        returned = true;
      } catch (const std::exception&) {
        finish(true);
        returned = true;
      }
    }
  }

  ScanSession& session_;
  const bool sizing_;
  platform::WaitHooks waiting_;  // before open_: the listings borrow it
  OpenFolders open_;
  HardLinks links_;   // the multiply-linked files met so far
  std::string path_;  // the folder's path, then the entry's, built in one buffer for all levels
};

void ScanSession::CountInto(TreeBuilder& builder, std::int32_t depth) {
  BuilderOutput out(builder);
  ScanWalk(*this, false).Run(builder.RootPath(), out, depth);
}

void ScanSession::SizeInto(TreeBuilder& builder, std::int32_t depth, ScanOutput* copy) {
  BuilderOutput tree(builder);
  if (copy) {
    BothOutputs both(tree, *copy);
    ScanWalk(*this, true).Run(builder.RootPath(), both, depth);
  } else {
    ScanWalk(*this, true).Run(builder.RootPath(), tree, depth);
  }
  unreadable_ = builder.UnreadableFolders();
}

void ScanSession::SizeWalk(const std::string& folder, ScanOutput& out) {
  ScanWalk(*this, true).Run(folder, out, 0);
}

std::unique_ptr<DirEnt> ScanSession::CountPass(const std::string& folder, std::int32_t depth) {
  TreeBuilder builder(folder);
  CountInto(builder, depth);
  return builder.Finish();
}

std::unique_ptr<DirEnt> ScanSession::SizePass(const std::string& folder, std::int32_t depth,
                                              ScanOutput* copy) {
  TreeBuilder builder(folder);
  SizeInto(builder, depth, copy);
  // Why each folder could not be read is asked of the system now, off this thread while the
  // session waits pumping, so that a tooltip later asks nothing a disk could hold up.
  if (unreadable_ > 0 && !stopRequested_) {
    const platform::WaitHooks hooks = WaitingHooks();
    platform::Lane lane;
    builder.ExplainUnreadable([&](const std::string& path) {
      return lane.Await([path] { return platform::WhyNotReadable(path); }, &hooks, path);
    });
  }
  return builder.Finish();
}
