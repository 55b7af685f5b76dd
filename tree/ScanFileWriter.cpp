// Writing a scan file from a finished tree: a TreeWalk feeding the same ScanFileStream that a
// scan feeds as it runs, so both write one format in one place. The tree keeps leaf names,
// counted sizes and the unreadable marks, and that is what the file gets.

#include "tree/ScanFile.h"
#include "tree/ScanFileStream.h"
#include "tree/TreeWalk.h"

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
    if (entry.IsFile()) {
      // The tree keeps a file's counted size (a later name of a hard-linked file holds 0) and
      // no identity, so that size is what the file gets.
      platform::EntryInfo info;
      info.size = entry.GetBytes();
      info.allocated = platform::EntryInfo::kUnknown;
      file.AddFile(entry.GetLeafName(), info, info.size);
      continue;
    }
    file.OpenFolder(entry.GetLeafName());
    if (entry.IsUnreadable()) file.MarkUnreadable();
  }
  file.Finish();
}
