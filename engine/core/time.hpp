// Game time, as the world advances it. Read through eng::Time from game code.
#pragma once

#include <cstdint>

namespace eng {

// [limit: maximumDeltaTime a frame; a longer frame is cut to it, not logged]
// [limit: maxFixedStepsPerFrame fixed steps a frame; the rest are dropped, logged once a process]
struct TimeState {
  double time = 0;          // scaled seconds since start
  double unscaledTime = 0;  // unscaled seconds since start
  double realtimeSinceStartup = 0;
  double timeSinceLevelLoad = 0;  // scaled
  double fixedTime = 0;
  float deltaTime = 0;  // scaled frame time (fixed step length inside a fixed step)
  float unscaledDeltaTime = 0;
  float smoothDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  float maximumDeltaTime = 1.0f / 3.0f;
  int maxFixedStepsPerFrame = 10;
  uint64_t frameCount = 0;
  uint64_t fixedStepCount = 0;
  bool inFixedStep = false;
};

// Static view of the current world's clock.
struct Time {
  static float deltaTime();
  static float unscaledDeltaTime();
  static float smoothDeltaTime();
  static float fixedDeltaTime();
  static void setFixedDeltaTime(float s);
  static float time();  // scaled now
  static double timeAsDouble();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static float timeSinceLevelLoad();
  static float timeScale();
  static void setTimeScale(float s);  // negative values are refused
  static float maximumDeltaTime();
  static void setMaximumDeltaTime(float s);
  static uint64_t frameCount();
  static bool inFixedTimeStep();
};

}  // namespace eng
