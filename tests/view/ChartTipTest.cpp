// The chart's tooltip: which band a point finds (with the drawing's own layout, files and the
// fourth column included), the exact text it gives, and the arrow keys' way through the bands.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/view/ViewFixtures.h"
#include "tree/TreeBuilder.h"
#include "view/ChartTip.h"
#include "view/KeyPoint.h"

namespace testing_view {
namespace {

TEST(ChartTip, GroupedDigits) {
  const struct {
    std::uint64_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {1234567, "1,234,567"},
               {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(view::GroupedDigits(c.value), c.text);
}

// A 538 x 500 chart (w = 169) of a 5,000,000-byte folder: a file of 300 px from y 0, the
// folder "sub" of 200 px from y 300, whose own entries fill column 1 from y 300; "sub" holds
// "deep", drawn in columns 2 and 3.
class ChartTipTree : public ::testing::Test {
 protected:
  void SetUp() override {
    auto hand = MakeRoot(kSep + "data" + kSep);
    File(*hand, "a", 3000000);
    Hand* sub = Folder(*hand, "sub");
    File(*sub,
         "rtl_\xE2\x80\xAE"
         "evil.txt",
         1200000);
    File(*Folder(*Folder(*sub, "deep"), "deeper"), "leaf", 800000);
    root = Build(*hand);
  }
  std::string Tip(int x, int y) { return view::ChartTip(root.get(), 538, 500, x, y); }
  std::unique_ptr<DirEnt> root;
};

TEST_F(ChartTipTree, Table) {
  const std::string data = kSep + "data" + kSep, sub = data + "sub" + kSep;
  const std::string deeper = sub + "deep" + kSep + "deeper" + kSep;
  const struct {
    int x, y;
    std::string tip;
  } cases[] = {
      {0, 0, data + "\nTotal: 5,000,000 bytes"},
      {19, 499, data + "\nTotal: 5,000,000 bytes"},
      {20, 0, data + "a\n3,000,000 bytes\n60.0% of data"},
      {188, 299, data + "a\n3,000,000 bytes\n60.0% of data"},
      {100, 300, sub + "\n2,000,000 bytes\n40.0% of data"},
      {200, 299, ""},  // right of a file's band
      {100, 499, sub + "\n2,000,000 bytes\n40.0% of data"},
      {200, 300, sub + "rtl_<U+202E>evil.txt\n1,200,000 bytes\n60.0% of sub"},
      {200, 420, sub + "deep" + kSep + "\n800,000 bytes\n40.0% of sub"},
      {400, 420, deeper + "\n800,000 bytes\n100.0% of deep"},
      {530, 420, deeper + "leaf\n800,000 bytes\n100.0% of deeper"},  // the fourth column
      {-1, 10, ""},
      {538, 10, ""},
      {10, 500, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Tip(c.x, c.y), c.tip) << c.x << "," << c.y;
}

// The arrow keys walk the bands as drawn, each step resting on a band's middle, so that its
// tooltip is the band's; the fourth column's middle lies off the chart, so its strip's last
// pixel column stands for it.
TEST_F(ChartTipTree, ArrowKeysWalkTheBands) {
  using platform::akDown, platform::akUp, platform::akLeft, platform::akRight;
  const struct {
    platform::TArrowKey key;
    view::ChartPoint to;
    const char* band;  // the first line of its tip ends so
  } steps[] = {
      {akDown, {104, 150}, "a"},         {akDown, {104, 400}, "sub/"},
      {akDown, {104, 400}, "sub/"},      {akRight, {273, 360}, "evil.txt"},
      {akRight, {273, 360}, "evil.txt"}, {akDown, {273, 460}, "deep/"},
      {akRight, {442, 460}, "deeper/"},  {akRight, {537, 460}, "leaf"},
      {akRight, {537, 460}, "leaf"},     {akLeft, {442, 460}, "deeper/"},
      {akLeft, {273, 460}, "deep/"},     {akLeft, {104, 400}, "sub/"},
      {akLeft, {10, 250}, "data/"},      {akDown, {10, 250}, "data/"},
      {akRight, {104, 150}, "a"},        {akUp, {104, 150}, "a"},
  };
  std::optional<view::ChartPoint> at;
  for (const auto& step : steps) {
    at = view::MoveKeyPoint(root.get(), 538, 500, at, step.key);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, step.to) << step.band;
    std::string first = Tip(at->x, at->y);
    first = first.substr(0, first.find('\n'));
    std::replace(first.begin(), first.end(), platform::kPathSeparator, '/');
    const std::string end = step.band;
    EXPECT_EQ(first.substr(first.size() - std::min(first.size(), end.size())), end)
        << at->x << "," << at->y;
  }
  // A point that lies on no band (the folder shown changed) starts again at the first band.
  EXPECT_EQ(view::MoveKeyPoint(root.get(), 538, 500, view::ChartPoint{300, 100}, akUp),
            (view::ChartPoint{104, 150}));
  EXPECT_EQ(view::MoveKeyPoint(nullptr, 538, 500, at, akDown), std::nullopt);
}

// Screen readers get every drawn band in the drawing's order, named with its size and share.
TEST_F(ChartTipTree, ItemsListEveryDrawnBand) {
  const std::vector<view::ChartItem> items = view::ChartItems(root.get(), 538, 500);
  const struct {
    const char* name;
    int left, top, height;
  } expected[] = {
      {"a, 3,000,000 bytes, 60.0% of data", 20, 0, 300},
      {"sub, 2,000,000 bytes, 40.0% of data", 20, 300, 200},
      {"rtl_<U+202E>evil.txt, 1,200,000 bytes, 60.0% of sub", 189, 300, 120},
      {"deep, 800,000 bytes, 40.0% of sub", 189, 420, 80},
      {"deeper, 800,000 bytes, 100.0% of deep", 358, 420, 80},
      {"leaf, 800,000 bytes, 100.0% of deeper", 527, 420, 80},
  };
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].name, expected[i].name);
    EXPECT_EQ(items[i].left, expected[i].left) << expected[i].name;
    EXPECT_EQ(items[i].top, expected[i].top) << expected[i].name;
    EXPECT_EQ(items[i].height, expected[i].height) << expected[i].name;
    EXPECT_EQ(items[i].width, 169);
    EXPECT_EQ(items[i].tip, Tip(items[i].left + 5, items[i].top + 5));
  }
  EXPECT_TRUE(view::ChartItems(nullptr, 538, 500).empty());
}

TEST_F(ChartTipTree, NoFolderShownTellsNothing) {
  EXPECT_EQ(view::ChartTip(nullptr, 538, 500, 10, 10), "");
  EXPECT_EQ(view::ChartTip(nullptr, 538, 500, 100, 10), "");
}

// A folder holding 300,000 entries too small to draw still tells its total on the up bar.
TEST(ChartTip, UpBarTellsTheTotalOfAFolderWithoutBands) {
  auto hand = MakeRoot(kSep + "many" + kSep);
  for (int i = 0; i < 300000; ++i) File(*hand, std::to_string(i), 10);
  const auto root = Build(*hand);
  EXPECT_EQ(view::ChartTip(root.get(), 538, 500, 100, 100), "");
  EXPECT_EQ(view::ChartTip(root.get(), 538, 500, 5, 100),
            kSep + "many" + kSep + "\nTotal: 3,000,000 bytes");
}

// A folder that could not be read says so, and why, in its tooltip and its accessible name.
TEST(ChartTip, AnUnreadableFolderSaysWhy) {
  TreeBuilder builder(kSep + "r" + kSep);
  builder.OpenFolder("locked");
  const std::string why = "Permission denied";
  builder.MarkUnreadable(&why);
  builder.CloseFolder(false);
  builder.AddFile("f", 100);
  auto root = builder.Finish();
  // "locked" holds nothing: only "f" has a band; the up bar of "locked" itself tells.
  const auto* locked = static_cast<const DirEnt*>(root->GetEntry(0));
  EXPECT_EQ(view::ChartTip(locked, 538, 500, 5, 100),
            kSep + "r" + kSep + "locked" + kSep +
                "\nTotal: 0 bytes\nCould not be read: Permission denied (its size counts only "
                "what could be)");
  TreeBuilder half(kSep + "h" + kSep);
  half.OpenFolder("part");
  half.AddFile("g", 300);
  half.MarkUnreadable(&why);
  half.CloseFolder(true);
  half.AddFile("f", 100);
  auto tree = half.Finish();
  const auto items = view::ChartItems(tree.get(), 538, 500);
  ASSERT_FALSE(items.empty());
  EXPECT_NE(items[0].name.find("could not be read"), std::string::npos) << items[0].name;
  EXPECT_NE(items[0].tip.find("Could not be read: Permission denied"), std::string::npos);
  EXPECT_EQ(items.back().name.find("could not be read"), std::string::npos);
}

}  // namespace
}  // namespace testing_view
