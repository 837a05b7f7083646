/*
 * Checks that a cap, a fixed step, vsync and the display rate together give the right minimum
 * frame time and swap interval, and that a probe fed frame times in seconds finds vsync absent
 * only on firm evidence.
 */
#include "engine/window/frame_pacing.hpp"

#include <gtest/gtest.h>

namespace eng::window {
namespace {

TEST(FramePacing, TheCapTheDisplayOrTheClockPacesEachKindOfRun) {
  struct Case {
    const char* what;
    int cap;
    bool fixedStep, vsync;
    double minFrame;
    int interval;
  };
  const Case cases[] = {
      {"capped: sleeps to the cap, no vsync", 60, false, true, 1.0 / 60, 0},
      {"capped without vsync", 30, false, false, 1.0 / 30, 0},
      {"capped fixed step still honours the cap", 60, true, false, 1.0 / 60, 0},
      {"uncapped with vsync follows the display", -1, false, true, 0, 1},
      {"uncapped without vsync: the clock at the display's rate", -1, false, false, 1.0 / 75, 0},
      {"uncapped fixed step never sleeps for real time", -1, true, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacingPlan p = PlanPacing(c.cap, c.fixedStep, c.vsync, 75);
    EXPECT_DOUBLE_EQ(p.minFrameSeconds, c.minFrame);
    EXPECT_EQ(p.swapInterval, c.interval);
  }
  EXPECT_DOUBLE_EQ(PlanPacing(0, false, false, 0).minFrameSeconds, 1.0 / 60);  // rate unknown
}

TEST(FramePacing, VsyncIsAbsentOnlyWhenAWindowOfFramesOutrunsTheDisplay) {
  VsyncProbe vsync(60, 10);
  // Two of any ten frames in a row last 1 ms, so ten take about 0.135 s against 0.167 s at 60 Hz:
  // a little fast, yet not enough to decide.
  for (int i = 0; i < 30; ++i) vsync.Feed(i % 5 == 0 ? 0.001 : 1.0 / 60);  // a real display
  EXPECT_FALSE(vsync.decided());
  for (int i = 0; i < 30; ++i) vsync.Feed(0.1);  // slow GPU frames prove nothing
  EXPECT_FALSE(vsync.decided());

  VsyncProbe none(60, 10);
  // The hitch lifts the ten-frame total to 0.518 s, above ten refreshes, so a plain average would
  // hide the fast frames.
  for (int i = 0; i < 9; ++i) none.Feed(i == 0 ? 0.5 : 0.002);  // one load hitch among them
  EXPECT_FALSE(none.decided());
  none.Feed(0.002);
  EXPECT_TRUE(none.decided());
  EXPECT_FALSE(none.works());
}

}  // namespace
}  // namespace eng::window
