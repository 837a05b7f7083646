// How a windowed frame loop waits. A frame cap sleeps to it; with no cap the display's
// vsync paces the frames, unless the driver has none (SDL's offscreen driver, or a
// swap that never blocks, as under some virtual displays): then the clock does, at the
// display's rate, so frames never run unbounded.
#pragma once

#include <vector>

namespace eng::window {

struct PacingPlan {
  double minFrameSeconds = 0;  // sleep until a frame lasted this long; 0 = no sleeping
  int swapInterval = 0;
};

// `cap` <= 0 is uncapped; a fixed step (the simulated clock) never waits for the real one
// unless a cap asks for it.
PacingPlan PlanPacing(int cap, bool fixedStep, bool vsyncWorks, int refreshHz);

// Watches frames in windows of `frames` while vsync is asked for: once a window's frames
// arrive much faster than the display's rate, the swap does not block and vsync is absent.
class VsyncProbe {
 public:
  explicit VsyncProbe(int refreshHz, int frames = 30);
  void Feed(double frameSeconds);
  bool decided() const { return decided_; }
  bool works() const { return works_; }

 private:
  double period_;
  int frames_;
  std::vector<double> seen_;
  bool decided_ = false, works_ = true;
};

}  // namespace eng::window
