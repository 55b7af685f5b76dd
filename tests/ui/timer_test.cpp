// TTimer's restart rules over a driver that records what it is told, and real ticks from the
// backend's event loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestForm.h"
#include "ui/Backend.h"
#include "ui/Timer.h"

namespace platform::testing {
namespace {

// Appends "start <ms>" or "stop" to the test's log for each call, so a test can compare exactly
// what TTimer told its driver.
class RecordingDriver : public TimerDriver {
 public:
  explicit RecordingDriver(std::vector<std::string>& log) : log_(log) {}
  void Start(unsigned ms) override { log_.push_back("start " + std::to_string(ms)); }
  void Stop() override { log_.push_back("stop"); }

 private:
  // Held by reference: the vector belongs to the test and must outlive the driver.
  std::vector<std::string>& log_;
};

TEST(TimerTest, SameValueChangesNothingAndAChangeRestartsTheCountdown) {
  struct Step {
    const char* what;
    bool enable;
    unsigned interval;
    std::vector<std::string> expect;
  };
  // Each step sets Enabled, then Interval, and expects only that step's driver calls; a changed
  // interval while off gives a stop, never a start.
  const std::vector<Step> steps = {
      {"switch on", true, 100, {"start 100"}},
      {"switch on again", true, 100, {}},
      {"same interval", true, 100, {}},
      {"new interval while on", true, 1000, {"start 1000"}},
      {"switch off", false, 1000, {"stop"}},
      {"new interval while off", false, 3000, {"stop"}},
      {"switch on with the new interval", true, 3000, {"start 3000"}},
  };
  std::vector<std::string> log;
  TTimer timer(std::make_unique<RecordingDriver>(log));
  timer.SetInterval(100);  // the default: nothing happens
  EXPECT_TRUE(log.empty());
  for (const Step& s : steps) {
    // Cleared so each step is compared only with its own calls.
    log.clear();
    timer.SetEnabled(s.enable);
    timer.SetInterval(s.interval);
    EXPECT_EQ(log, s.expect) << s.what;
  }
}

TEST(TimerTest, TicksOnlyWhileEnabled) {
  std::vector<std::string> log;
  TTimer timer(std::make_unique<RecordingDriver>(log));
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  // Still disabled, so the tick runs no handler.
  timer.Tick();
  EXPECT_EQ(ticks, 0);
  timer.SetEnabled(true);
  timer.Tick();
  EXPECT_EQ(ticks, 1);
}

TEST(TimerTest, DescribedTimerTicksFromTheEventLoopAndAnExceptionIsReported) {
  ReportRecorder reports;
  int ticks = 0;
  // Built from a description with the timer off at 20 ms; its handler throws on the first tick
  // only.
  auto form = MakeForm(R"({"Name": "T", "Components": [
      {"Kind": "TTimer", "Name": "Timer1", "Enabled": false, "Interval": 20,
       "Events": {"OnTimer": "Timer1Timer"}}]})",
                       [&](TestForm& f) {
                         f.RegisterHandler("Timer1Timer", [&](TObject*) {
                           if (++ticks == 1) throw Exception("tick failed");
                         });
                       });
  TTimer& timer = form->Component<TTimer>("Timer1");
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 20u);
  timer.SetEnabled(true);
  // Reaching three ticks shows the first tick's exception was reported without stopping the timer.
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  ASSERT_EQ(reports.messages.size(), 1u);
  EXPECT_EQ(reports.messages[0], "tick failed");
  timer.SetEnabled(false);
  const int seen = ticks;
  // A predicate that never holds just pumps for 80 ms, four intervals, in which no tick may
  // arrive.
  PumpUntil([] { return false; }, 80);
  EXPECT_EQ(ticks, seen);
}

TEST(TimerTest, TicksFromTheLoopOnlyWhileEnabled) {
  int ticks = 0;
  // The backend driver calls back into timer.Tick, so ticks from the loop pass the same enabled
  // check as direct ones.
  TTimer timer(CurrentBackend().CreateTimerDriver([&] { timer.Tick(); }));
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(20);
  timer.SetEnabled(true);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  timer.SetEnabled(false);
  const int stopped = ticks;
  // 150 ms is over seven 20 ms intervals with the timer off.
  PumpUntil([] { return false; }, 150);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace platform::testing
