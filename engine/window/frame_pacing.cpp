#include "engine/window/frame_pacing.hpp"

#include <algorithm>

namespace eng::window {

PacingPlan PlanPacing(int cap, bool fixedStep, bool vsyncWorks, int refreshHz) {
  if (cap > 0) return {1.0 / cap, 0};
  if (fixedStep || vsyncWorks) return {0, 1};
  return {1.0 / std::max(1, refreshHz > 0 ? refreshHz : 60), 0};
}

VsyncProbe::VsyncProbe(int refreshHz, int frames)
    : period_(1.0 / std::max(1, refreshHz > 0 ? refreshHz : 60)), frames_(std::max(1, frames)) {}

void VsyncProbe::Feed(double frameSeconds) {
  if (decided_) return;
  seen_.push_back(frameSeconds);
  if (static_cast<int>(seen_.size()) < frames_) return;
  // The median: a few slow frames (loading, a hitch) must not hide a swap that never waits.
  std::nth_element(seen_.begin(), seen_.begin() + seen_.size() / 2, seen_.end());
  // Slow frames say nothing (the GPU, not the swap, held them): look again later.
  if (seen_[seen_.size() / 2] < 0.7 * period_) decided_ = true, works_ = false;
  seen_.clear();
}

}  // namespace eng::window
