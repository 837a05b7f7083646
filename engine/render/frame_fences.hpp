// Bounds the frames queued on the GPU. Some drivers (SDL's offscreen EGL) never block in swap,
// so without a wait the CPU runs ahead and the driver's queued command buffers pile up
// without limit. Each frame ends with a fence; the fence of the frame before is waited on
// (and released) before the next frame starts, so at most `depth` frames are ever in flight.
#pragma once

#include <deque>
#include <functional>

namespace eng::render {

class FrameFences {
 public:
  struct Api {
    std::function<void*()> insert;       // a fence after everything asked so far
    std::function<void(void*)> wait;     // blocks until the fence has passed
    std::function<void(void*)> release;  // deletes it
  };
  explicit FrameFences(Api api, int depth = 2);
  ~FrameFences();
  FrameFences(const FrameFences&) = delete;
  FrameFences& operator=(const FrameFences&) = delete;

  void EndFrame();
  // Drops every fence without waiting (the context is going away).
  void Clear();
  int inFlight() const { return static_cast<int>(fences_.size()); }

 private:
  Api api_;
  int depth_;
  std::deque<void*> fences_;
};

}  // namespace eng::render
