// The read-ahead's places: Before orders any two as the walk meets them (an ancestor first,
// then by position in the parent, two found at one position by their serial) at any depth,
// and a chain of places of any depth is freed on a small stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "ScanTestSupport.h"
#include "os/posix/ReadAhead.h"

namespace {

using platform::Place;
using platform::PlacePtr;

TEST(PlaceOrder, BeforeIsTheWalksOrderAtAnyDepth) {
  // A chain 700 deep, then 2,000 places below random earlier ones, at positions from a small
  // range so that some repeat. Each place's key is its (position, serial) pairs from the root
  // down: the walk's order is the keys' order.
  std::mt19937 random(7);
  std::vector<PlacePtr> places{std::make_shared<Place>()};
  std::vector<std::vector<std::pair<std::uint32_t, std::uint64_t>>> keys{{}};
  std::uint64_t serial = 0;
  auto add = [&](std::size_t parent) {
    const auto position = static_cast<std::uint32_t>(random() % 4);
    places.push_back(Place::Below(places[parent], position, ++serial, "x"));
    keys.push_back(keys[parent]);
    keys.back().emplace_back(position, serial);
  };
  for (int i = 0; i < 700; ++i) add(places.size() - 1);
  for (int i = 0; i < 2000; ++i) add(random() % places.size());
  for (int i = 0; i < 200000; ++i) {
    const std::size_t a = random() % places.size(), b = random() % places.size();
    ASSERT_EQ(platform::Before(*places[a], *places[b]), keys[a] < keys[b])
        << "places " << a << " (depth " << places[a]->depth << ") and " << b << " (depth "
        << places[b]->depth << ")";
  }
}

TEST(PlaceOrder, AChainOfAnyDepthIsFreedOnASmallStack) {
  bool freed = false;
  RunOnSmallStack(
      [&] {
        PlacePtr place = std::make_shared<Place>();
        for (std::uint32_t i = 0; i < 200000; ++i) place = Place::Below(place, 0, i + 1, "d");
        EXPECT_EQ(place->depth, 200000u);
        place.reset();
        freed = true;
      },
      64 * 1024);
  EXPECT_TRUE(freed);
}

}  // namespace
