// Writing a scan file from a finished tree: a TreeWalk feeding the same ScanFileStream that a
// scan feeds as it runs, so both write one format in one place. The tree keeps leaf names,
// counted sizes and the unreadable marks, and that is what the file gets.

#include "os/Paths.h"
#include "tree/ScanFile.h"
#include "tree/ScanFileStream.h"
#include "tree/TreeWalk.h"

namespace {

// The last component of a path held by the tree ("/a/b/" and "/a/b" both give "b").
std::string_view LeafName(const std::string& path) {
  std::string_view p(path);
  if (p.size() > 1 && p.back() == platform::kPathSeparator) p.remove_suffix(1);
  const auto cut = p.find_last_of(platform::kPathSeparator);
  return cut == std::string_view::npos ? p : p.substr(cut + 1);
}

}  // namespace

void WriteScanFile(const DirEnt& root, const std::string& path) {
  ScanFileStream file(path, root.GetName());
  if (root.IsUnreadable()) file.MarkUnreadable();
  TreeWalk walk(root);
  walk.Next();  // the root: the stream has written it
  while (auto step = walk.Next()) {
    const ObjEnt& entry = *step->entry;
    if (step->leaving) {
      if (step->depth > 0) file.CloseFolder(false);
      continue;
    }
    const std::string name = entry.GetName();
    if (entry.IsFile()) {
      // The tree keeps a file's counted size (a later name of a hard-linked file holds 0) and
      // no identity, so that size is what the file gets.
      platform::EntryInfo info;
      info.size = static_cast<std::uint64_t>(entry.GetSize());
      info.allocated = platform::EntryInfo::kUnknown;
      file.AddFile(LeafName(name), info, info.size);
      continue;
    }
    file.OpenFolder(LeafName(name));
    if (entry.IsUnreadable()) file.MarkUnreadable();
  }
  file.Finish();
}
