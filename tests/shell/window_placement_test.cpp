// Which stored sizes and positions give a usable window, on a layout of two monitors: the
// primary one at the origin and a second one to its left, a little higher.
#include <gtest/gtest.h>

#include <climits>

#include "shell/WindowPlacement.h"

namespace {

const std::vector<platform::TRect> kMonitors = {{0, 0, 1920, 1080}, {-1280, -200, 0, 824}};

TEST(WindowPlacement, SizesAboveZeroAndNotFarBeyondTheMonitors) {
  const struct {
    int size;
    bool width, usable;
  } cases[] = {
      {538, true, true},    {1, true, true},        {0, true, false},
      {-1, true, false},    {INT_MIN, true, false}, {INT_MAX, true, false},
      {32767, true, false}, {6400, true, true},     {6401, true, false},  // 2 x 3200
      {2560, false, true},  {2561, false, false},                         // 2 x 1280
  };
  for (const auto& c : cases)
    EXPECT_EQ(UsableWindowSize(c.size, c.width, kMonitors), c.usable)
        << c.size << (c.width ? " wide" : " high");
  EXPECT_TRUE(UsableWindowSize(100000, true, {}));
  EXPECT_FALSE(UsableWindowSize(0, true, {}));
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
