// Which stored sizes and positions give a usable window, and how a window too large for its
// monitor is fitted, on a layout of two monitors: the primary one at the origin and a second
// one to its left, a little higher, each with a task bar at its bottom.
#include <gtest/gtest.h>

#include <climits>

#include "shell/WindowPlacement.h"

namespace {

const std::vector<platform::TRect> kMonitors = {{0, 0, 1920, 1080}, {-1280, -200, 0, 824}};

const std::vector<platform::TRect> kWorkAreas = {{0, 0, 1920, 1040}, {-1280, -200, 0, 784}};

TEST(WindowPlacement, SizesFromTheSmallestUsableOneToTheLargestWorkArea) {
  const struct {
    int size, minimum;
    bool width, usable;
  } cases[] = {
      {538, 216, true, true},    {216, 216, true, true},    {215, 216, true, false},
      {1, 216, true, false},     {0, 0, true, false},       {-1, 0, true, false},
      {INT_MIN, 0, true, false}, {INT_MAX, 0, true, false}, {1920, 216, true, true},
      {1921, 216, true, false},  {1040, 200, false, true},  {1041, 200, false, false},
      {1, 1, false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UsableWindowSize(c.size, c.minimum, c.width, kWorkAreas), c.usable)
        << c.size << (c.width ? " wide" : " high") << ", at least " << c.minimum;
  EXPECT_TRUE(UsableWindowSize(100000, 216, true, {}));
  EXPECT_FALSE(UsableWindowSize(100, 216, true, {}));
  EXPECT_FALSE(UsableWindowSize(0, 0, true, {}));
}

TEST(WindowPlacement, AWindowLargerThanItsWorkAreaIsFittedIntoIt) {
  using platform::TRect;
  const struct {
    const char* what;
    TRect frame, fitted;
  } cases[] = {
      {"fits", {0, 0, 554, 590}, {0, 0, 554, 590}},
      {"fits, partly off the screen", {1800, 900, 2354, 1490}, {1800, 900, 2354, 1490}},
      {"too high for the primary one", {0, 0, 1092, 1120}, {0, 0, 1092, 1040}},
      {"too wide and too high", {100, 50, 3100, 1950}, {0, 0, 1920, 1040}},
      {"too high for the left one", {-1000, -100, -400, 1000}, {-1000, -200, -400, 784}},
      {"on no monitor: the first", {5000, 0, 5600, 1200}, {5000, 0, 5600, 1040}},
  };
  for (const auto& c : cases) EXPECT_EQ(FitIntoWorkArea(c.frame, kWorkAreas), c.fitted) << c.what;
  EXPECT_EQ(FitIntoWorkArea({0, 0, 5000, 5000}, {}), (TRect{0, 0, 5000, 5000}));
}

TEST(WindowPlacement, PositionsThatKeepPartOfTheTitleBarOnAMonitor) {
  const struct {
    int left, top, width;
    bool reachable;
  } cases[] = {
      {0, 0, 554, true},
      {-300, 25, 554, true},      // across the two monitors
      {-1000, -150, 554, true},   // on the left monitor only
      {-1000, -250, 554, false},  // above the left monitor
      {-1000, -215, 554, true},   // the title bar's lower part on it
      {1919, 500, 554, true},     // one column of it on the primary monitor
      {1920, 500, 554, false},    // right of every monitor
      {-2000, 0, 554, false},     // left of every monitor
      {-2000, 0, 721, true},      // ... but wide enough to reach the left one
      {100, 1080, 554, false},    // below the primary monitor
      {100, 824 - kTitleBarHeight, 554, true},
      {INT_MAX, INT_MAX, INT_MAX, false},
      {INT_MIN, INT_MIN, 554, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TitleBarOnAMonitor(c.left, c.top, c.width, kMonitors), c.reachable)
        << c.left << ", " << c.top << ", " << c.width;
  EXPECT_TRUE(TitleBarOnAMonitor(INT_MIN, INT_MIN, 1, {}));
}

}  // namespace
