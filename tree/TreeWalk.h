// The in-order walk of a finished tree, for every reader that wants all of it (the scan tool's
// dump, exports, benchmarks, tests): the root, then each entry in GetEntry order, a folder's
// whole subtree before its next sibling, and a step leaving each folder after its last entry.
// It keeps its own stack, so a tree of any depth takes no call stack.
//
//   TreeWalk walk(*root);
//   while (auto step = walk.Next()) { ... step->entry, step->depth, step->leaving ... }
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tree/SizeTree.h"

class TreeWalk {
 public:
  struct Step {
    const ObjEnt* entry;  // a file, or a folder entered or left
    std::int32_t depth;   // 0 for the root
    bool leaving;         // true once per folder, after its entries
  };

  explicit TreeWalk(const DirEnt& root);

  std::optional<Step> Next();

 private:
  struct Frame {
    const DirEnt* dir;
    std::int32_t next;
  };
  const DirEnt* pendingRoot_;
  std::vector<Frame> stack_;
};

// The folders of the tree below `root`, itself included, that could not be read.
std::int64_t CountUnreadable(const DirEnt& root);
