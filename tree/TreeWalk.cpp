/*
 * Each Next yields one step: the root first, then the top frame's next entry, or a leaving step
 * that pops the frame.
 */
#include "tree/TreeWalk.h"

TreeWalk::TreeWalk(const DirEnt& root) : pendingRoot_(&root) {}

std::optional<TreeWalk::Step> TreeWalk::Next() {
  if (pendingRoot_) {
    stack_.push_back({pendingRoot_, 0});
    pendingRoot_ = nullptr;
    return Step{stack_.back().dir, 0, false};
  }
  if (stack_.empty()) return std::nullopt;
  Frame& top = stack_.back();
  const auto depth = static_cast<std::int32_t>(stack_.size());
  if (top.next >= top.dir->GetCount()) {
    const DirEnt* left = top.dir;
    stack_.pop_back();
    // The folder is left at the depth where it was entered, so the root is left at 0.
    return Step{left, depth - 1, true};
  }
  const ObjEnt* entry = top.dir->GetEntry(top.next++);
  if (!entry->IsFile()) stack_.push_back({static_cast<const DirEnt*>(entry), 0});
  return Step{entry, depth, false};
}

std::int64_t CountUnreadable(const DirEnt& root) {
  std::int64_t count = 0;
  TreeWalk walk(root);
  while (auto step = walk.Next())
    if (!step->leaving && step->entry->IsUnreadable()) ++count;
  return count;
}
