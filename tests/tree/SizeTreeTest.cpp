// The size tree as its readers see it: an empty root, sizes and flags of files and folders,
// children in the order they were added with null outside the range, parents, full paths
// built from the folders above, and trees of many entries and great depth, whose folders'
// children move between the builder's pages while they grow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/Paths.h"
#include "tree/SizeTree.h"
#include "tree/TreeBuilder.h"

namespace {

const std::string kSep(1, platform::kPathSeparator);

TEST(SizeTreeTest, ANewRootIsEmpty) {
  const std::string a = kSep + "a" + kSep;
  const std::unique_ptr<DirEnt> dir = TreeBuilder(a).Finish();
  EXPECT_EQ(dir->GetCount(), 0);
  EXPECT_EQ(dir->GetSize(), 0.0);
  EXPECT_EQ(dir->IsAborted(), 0);
  EXPECT_EQ(dir->IsUnreadable(), 0);
  EXPECT_EQ(dir->IsFile(), 0);
  EXPECT_EQ(dir->GetParent(), nullptr);
  EXPECT_EQ(dir->GetEntry(0), nullptr);
  EXPECT_EQ(dir->GetName(), a);
}

TEST(SizeTreeTest, FilesAndFoldersKeepTheirSizesFlagsAndParents) {
  const std::string a = kSep + "a" + kSep;
  TreeBuilder builder(a);
  builder.AddFile("f.bin", 1536);
  builder.OpenFolder("s");
  builder.CloseFolder(false);
  // 2^53 + 1 is not a double: the size is the nearest one.
  builder.AddFile("huge", (std::uint64_t{1} << 53) + 1);
  const std::unique_ptr<DirEnt> dir = builder.Finish();
  ASSERT_EQ(dir->GetCount(), 3);
  const ObjEnt* file = dir->GetEntry(0);
  EXPECT_EQ(file->IsFile(), 1);
  EXPECT_EQ(file->IsAborted(), 0);
  EXPECT_EQ(file->GetSize(), 1536.0);
  EXPECT_EQ(file->GetName(), a + "f.bin");
  const auto* sub = static_cast<const DirEnt*>(dir->GetEntry(1));
  EXPECT_EQ(sub->IsFile(), 0);
  EXPECT_EQ(sub->GetParent(), dir.get());
  EXPECT_EQ(sub->GetName(), a + "s" + kSep);
  EXPECT_EQ(sub->GetCount(), 0);
  EXPECT_EQ(dir->GetEntry(2)->GetSize(), 9007199254740992.0);
  EXPECT_EQ(dir->GetSize(), 1536.0 + 9007199254740992.0);
}

// Every folder's children, in order, with sizes and names, checked against what was added.
struct Expected {
  std::string path;
  bool file;
  std::uint64_t size;
  std::vector<Expected> children;
};

void Add(TreeBuilder& builder, const Expected& folder) {
  for (const Expected& child : folder.children) {
    const std::string leaf = child.path.substr(
        folder.path.size(), child.path.size() - folder.path.size() - (child.file ? 0 : 1));
    if (child.file) {
      builder.AddFile(leaf, child.size);
    } else {
      builder.OpenFolder(leaf);
      Add(builder, child);
      builder.CloseFolder(false);
    }
  }
}

std::uint64_t Sum(Expected& folder) {
  if (folder.file) return folder.size;
  folder.size = 0;
  for (Expected& child : folder.children) folder.size += Sum(child);
  return folder.size;
}

void Check(const Expected& expected, const ObjEnt& actual, const DirEnt* parent) {
  ASSERT_EQ(actual.GetName(), expected.path);
  ASSERT_EQ(actual.IsFile(), expected.file ? 1 : 0) << expected.path;
  ASSERT_EQ(actual.GetSize(), static_cast<double>(expected.size)) << expected.path;
  if (expected.file) return;
  const auto& dir = static_cast<const DirEnt&>(actual);
  ASSERT_EQ(dir.GetParent(), parent) << expected.path;
  const auto count = static_cast<std::int32_t>(expected.children.size());
  ASSERT_EQ(dir.GetCount(), count) << expected.path;
  EXPECT_EQ(dir.GetEntry(-1), nullptr);
  EXPECT_EQ(dir.GetEntry(count), nullptr);
  for (std::int32_t i = 0; i < count; ++i)
    Check(expected.children[static_cast<std::size_t>(i)], *dir.GetEntry(i), &dir);
}

// A root of `n` entries, every third a folder; some folders hold a few entries, and one holds
// a large folder itself, so that large and small folders close while others are still open.
Expected WideTree(const std::string& root, int n) {
  Expected tree{root, false, 0, {}};
  for (int i = 0; i < n; ++i) {
    const std::string name = root + "e" + std::to_string(i);
    if (i % 3) {
      tree.children.push_back({name, true, static_cast<std::uint64_t>(i), {}});
      continue;
    }
    Expected folder{name + kSep, false, 0, {}};
    const int inside = i == 3000 ? 9000 : i % 7;
    for (int j = 0; j < inside; ++j)
      folder.children.push_back({folder.path + "f" + std::to_string(j), true, 1, {}});
    if (i == 3000) {
      Expected big{folder.path + "big" + kSep, false, 0, {}};
      for (int j = 0; j < 12000; ++j)
        big.children.push_back({big.path + "b" + std::to_string(j), true, 2, {}});
      folder.children.insert(folder.children.begin() + 17, std::move(big));
    }
    tree.children.push_back(std::move(folder));
  }
  Sum(tree);
  return tree;
}

TEST(SizeTreeTest, ChildrenKeepTheirOrderInFoldersLargeAndSmall) {
  const std::string root = kSep + "w" + kSep;
  const Expected expected = WideTree(root, 10000);
  TreeBuilder builder(root);
  Add(builder, expected);
  const std::unique_ptr<DirEnt> tree = builder.Finish();
  Check(expected, *tree, nullptr);
}

TEST(SizeTreeTest, AVeryDeepTreeGivesFullPathsAndIsDeletedWithoutRecursion) {
  // Deep enough that one stack frame per level would overflow the stack.
  const int depth = 300000;
  TreeBuilder builder(kSep);
  for (int i = 0; i < depth; ++i) {
    builder.AddFile("f", 1);
    builder.OpenFolder("d");
  }
  builder.AddFile("leaf", 1);
  std::unique_ptr<DirEnt> root = builder.Finish();
  EXPECT_EQ(root->GetSize(), depth + 1.0);
  const DirEnt* dir = root.get();
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(dir->GetCount(), 2);
    const auto* sub = static_cast<const DirEnt*>(dir->GetEntry(1));
    ASSERT_EQ(sub->GetParent(), dir);
    dir = sub;
  }
  std::string path = kSep;
  for (int i = 0; i < depth; ++i) path += "d" + kSep;
  EXPECT_EQ(dir->GetName(), path);
  EXPECT_EQ(dir->GetEntry(0)->GetName(), path + "leaf");
  root.reset();
}

}  // namespace
