// The idle prompt's ticks on two recording surfaces (PaintBox2 drawn, PaintBox1 copied to).
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/view/RecordingCanvas.h"
#include "tests/view/ViewFixtures.h"
#include "view/IdlePrompt.h"

namespace testing_view {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The main window's outer size at its design client size of 538 x 531.
constexpr int kWindowWidth = 554;
// The outer window size is handed to the tick beside the box's own size; the expected clear below
// fills 554 x 590 even on a 538 x 490 box.
constexpr int kWindowHeight = 590;

// Two recording surfaces of the same size: the prompt is drawn on promptBox and copied onto
// chartBox. The logged timer and the state word carry the phase from one Tick to the next.
struct Prompt {
  Prompt(int width, int height) : promptBox(width, height), chartBox(width, height) {}

  void Tick(bool chartShown = false) {
    view::TickIdlePrompt({promptBox.canvas, promptBox.SurfaceWidth(), promptBox.SurfaceHeight()},
                         chartBox.canvas, kWindowWidth, kWindowHeight, chartShown, state, t.timer);
  }
  // Each tick's recorded calls are checked on their own, so earlier ticks must not remain in the
  // lists.
  void ClearCalls() {
    promptBox.calls.clear();
    chartBox.calls.clear();
  }

  RecordingCanvas promptBox;
  RecordingCanvas chartBox;
  LoggedTimer t;
  std::int32_t state = 0;
};

TEST(IdlePrompt, FourPhases) {
  const std::string clear = "FillRect 0,0,554,590 brush=000000";
  const struct {
    int width, height;
    std::string ready, clickHere;
  } sizes[] = {
      {538, 490, "TextOut 239,240 'Ready' font=0000FF brush=000000",
       "TextOut 229,240 'click here' font=008000 brush=000000"},
      // Narrower than 60 and 80 px, the texts start left of the box.
      {50, 20, "TextOut -5,5 'Ready' font=0000FF brush=000000",
       "TextOut -15,5 'click here' font=008000 brush=000000"},
  };
  // Text positions centre on the box: 239 = (538 - 60) / 2 for 'Ready' and 229 = (538 - 80) / 2
  // for 'click here'. The 50 px box gives -5 and -15 the same way.
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.width);
    Prompt p(s.width, s.height);
    p.t.timer.SetEnabled(true);
    const std::vector<std::vector<std::string>> drawn = {
        {clear, s.ready}, {clear}, {clear, s.clickHere}, {clear}, {clear, s.ready}};
    const std::int32_t nextState[] = {1, 2, 3, 0, 1};
    const unsigned nextInterval[] = {1000, 1000, 1000, 3000, 1000};
    // The whole box is copied to the chart surface at the same place on every tick, whatever was
    // drawn.
    const std::string copy = "CopyRect 0,0," + std::to_string(s.width) + "," +
                             std::to_string(s.height) + " from 0,0," + std::to_string(s.width) +
                             "," + std::to_string(s.height);
    for (int tick = 0; tick < 5; ++tick) {
      p.ClearCalls();
      p.Tick();
      EXPECT_THAT(p.promptBox.Lines(), ElementsAreArray(drawn[tick])) << tick;
      EXPECT_THAT(p.chartBox.Lines(), ElementsAre(copy)) << tick;
      EXPECT_EQ(p.chartBox.calls[0].from, &p.promptBox);
      EXPECT_EQ(p.state, nextState[tick]);
      EXPECT_EQ(p.t.timer.Interval(), nextInterval[tick]);
    }
  }
}

TEST(IdlePrompt, TickWhileTheChartIsShownDoesNothing) {
  Prompt p(538, 490);
  p.state = 2;
  p.t.timer.SetEnabled(true);
  p.t.timer.SetInterval(3000);
  // The log is cleared after the setup calls, so it can only show a start or stop made by the Tick
  // itself.
  p.t.log.clear();
  p.Tick(true);
  EXPECT_THAT(p.promptBox.calls, IsEmpty());
  EXPECT_THAT(p.chartBox.calls, IsEmpty());
  EXPECT_EQ(p.state, 2);
  EXPECT_EQ(p.t.timer.Interval(), 3000u);
  EXPECT_THAT(p.t.log, IsEmpty());
}

}  // namespace
}  // namespace testing_view
