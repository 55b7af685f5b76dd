/*
 * Keeps a stack of open folders, each a store folder number with a running byte total. Files add
 * to the top folder's total. Closing a folder pops it, writes its total into its node, and adds
 * that total to the folder below it.
 */
#include "tree/TreeBuilder.h"

#include <limits>

namespace {

// Clamps at the 64-bit maximum instead of wrapping: a = max - 5, b = 10 gives max.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

TreeBuilder::TreeBuilder(const std::string& rootPath)
    : rootPath_(rootPath), store_(std::make_unique<TreeStore>(rootPath)) {
  // The root is open from the start as folder 0, so a file added before any OpenFolder lands in
  // it.
  open_.push_back({0, 0});
}

void TreeBuilder::AddFile(std::string_view name, std::uint64_t size) {
  Open& top = open_.back();
  store_->AddFile(top.folder, name, size);
  top.total = SaturatingAdd(top.total, size);
}

void TreeBuilder::OpenFolder(std::string_view name) {
  // Doubling: a reservation of one more per folder would copy the stack at every level.
  if (open_.size() == open_.capacity()) open_.reserve(open_.size() * 2 + 16);
  const DirEnt& dir = store_->AddFolder(open_.back().folder, name);
  open_.push_back({dir.Folder(), 0});
}

void TreeBuilder::CloseFolder(bool aborted) {
  // The root is never popped here, only by Finish, so an extra CloseFolder does nothing.
  if (open_.size() > 1) Close(aborted);
}

void TreeBuilder::MarkAborted() {
  if (!open_.empty()) store_->FolderNode(open_.back().folder).bits_ |= ObjEnt::kAbortedBit;
}

void TreeBuilder::MarkUnreadable(const std::string* why) {
  if (open_.empty()) return;
  DirEnt& dir = store_->FolderNode(open_.back().folder);
  // A folder is counted once, and a second mark keeps the first reason.
  if (dir.IsUnreadable()) return;
  if (why) store_->SetWhy(open_.back().folder, *why);
  dir.bits_ |= ObjEnt::kUnreadableBit;
  ++unreadable_;
}

void TreeBuilder::ExplainUnreadable(
    const std::function<std::optional<std::string>(const std::string& path)>& why) {
  if (!store_ || unreadable_ == 0) return;
  for (const std::uint32_t folder : store_->UnexplainedFolders()) {
    const std::optional<std::string> answer = why(store_->FolderNode(folder).GetName());
    // Stops at the first refusal, so every later folder keeps no reason.
    if (!answer) return;
    store_->SetWhy(folder, *answer);
  }
}

void TreeBuilder::Close(bool aborted) {
  const Open closed = open_.back();
  open_.pop_back();
  store_->Close(closed.folder);
  DirEnt& dir = store_->FolderNode(closed.folder);
  dir.SetBytes(closed.total);
  if (aborted) dir.bits_ |= ObjEnt::kAbortedBit;
  if (open_.empty()) return;
  Open& outer = open_.back();
  DirEnt& outerDir = store_->FolderNode(outer.folder);
  // The outer folder's aborted bit is replaced by the closed child's bit, not combined with it.
  outerDir.bits_ = (outerDir.bits_ & ~ObjEnt::kAbortedBit) | (dir.bits_ & ObjEnt::kAbortedBit);
  outer.total = SaturatingAdd(outer.total, closed.total);
}

std::unique_ptr<DirEnt> TreeBuilder::Finish() {
  // After a Finish, store_ is null, so a second Finish returns nullptr.
  if (!store_) return nullptr;
  while (!open_.empty()) Close(false);
  DirEnt* root = store_->Root();
  store_.release();  // the root owns the store now: deleting the root frees it
  return std::unique_ptr<DirEnt>(root);
}
