#include "tree/TreeBuilder.h"

#include <limits>

#include "os/Paths.h"

namespace {

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

TreeBuilder::TreeBuilder(const std::string& rootPath)
    : rootPath_(rootPath), root_(std::make_unique<DirEnt>(rootPath)), path_(rootPath) {
  open_.push_back({root_.get(), path_.size(), 0});
}

void TreeBuilder::AddFile(std::string_view name, std::uint64_t size) {
  Open& top = open_.back();
  path_.resize(top.pathLength);
  path_.append(name);
  top.dir->AddFile(path_, static_cast<double>(size));
  top.total = SaturatingAdd(top.total, size);
}

void TreeBuilder::OpenFolder(std::string_view name) {
  Open& top = open_.back();
  path_.resize(top.pathLength);
  path_.append(name);
  path_.push_back(platform::kPathSeparator);
  DirEnt* dir = top.dir->AddDir(path_);
  open_.push_back({dir, path_.size(), 0});
}

void TreeBuilder::CloseFolder(bool aborted) {
  if (open_.size() > 1) Close(aborted);
}

void TreeBuilder::MarkAborted() {
  if (!open_.empty()) open_.back().dir->Aborted = 1;
}

void TreeBuilder::MarkUnreadable(const std::string* why) {
  if (open_.empty()) return;
  DirEnt* dir = open_.back().dir;
  if (dir->Unreadable) return;
  dir->Unreadable = 1;
  if (why) dir->Why = std::make_unique<std::string>(*why);
  ++unreadable_;
}

void TreeBuilder::Close(bool aborted) {
  const Open closed = open_.back();
  open_.pop_back();
  closed.dir->Size = static_cast<double>(closed.total);
  if (aborted) closed.dir->Aborted = 1;
  if (open_.empty()) return;
  Open& outer = open_.back();
  outer.dir->Aborted = closed.dir->Aborted;
  outer.total = SaturatingAdd(outer.total, closed.total);
}

std::unique_ptr<DirEnt> TreeBuilder::Finish() {
  while (!open_.empty()) Close(false);
  return std::move(root_);
}
