// The column layout at the edge of the smallest drawn band, in folders large enough that a
// band's share is computed from sizes far apart: the walk passes over small entries without
// the division, and must still yield exactly the entries whose share is above kBandMin.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/view/ViewFixtures.h"
#include "view/BandWalk.h"
#include "view/ChartGeometry.h"

namespace testing_view {
namespace {

TEST(BandWalk, EntriesAtTheSmallestBandAreTakenExactlyWhenTheirShareIsAboveIt) {
  for (const int height : {490, 977, 4096}) {
    for (const std::uint64_t total :
         {std::uint64_t{1} << 40, std::uint64_t{999'999'999'937}, std::uint64_t{1} << 60}) {
      // Sizes from a few bytes below to a few above the size whose share is kBandMin, and a
      // filler entry that brings the folder to `total`.
      const auto edge = static_cast<std::uint64_t>(view::kBandMin / height * total);
      auto hand = MakeRoot(kSep + "edge" + kSep);
      std::vector<std::uint64_t> sizes;
      std::uint64_t sum = 0;
      for (std::uint64_t s = edge - 3; s <= edge + 3; ++s) {
        sizes.push_back(s);
        sum += s;
      }
      sizes.push_back(total - sum);
      for (std::size_t i = 0; i < sizes.size(); ++i) File(*hand, std::to_string(i), sizes[i]);
      const std::unique_ptr<DirEnt> root = Build(*hand);
      ASSERT_EQ(root->GetSize(), static_cast<double>(total));

      std::vector<std::string> expected, walked;
      for (std::size_t i = 0; i < sizes.size(); ++i)
        if (static_cast<double>(sizes[i]) / root->GetSize() * height > view::kBandMin)
          expected.push_back(std::to_string(i));
      view::BandWalk walk(*root, 0, height);
      while (const auto band = walk.Next())
        walked.push_back(band->entry->GetName().substr(root->GetName().size()));
      EXPECT_EQ(walked, expected) << "height " << height << ", total " << total;
    }
  }
}

}  // namespace
}  // namespace testing_view
