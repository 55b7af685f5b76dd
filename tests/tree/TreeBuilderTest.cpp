// The tree builder that every producer feeds, and the in-order walk every reader uses.
#include <gtest/gtest.h>

#include <string>

#include "os/Paths.h"
#include "tree/TreeBuilder.h"
#include "tree/TreeWalk.h"

namespace {

// The separator as a one-character string. Folder names in the walk's output end with it, so every
// expected path below is built from it and the test reads the same on each platform.
const std::string kSep(1, platform::kPathSeparator);

// One line per step: depth, "+" entering or "-" leaving, the path, its size, "!" if aborted.
std::string Walked(const DirEnt& root) {
  // Each step of the walk appends one line. A folder gives two lines, one entering and one
  // leaving. A file gives only an entering line. The size goes through long long, so a fractional
  // part would be cut off.
  std::string text;
  TreeWalk walk(root);
  // Next returns an empty step once the walk has left the root, which ends the loop.
  while (auto step = walk.Next()) {
    text += std::to_string(step->depth) + (step->leaving ? " - " : " + ") + step->entry->GetName() +
            " " + std::to_string(static_cast<long long>(step->entry->GetSize())) +
            (step->entry->IsAborted() ? " !" : "") + "\n";
  }
  return text;
}

TEST(TreeBuilderTest, BuildsPathsAndSumsAndTheWalkGivesThemBackInOrder) {
  const std::string r = "r" + kSep;
  // The root's name is "r" plus the separator. Each added name is joined to the path of the folder
  // open at that moment, so "a" becomes "r/a" and the folder "d" becomes "r/d/".
  TreeBuilder builder(r);
  builder.AddFile("a", 1);
  builder.OpenFolder("d");
  builder.AddFile("b", 2);
  builder.OpenFolder("e");
  builder.CloseFolder(false);
  builder.AddFile("c", 4);
  builder.CloseFolder(false);
  builder.AddFile("z", 8);
  // Finish hands the finished tree to the caller, and the builder keeps no root afterwards.
  const std::unique_ptr<DirEnt> root = builder.Finish();
  EXPECT_EQ(builder.Root(), nullptr);
  const std::string d = r + "d" + kSep, e = d + "e" + kSep;
  // The sums work out as follows. The folder e is empty, so it is 0. The folder d holds b and e,
  // so it is 2 + 0 + 4 = 6. The root holds a, d and z, so it is 1 + 6 + 8 = 15.
  EXPECT_EQ(Walked(*root), "0 + " + r + " 15\n" +      //
                               "1 + " + r + "a 1\n" +  //
                               "1 + " + d + " 6\n" +   //
                               "2 + " + d + "b 2\n" +  //
                               "2 + " + e + " 0\n" +   //
                               "2 - " + e + " 0\n" +   //
                               "2 + " + d + "c 4\n" +  //
                               "1 - " + d + " 6\n" +   //
                               "1 + " + r + "z 8\n" +  //
                               "0 - " + r + " 15\n");
  // Entries keep the order they were added in: index 0 is the file a and index 1 is the folder d.
  EXPECT_EQ(root->GetEntry(1)->GetName(), d);
  // GetEntry gives the base type, so the cast is needed to reach GetParent. Each folder links back
  // to the folder that holds it.
  EXPECT_EQ(static_cast<const DirEnt*>(root->GetEntry(1))->GetParent(), root.get());
}

TEST(TreeBuilderTest, AFolderTakesOverTheFlagOfTheSubFolderItClosedLast) {
  struct Case {
    const char* name;
    bool first, second, expected;
  } cases[] = {
      {"aborted, then complete", true, false, false},
      {"complete, then aborted", false, true, true},
  };
  // Neither case ORs the two flags. The root takes the flag of b, the folder closed last: true
  // then false gives false, and false then true gives true.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TreeBuilder builder("r" + kSep);
    builder.OpenFolder("a");
    builder.CloseFolder(c.first);
    builder.OpenFolder("b");
    builder.CloseFolder(c.second);
    const auto root = builder.Finish();
    EXPECT_EQ(root->IsAborted(), c.expected);
    // The first sub-folder keeps the flag it was closed with, whatever happens to its parent.
    EXPECT_EQ(root->GetEntry(0)->IsAborted(), c.first);
  }
  // The root is marked, never closed, by its own producer.
  TreeBuilder builder("r" + kSep);
  builder.MarkAborted();
  EXPECT_EQ(builder.Finish()->IsAborted(), 1);
}

TEST(TreeBuilderTest, SumsAreExactIntegersAndSaturate) {
  // 2^53 is the point past which a double no longer holds every integer. Summing in doubles would
  // round 2^53 + 1 back down to 2^53 twice over. Only an integer sum converted at the end gives
  // exactly 2^53 + 2.
  const std::uint64_t big = std::uint64_t{1} << 53;
  TreeBuilder builder("r" + kSep);
  builder.AddFile("big", big);
  builder.AddFile("one", 1);
  builder.AddFile("two", 1);
  EXPECT_EQ(builder.Finish()->GetSize(), static_cast<double>(big + 2));

  TreeBuilder full("r" + kSep);
  // UINT64_MAX + 5 would wrap around to 4. The sum stops at UINT64_MAX instead.
  full.AddFile("a", UINT64_MAX);
  full.AddFile("b", 5);
  EXPECT_EQ(full.Finish()->GetSize(), static_cast<double>(UINT64_MAX));
}

TEST(TreeBuilderTest, AChainOfFiveThousandFoldersIsBuiltWalkedAndFreed) {
  constexpr int kLevels = 5000;  // far past what a recursive walk on a small stack survives
  TreeBuilder builder("r" + kSep);
  // None of these folders is ever closed; Finish still returns a root whose size includes the
  // file.
  for (int i = 0; i < kLevels; ++i) builder.OpenFolder("d");
  builder.AddFile("f", 3);
  auto root = builder.Finish();
  int deepest = 0, steps = 0;
  TreeWalk walk(*root);
  while (auto step = walk.Next()) {
    deepest = std::max<int>(deepest, step->depth);
    ++steps;
  }
  // The root is at depth 0 and the folders at 1 to 5000, so the file sits at 5001.
  EXPECT_EQ(deepest, kLevels + 1);
  // The root and the 5000 folders each give an entering and a leaving step, which is 2 × 5001. The
  // file adds 1, for 10003 steps in all.
  EXPECT_EQ(steps, 2 * (kLevels + 1) + 1);
  EXPECT_EQ(root->GetSize(), 3.0);
  // The reset frees the whole chain inside the test, so any trouble with the depth shows up here.
  root.reset();
}

}  // namespace
