/*
 * Steps a world by chosen frame lengths and checks its clocks, its fixed step count and what a
 * scene load resets. The static Time functions and w.time() reach the same clock, so a test may
 * set through one and read through the other. Counter records what the callbacks see, since the
 * delta time depends on the phase that asks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core_test_support.hpp"

using namespace eng;

namespace {

class Counter : public Behaviour {
  SL_COMPONENT(Counter)
 public:
  int fixed = 0, updates = 0, lates = 0;
  float fixedDt = -1, updateDt = -1;
  bool sawInFixed = false;
  void FixedUpdate() override {
    ++fixed;
    // Inside a fixed step deltaTime is the step length, 0.02 here, whatever the frame length; in
    // Update it is the scaled frame time.
    fixedDt = Time::deltaTime();
    sawInFixed = Time::inFixedTimeStep();
  }
  void Update() override {
    ++updates;
    updateDt = Time::deltaTime();
  }
  void LateUpdate() override { ++lates; }
  static void Reflect(Reflector<Counter>&) {}
};

}  // namespace

TEST(Time, FrameTimeSpikesAreClampedButRealTimeIsNot) {
  World w;
  w.time().maximumDeltaTime = 0.1f;
  w.Frame(10.0f);  // a hitch
  EXPECT_FLOAT_EQ(w.time().deltaTime, 0.1f);
  EXPECT_FLOAT_EQ(w.time().unscaledDeltaTime, 0.1f);
  EXPECT_NEAR(w.time().time, 0.1, 1e-6);
  EXPECT_NEAR(w.time().realtimeSinceStartup, 10.0, 1e-6);

  // An unusable length counts as a frame of zero length. Adding NaN or infinity just once would
  // spoil the running time for good.
  for (float bad : {-1.0f, NAN, INFINITY}) {
    double before = w.time().time;
    w.Frame(bad);
    EXPECT_EQ(w.time().time, before) << bad;
    EXPECT_EQ(w.time().deltaTime, 0) << bad;
  }
  Time::setMaximumDeltaTime(-3);  // refused
  EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), 0.1f);
}

TEST(Time, FixedStepsCountFromScaledTimeWithACap) {
  struct Case {
    const char* what;
    float timeScale, dt;
    int frames, maxSteps;
    int expectedFixed;
  };
  // The counts rest on a fixed step of 0.02 s. Half speed turns 0.04 s into one step a frame;
  // double speed turns 0.02 s into two, so 20 in ten frames. In the last case 0.3 s is worth 15
  // steps, but three run per frame, giving 12 over four.
  const Case cases[] = {
      {"one step per frame", 1, 0.02f, 10, 10, 10},
      {"two frames per step", 1, 0.01f, 10, 10, 5},
      {"half speed", 0.5f, 0.04f, 10, 10, 10},
      {"double speed", 2, 0.02f, 10, 10, 20},
      {"paused", 0, 0.02f, 10, 10, 0},
      {"catch-up capped, backlog dropped", 1, 0.3f, 4, 3, 12},
  };
  for (const Case& c : cases) {
    World w;
    w.time().timeScale = c.timeScale;
    w.time().maxFixedStepsPerFrame = c.maxSteps;
    auto* k = w.CreateObject("K")->AddComponent<Counter>();
    for (int i = 0; i < c.frames; ++i) w.Frame(c.dt);
    EXPECT_EQ(k->fixed, c.expectedFixed) << c.what;
    EXPECT_EQ(k->updates, c.frames) << c.what << ": update runs whatever the scale";
    EXPECT_EQ(k->lates, c.frames) << c.what;
    if (c.expectedFixed > 0) {
      EXPECT_FLOAT_EQ(k->fixedDt, 0.02f) << c.what;
      EXPECT_TRUE(k->sawInFixed) << c.what;
    }
    EXPECT_FLOAT_EQ(k->updateDt, c.dt * c.timeScale) << c.what;
    EXPECT_FALSE(Time::inFixedTimeStep());
  }
}

TEST(Time, ClockValuesFollowTheScale) {
  World w;
  Time::setTimeScale(0.5f);
  Time::setTimeScale(-1);  // refused
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
  for (int i = 0; i < 4; ++i) w.Frame(0.25f);
  EXPECT_FLOAT_EQ(Time::time(), 0.5f);
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 1.0f);
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f);
  EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0.5f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.125f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
  EXPECT_NEAR(Time::smoothDeltaTime(), 0.125f, 1e-6f);
  EXPECT_EQ(Time::frameCount(), 4u);
  Time::setFixedDeltaTime(0);  // refused
  Time::setFixedDeltaTime(0.01f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
}

TEST(Time, SceneLoadResetsTimeScaleAndLevelTime) {
  World w;
  coretest::CodeLoader loader;
  loader.scenes["Menu"] = [](World&, std::vector<GameObject*>&) {};
  w.SetSceneLoader(&loader);
  Time::setTimeScale(0);
  w.Frame(0.5f);
  Time::setTimeScale(1);
  w.Frame(0.25f);
  Time::setTimeScale(0);
  // The scale is left at 0 so that a refused load and a successful one can be told apart: the
  // first must keep 0, the second sets 1. Only the 0.25 s frame ran unfrozen, hence the total time
  // below.
  EXPECT_FALSE(w.LoadSceneNow("Nowhere", 3));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0) << "a refused scene changes nothing";
  ASSERT_TRUE(w.LoadSceneNow("Menu", 2));
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), 0);
  EXPECT_FLOAT_EQ(Time::time(), 0.25f) << "scaled time since start goes on";
}
