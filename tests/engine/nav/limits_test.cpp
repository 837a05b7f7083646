/*
 * Builds small levels from boxes, bakes a navigation mesh for each and checks that going past a
 * limit of the navigation system is logged a fixed number of times. The limits are agent radius,
 * the corners and search nodes of a path, and the destinations served in a frame. In each test the
 * mesh is built before agents or queries need it, and the log capture starts after the build, so
 * the counts cover only what the agents or paths cause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/component.hpp"
#include "engine/nav/nav_system.hpp"
#include "engine/physics/physics_system.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

struct NavWorld {
  // Declared before the world and so destroyed after it: the directory outlives the nav system
  // that was given its path.
  test::ScratchDir data;
  World world;
  NavSystem* nav = nullptr;

  NavWorld() {
    world.AddSystem(std::make_unique<PhysicsSystem>(world));
    nav = world.AddSystem(std::make_unique<NavSystem>(world, data.path().string()));
  }
  void Box(vec3 centre, vec3 size, bool walkable) {
    GameObject* go = world.CreateObject(walkable ? "Floor" : "Wall");
    go->transform().setPosition(centre);
    go->AddComponent<BoxCollider>()->size = size;
    go->AddComponent<NavMeshStatic>()->walkable = walkable;
  }
  NavMeshAgent* Agent(const std::string& name, vec3 at, float radius = 0.5f) {
    GameObject* go = world.CreateObject(name);
    go->transform().setPosition(at);
    auto* a = go->AddComponent<NavMeshAgent>();
    a->radius = radius;
    return a;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.0f / 60.0f);
  }
};

int CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  // Counts lines, not occurrences: a line that holds the text twice adds one.
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

TEST(NavLimits, AnAgentRadiusAboveTwoMetresIsLoggedOncePerAgent) {
  NavWorld w;
  w.Box({0, -0.5f, 0}, {30, 1, 30}, true);
  ASSERT_TRUE(w.nav->BuildNow());
  test::LogCapture log;
  NavMeshAgent* wide = w.Agent("Wide", {-5, 0, 0}, 3.0f);
  w.Agent("Fits", {0, 0, 0}, 2.0f);
  w.Agent("Huge", {5, 0, 5}, 5.0f);
  w.Frames(2);
  wide->radius = 4.0f;  // new parameters for the crowd: checked again
  w.Frames(2);
  const auto warnings = log.LinesAt("warning");
  // Two lines for three agents: a radius of exactly 2 is still within the limit, and the change
  // from 3 to 4 adds no second line for "Wide".
  EXPECT_EQ(CountContaining(warnings, "radius"), 2) << log.Joined();
  EXPECT_EQ(CountContaining(warnings, "\"Wide\" radius 3 is above 2 m"), 1) << log.Joined();
  EXPECT_EQ(CountContaining(warnings, "\"Huge\" radius 5 is above 2 m"), 1) << log.Joined();
}

// A corridor folded back and forth by walls from alternate sides: two corners a wall, and
// with enough walls more polygons than a search may visit.
TEST(NavLimits, LongPathsAreCutAtTheCornerAndSearchLimitsAndLoggedOnce) {
  const struct {
    int walls;
    bool outOfNodes;
  } cases[] = {{180, false}, {600, true}};
  for (const auto& c : cases) {
    NavWorld w;
    const float pitch = 2.0f, width = 4.0f, gap = 1.6f;
    // 180 walls give 2 * 181 = 362 m, which leaves one pitch free before the first wall and one
    // after the last.
    const float length = pitch * static_cast<float>(c.walls + 1);
    w.Box({length / 2, -0.5f, width / 2}, {length, 1, width}, true);
    for (int i = 1; i <= c.walls; ++i) {
      // Odd walls cover z 0 to 2.4 and even ones 1.6 to 4, so the 1.6 m opening changes sides at
      // each wall.
      float z = i % 2 ? (width - gap) / 2 : gap + (width - gap) / 2;
      w.Box({pitch * static_cast<float>(i), 1, z}, {0.3f, 2, width - gap}, false);
    }
    ASSERT_TRUE(w.nav->BuildNow());
    test::LogCapture log;
    const vec3 start(1, 0, width / 2), end(length - 1, 0, width / 2);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(start, end, path));
    // Both corridors have more corners than this (180 walls give about 360), so the list stops at
    // exactly 256. The status tells only whether the search reached the end, not whether corners
    // were cut.
    EXPECT_EQ(path.corners.size(), 256u);
    EXPECT_EQ(path.status,
              c.outOfNodes ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete);
    // The way back exceeds the same limits, yet the counts below stay at one.
    ASSERT_TRUE(NavMesh::CalculatePath(end, start, path));
    const auto warnings = log.LinesAt("warning");
    EXPECT_EQ(CountContaining(warnings, "more than 256 corners"), 1) << log.Joined();
    EXPECT_EQ(CountContaining(warnings, "more than 2048 nodes"), c.outOfNodes ? 1 : 0)
        << log.Joined();
  }
}

TEST(NavLimits, DestinationsBeyondTheFrameBudgetAreLoggedOnce) {
  const struct {
    int agents;
    bool lastTakesItBack;  // a request withdrawn before the frame does not wait
    int lines;
  } cases[] = {{8, false, 0}, {9, true, 0}, {9, false, 1}, {30, false, 1}};
  for (const auto& c : cases) {
    NavWorld w;
    w.Box({0, -0.5f, 0}, {40, 1, 40}, true);
    ASSERT_TRUE(w.nav->BuildNow());
    test::LogCapture log;
    NavMeshAgent* last = nullptr;
    for (int i = 0; i < c.agents; ++i) {
      // Rows of ten, 3 m apart: agent 29 stands at x = 12, z = -9 and walks to z = 1, well inside
      // the 40 m floor.
      float x = -15.0f + static_cast<float>(i % 10) * 3,
            z = -15.0f + static_cast<float>(i / 10) * 3;
      last = w.Agent("Agent", {x, 0, z});
      ASSERT_TRUE(last->SetDestination({x, 0, z + 10}));
    }
    if (c.lastTakesItBack) last->ResetPath();
    w.Frames(6);
    EXPECT_EQ(CountContaining(log.LinesAt("info"), "destinations in a frame"), c.lines)
        << c.agents << " agents\n"
        << log.Joined();
  }
}

}  // namespace
}  // namespace eng
