// The table's folders walked depth first with an explicit stack (no recursion, any depth).
#include "tree/MftScan.h"

#include <unordered_set>
#include <vector>

#include "tree/TreeBuilder.h"

namespace {
constexpr std::uint64_t kEntriesPerCheck = 4096;
}

std::unique_ptr<DirEnt> BuildFromMft(const platform::ntfs::MftFiles& files,
                                     const std::string& rootPath, std::uint64_t folder,
                                     const MftTreeOptions& options) {
  TreeBuilder builder(rootPath);
  if (files.SkippedRecords() > 0) {
    const std::string why = std::to_string(files.SkippedRecords()) +
                            " records of the Master File Table could not be read (" +
                            files.FirstSkipReason() + ")";
    builder.MarkUnreadable(&why);
  }
  struct Open {
    std::size_t next, last;
  };
  std::vector<Open> open;
  std::vector<bool> entered(files.RecordCount());  // a bit per record of the table
  std::unordered_set<std::uint64_t> linksSeen;     // only files with several names
  if (folder < entered.size()) entered[folder] = true;
  const auto [first, last] = files.Children(folder);
  open.push_back({first, last});
  std::string name;
  std::uint64_t added = 0;
  while (!open.empty()) {
    if (options.keepGoing && ++added % kEntriesPerCheck == 0 && !options.keepGoing()) {
      for (std::size_t level = 1; level < open.size(); ++level) builder.CloseFolder(true);
      builder.MarkAborted();
      break;
    }
    Open& top = open.back();
    if (top.next == top.last) {
      open.pop_back();
      if (!open.empty()) builder.CloseFolder(false);
      continue;
    }
    const platform::ntfs::MftFiles::Child child = files.ChildAt(top.next++, name);
    if (child.folder) {
      // A folder reached twice (a damaged table: folders have one name) is shown empty and
      // unreadable the second time, never looped through.
      builder.OpenFolder(name);
      if (!entered[child.record]) {
        entered[child.record] = true;
        const auto [from, to] = files.Children(child.record);
        open.push_back({from, to});
      } else {
        static const std::string kTwice =
            "the Master File Table gives this folder a second name: it is damaged";
        builder.MarkUnreadable(&kTwice);
        builder.CloseFolder(false);
      }
    } else {
      const bool counted =
          !child.linked || options.everyNameCounts || linksSeen.insert(child.record).second;
      builder.AddFile(name, counted ? child.size : 0);
    }
  }
  return builder.Finish();
}
