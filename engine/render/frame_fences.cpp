#include "engine/render/frame_fences.hpp"

#include <algorithm>

namespace eng::render {

FrameFences::FrameFences(Api api, int depth) : api_(std::move(api)), depth_(std::max(1, depth)) {}

FrameFences::~FrameFences() {
  Clear();
}

void FrameFences::EndFrame() {
  if (void* f = api_.insert()) fences_.push_back(f);
  // Keep depth - 1 finished-or-not fences: the frame just ended may still be drawing.
  while (static_cast<int>(fences_.size()) >= depth_) {
    void* oldest = fences_.front();
    fences_.pop_front();
    api_.wait(oldest);
    api_.release(oldest);
  }
}

void FrameFences::Clear() {
  for (void* f : fences_) api_.release(f);
  fences_.clear();
}

}  // namespace eng::render
