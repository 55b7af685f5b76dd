// The one way a size tree is filled. A producer (the scan passes, a scan-file reader) tells the
// builder what it finds, in tree order, by leaf name: a file with its size, a folder opened,
// then its entries, then the folder closed. The builder stores each entry by its leaf name in
// the tree's store (SizeTree.h), which keeps a folder's children waiting until the folder is
// closed and then puts them together; it sums each folder's size from its entries in 64-bit
// integers, and carries the aborted flag up:
// a folder closed as aborted is marked, and the folder around it takes over the flag of the
// sub-folder it has just closed. Finish closes what is still open and hands the tree over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tree/SizeTree.h"

class TreeBuilder {
 public:
  // A tree whose root folder is `rootPath` (ending in the separator); the root is open.
  explicit TreeBuilder(const std::string& rootPath);

  // Adds a file to the innermost open folder.
  void AddFile(std::string_view name, std::uint64_t size);
  // Adds a folder to the innermost open folder and opens it: what follows goes into it.
  void OpenFolder(std::string_view name);
  // Closes the innermost open folder below the root: its size becomes the sum of its entries,
  // `aborted` marks it, and the folder around it takes over its flag.
  void CloseFolder(bool aborted);
  // Marks the innermost open folder aborted without closing it.
  void MarkAborted();
  // Marks the innermost open folder as one that could not be read, with the reason when one is
  // known (without, the folder asks the system when its reason is wanted). Allocates only for
  // a reason. Counted in UnreadableFolders.
  void MarkUnreadable(const std::string* why = nullptr);
  std::int64_t UnreadableFolders() const { return unreadable_; }
  // Asks `why` for the reason of each folder marked without one, by its path, and keeps the
  // answers. Once `why` gives none (the asking was given up), the rest keep none.
  void ExplainUnreadable(
      const std::function<std::optional<std::string>(const std::string& path)>& why);

  // The tree as built so far, for a producer that must look back at it (nullptr once
  // finished), and the root's path.
  const DirEnt* Root() const { return store_ ? store_->Root() : nullptr; }
  const std::string& RootPath() const { return rootPath_; }

  // Closes every folder still open (the root last, none aborted) and hands the tree over.
  std::unique_ptr<DirEnt> Finish();

 private:
  struct Open {
    std::uint32_t folder;  // its folder number in the store
    std::uint64_t total;
  };
  void Close(bool aborted);

  std::string rootPath_;
  std::unique_ptr<TreeStore> store_;  // handed over with the root by Finish
  std::vector<Open> open_;
  std::int64_t unreadable_ = 0;
};
