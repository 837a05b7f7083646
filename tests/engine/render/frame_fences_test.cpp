/*
 * Drives FrameFences against a fake GPU that hands out numbers as fences, and judges it by the
 * calls it makes. The insert, wait and release callbacks share one log and one set of live fences,
 * so the tests can check both the order of calls and how many fences exist at once. The fake must
 * outlive the FrameFences built on it, because the callbacks capture its address.
 */
#include "engine/render/frame_fences.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace eng::render {
namespace {

// A fake GPU: fences are numbers, every call is logged, and misuse is recorded.
struct FakeGpu {
  std::vector<std::string> log;
  std::set<intptr_t> live, waited;
  // Starts at 1 because the number is cast to a pointer, and 0 would be a null fence.
  intptr_t next = 1;
  int maxLive = 0;
  std::vector<std::string> faults;

  FrameFences::Api api() {
    return {[this]() -> void* {
              live.insert(next);
              maxLive = std::max(maxLive, int(live.size()));
              log.push_back("insert " + std::to_string(next));
              return reinterpret_cast<void*>(next++);
            },
            [this](void* f) {
              auto id = reinterpret_cast<intptr_t>(f);
              if (!live.count(id)) faults.push_back("wait on a dead fence");
              waited.insert(id);
              log.push_back("wait " + std::to_string(id));
            },
            [this](void* f) {
              auto id = reinterpret_cast<intptr_t>(f);
              if (!live.erase(id)) faults.push_back("release twice");
              log.push_back("release " + std::to_string(id));
            }};
  }
};

TEST(FrameFences, EachFrameWaitsForTheOneBeforeSoTwoAtMostAreInFlight) {
  FakeGpu gpu;
  {
    // The inner scope runs the destructor before the log is read; that is where "release 4" comes
    // from, without a wait.
    FrameFences fences(gpu.api(), 2);
    for (int i = 0; i < 4; ++i) fences.EndFrame();
    EXPECT_EQ(fences.inFlight(), 1);  // the last frame may still be drawing
  }
  EXPECT_EQ(gpu.log, (std::vector<std::string>{"insert 1", "insert 2", "wait 1", "release 1",
                                               "insert 3", "wait 2", "release 2", "insert 4",
                                               "wait 3", "release 3", "release 4"}));
  EXPECT_EQ(gpu.maxLive, 2);
  EXPECT_TRUE(gpu.faults.empty());
  EXPECT_TRUE(gpu.live.empty());  // nothing leaks when the device goes
}

TEST(FrameFences, EveryFenceButTheNewestIsWaitedOnBeforeItIsReleased) {
  for (int depth : {1, 2, 3}) {
    SCOPED_TRACE(depth);
    FakeGpu gpu;
    FrameFences fences(gpu.api(), depth);
    for (int i = 0; i < 10; ++i) {
      fences.EndFrame();
      // Depth 3 gives 1, 2, 2, ... and depth 1 gives 0 throughout, as a frame then waits for its
      // own fence.
      EXPECT_EQ(fences.inFlight(), std::min(i + 1, depth - 1));
    }
    EXPECT_EQ(gpu.waited.size(), size_t(10 - fences.inFlight()));
    EXPECT_LE(gpu.maxLive, depth);
    EXPECT_TRUE(gpu.faults.empty());
  }
}

TEST(FrameFences, ANullFenceIsSkipped) {
  FakeGpu gpu;
  auto api = gpu.api();
  // Wait and release still log, so an empty log proves that neither was called.
  api.insert = [] { return static_cast<void*>(nullptr); };
  FrameFences fences(api);
  fences.EndFrame();
  fences.EndFrame();
  EXPECT_EQ(fences.inFlight(), 0);
  EXPECT_TRUE(gpu.log.empty());
}

}  // namespace
}  // namespace eng::render
