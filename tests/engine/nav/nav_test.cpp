/*
 * Runs agents, path queries and the mesh cache against one level made of two floors and a wall.
 * The fixture creates the world but leaves the build to the tests, so that they can change the
 * geometry first. An agent's destination is only a request when it is set; the frames that follow
 * serve it, move the agent and update the statistics the tests read. Making the world again keeps
 * the data directory, and with it the cached meshes.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/component.hpp"
#include "engine/nav/nav_system.hpp"
#include "engine/physics/physics_system.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using eng::GameObject;
using eng::NavMeshAgent;
using eng::vec3;

// Counts log messages of level warning and above. The spdlog base class holds its mutex while it
// calls sink_it_, so the counter needs no lock of its own.
class WarnCount : public spdlog::sinks::base_sink<std::mutex> {
 public:
  int warnings = 0;

 protected:
  void sink_it_(const spdlog::details::log_msg& m) override {
    if (m.level >= spdlog::level::warn) ++warnings;
  }
  void flush_() override {}
};

// A 20 x 20 floor around the origin, a wall across the middle (x = 0, z from -5 to 5) and a
// separate 6 x 6 floor at x = 30 that no path reaches.
class NavLevel : public ::testing::Test {
 protected:
  eng::test::ScratchDir scratch;
  // Initialised from the member above, so the two must stay in this order.
  fs::path data = scratch.path();
  std::unique_ptr<eng::World> world;
  eng::NavSystem* nav = nullptr;

  NavLevel() { MakeWorld(); }
  ~NavLevel() override { world.reset(); }

  void MakeWorld() {
    world.reset();
    world = std::make_unique<eng::World>();
    world->AddSystem(std::make_unique<eng::PhysicsSystem>(*world));
    nav = world->AddSystem(std::make_unique<eng::NavSystem>(*world, data.string()));
    Solid("Floor", {0, -0.5f, 0}, {20, 1, 20}, true);
    Solid("Wall", {0, 1, 0}, {1, 2, 10}, false);
    Solid("Island", {30, -0.5f, 0}, {6, 1, 6}, true);
  }
  GameObject* Solid(const std::string& name, vec3 pos, vec3 size, bool walkable) {
    GameObject* go = world->CreateObject(name);
    go->transform().setPosition(pos);
    go->AddComponent<eng::BoxCollider>()->size = size;
    go->AddComponent<eng::NavMeshStatic>()->walkable = walkable;
    return go;
  }
  NavMeshAgent* Agent(vec3 pos, const std::string& name = "Agent") {
    GameObject* go = world->CreateObject(name);
    go->transform().setPosition(pos);
    return go->AddComponent<NavMeshAgent>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world->Frame(1.0f / 60.0f);
  }
};

TEST_F(NavLevel, AgentWalksAroundAnObstacleToItsDestination) {
  ASSERT_TRUE(nav->BuildNow());
  NavMeshAgent* a = Agent({-5, 0, 0});
  ASSERT_TRUE(a->isOnNavMesh());
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  EXPECT_TRUE(a->pathPending());
  // No path has been found yet, so there is no length to report, and infinity keeps a "close
  // enough" test from passing too early.
  EXPECT_EQ(a->remainingDistance(), std::numeric_limits<float>::infinity());
  Frames(3);
  ASSERT_FALSE(a->pathPending());
  ASSERT_TRUE(a->hasPath());
  // Even a path that touched the wall's own corners would be about 14.5 m: twice 6.73 plus the
  // wall's thickness of 1.
  EXPECT_GT(a->remainingDistance(), 13.0f);  // round the wall's end, not the 10 straight
  float widest = 0;
  // At most 1200 frames, 20 seconds of game time, so an agent that gets stuck fails the test
  // instead of hanging it.
  for (int i = 0; i < 60 * 20 && !a->hasArrived(); ++i) {
    Frames(1);
    vec3 p = a->transform().position();
    widest = std::max(widest, std::fabs(p.z));
    ASSERT_FALSE(std::fabs(p.x) < 0.5f && std::fabs(p.z) < 5.0f) << "inside the wall at " << i;
  }
  ASSERT_TRUE(a->hasArrived());
  // The wall ends at |z| = 5, so the agent must have gone beyond that to get past it.
  EXPECT_GT(widest, 5.0f);
  EXPECT_LT(glm::length(a->transform().position() - vec3(5, 0, 0)), 0.15f);
  EXPECT_EQ(nav->stats().arrivals, 1u);
  EXPECT_GT(a->transform().forward().x, 0.3f);  // turned to face its last leg
}

TEST_F(NavLevel, AgentsOffTheMeshSnapOrStayOff) {
  ASSERT_TRUE(nav->BuildNow());
  struct Case {
    vec3 start;
    bool onMesh;
    vec3 snapped;
  } cases[] = {
      {{3, 0.6f, 3}, true, {3, 0, 3}},      // above the floor
      {{10.2f, 0, 2}, true, {9.5f, 0, 2}},  // past the eroded edge, within reach
      {{13, 0, 2}, false, {13, 0, 2}},      // too far out
      {{0, 0, 60}, false, {0, 0, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start.x);
    NavMeshAgent* a = Agent(c.start);
    EXPECT_EQ(a->isOnNavMesh(), c.onMesh);
    EXPECT_EQ(a->SetDestination({-3, 0, -3}), c.onMesh);
    Frames(2);
    vec3 p = a->transform().position();
    if (!c.onMesh) {
      // Compared exactly: an agent that found no mesh must not be moved at all.
      EXPECT_EQ(p, c.start);
      EXPECT_FALSE(a->hasPath());
      EXPECT_FALSE(a->pathPending());
    }
    if (c.onMesh) {
      // The tolerance leaves room for mesh precision and for any distance walked in the two
      // frames.
      EXPECT_LT(glm::length(p - c.snapped), 0.25f);
    }
    world->Destroy(a->gameObject());
    Frames(1);
  }
  NavMeshAgent* lost = Agent({0, 0, 60});
  // A warp to a place without mesh fails and leaves the agent lost; the next one shows that it can
  // still be brought back.
  EXPECT_FALSE(lost->Warp({0, 0, 70}));
  EXPECT_TRUE(lost->Warp({-6, 0, 6}));
  EXPECT_TRUE(lost->isOnNavMesh());
  EXPECT_NEAR(lost->transform().position().x, -6, 1e-3);
}

TEST_F(NavLevel, DestinationsOffTheMeshOrUnreachableLeaveNoPath) {
  ASSERT_TRUE(nav->BuildNow());
  // Three kinds of failure: no mesh near the target, mesh that cannot be reached, and a position
  // that is not a number.
  for (vec3 target : {vec3(0, 0, 50), vec3(30, 0, 0), vec3(std::nanf(""), 0, 0)}) {
    SCOPED_TRACE(target.x);
    NavMeshAgent* a = Agent({-5, 0, 5});
    a->SetDestination({5, 0, -8});
    Frames(3);
    // The agent needs a working path first, so that the checks below show the bad destination
    // removing it.
    ASSERT_TRUE(a->hasPath());
    a->SetDestination(target);
    Frames(3);
    EXPECT_FALSE(a->pathPending());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->pathStatus(), eng::NavMeshPathStatus::PathInvalid);
    world->Destroy(a->gameObject());
    Frames(1);
  }
  eng::NavMeshPath path;
  // A direct query to the island still succeeds with a partial path, whereas the agent above ended
  // with none.
  ASSERT_TRUE(eng::NavMesh::CalculatePath({-5, 0, 5}, {30, 0, 0}, path));
  EXPECT_EQ(path.status, eng::NavMeshPathStatus::PathPartial);
  ASSERT_TRUE(eng::NavMesh::CalculatePath({-5, 0, 5}, {5, 0, 5}, path));
  EXPECT_EQ(path.status, eng::NavMeshPathStatus::PathComplete);
  // The wall ends at z = 5 and the mesh keeps the agent radius away from it, so the path has to
  // bend between its two ends.
  EXPECT_GE(path.corners.size(), 3u);
  eng::NavMeshHit hit;
  EXPECT_TRUE(eng::NavMesh::SamplePosition({2, 1.5f, 2}, hit, 2));
  EXPECT_NEAR(hit.position.y, 0, 0.15f);
  EXPECT_FALSE(eng::NavMesh::SamplePosition({0, 0, 40}, hit, 2));
}

// 50 agents ask in one frame; 20 more join while they are served, which also outgrows
// the crowd's first 64 places.
TEST_F(NavLevel, ManyAgentsAskingAtOnceAreServedOverFrames) {
  ASSERT_TRUE(nav->BuildNow());
  std::vector<NavMeshAgent*> agents;
  auto add = [&](int i) {
    // Seven to a row, with each target mirrored through the origin: agent 69 starts at (-1.9, 5.9)
    // and goes to (1.9, -5.9). The integer division gives the row and must happen before the cast.
    float col = static_cast<float>(i % 7), row = static_cast<float>(i / 7);
    NavMeshAgent* a = Agent({-8.5f + col * 1.1f, 0, -8.5f + row * 1.6f});
    agents.push_back(a);
    return a->SetDestination({8.5f - col * 1.1f, 0, 8.5f - row * 1.6f});
  };
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(add(i));
  auto served = [&] {
    for (auto* a : agents)
      if (a->pathPending() || !a->hasPath()) return false;
    return true;
  };
  int frames = 0;
  while (!served() && frames < 90) {
    Frames(1);
    ++frames;
    // Checked in every frame, including those after the second group has joined.
    EXPECT_LE(nav->stats().requestsLastFrame, nav->maxRequestsPerFrame);
    if (frames == 2) {
      for (int i = 50; i < 70; ++i) ASSERT_TRUE(add(i));
    }
  }
  EXPECT_TRUE(served());
  EXPECT_GE(frames, 70 / nav->maxRequestsPerFrame);  // spread, not all in one frame
  // The budget was not just kept but used in full at least once.
  EXPECT_EQ(nav->stats().maxRequestsInAFrame, nav->maxRequestsPerFrame);
  // Outgrowing the crowd kept every agent in place and on its way.
  for (auto* a : agents) EXPECT_TRUE(a->isOnNavMesh() && a->hasPath());
}

TEST_F(NavLevel, TheMeshIsCachedByGeometryAndADamagedCacheIsRebuilt) {
  ASSERT_TRUE(nav->BuildNow());
  EXPECT_FALSE(nav->stats().lastFromCache);
  int polys = nav->stats().polygons;
  EXPECT_GT(nav->stats().tiles, 1);  // 20 m at 12.8 m a tile
  auto files = [&] {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(data / "navcache")) out.push_back(e.path());
    return out;
  };
  ASSERT_EQ(files().size(), 1u);

  MakeWorld();
  ASSERT_TRUE(nav->BuildNow());
  EXPECT_TRUE(nav->stats().lastFromCache);
  EXPECT_EQ(nav->stats().polygons, polys);

  // Other geometry, another key.
  MakeWorld();
  // Moved before the build, because the cache key comes from the geometry as it is then.
  world->Find("Wall")->transform().setPosition({1, 1, 0});
  ASSERT_TRUE(nav->BuildNow());
  EXPECT_FALSE(nav->stats().lastFromCache);
  // The file for the first geometry stays beside the new one.
  EXPECT_EQ(files().size(), 2u);

  // Damage every cache file: one warning each load, rebuilt, and cached again.
  for (auto& f : files()) fs::resize_file(f, fs::file_size(f) / 2);
  auto sink = std::make_shared<WarnCount>();
  spdlog::default_logger()->sinks().push_back(sink);
  MakeWorld();
  // Must not be an ASSERT: that would leave the test with the sink still attached to the default
  // logger.
  EXPECT_TRUE(nav->BuildNow());
  EXPECT_FALSE(nav->stats().lastFromCache);
  // Two files are damaged but only one is reported, since the wall is back in its first place and
  // its key selects a single file.
  EXPECT_EQ(sink->warnings, 1);
  spdlog::default_logger()->sinks().pop_back();
  MakeWorld();
  ASSERT_TRUE(nav->BuildNow());
  EXPECT_TRUE(nav->stats().lastFromCache);
}

TEST_F(NavLevel, AgentBodiesFollowAndTriggerOnTheWay) {
  ASSERT_TRUE(nav->BuildNow());
  GameObject* zone = world->CreateObject("Zone");
  // The box covers z 6.5 to 8.5, past the wall's end, so the agent walks straight through it along
  // z = 7.5.
  zone->transform().setPosition({0, 1, 7.5f});
  auto* box = zone->AddComponent<eng::BoxCollider>();
  box->size = {2, 2, 2};
  box->isTrigger = true;
  NavMeshAgent* a = Agent({-5, 0, 7.5f}, "Npc");
  auto* capsule = a->gameObject()->AddComponent<eng::CapsuleCollider>();
  capsule->center = {0, 1, 0};
  // Kinematic, so the body follows the transform that the agent moves and is not pushed by forces.
  a->gameObject()->AddComponent<eng::Rigidbody>()->isKinematic = true;
  a->SetDestination({5, 0, 7.5f});
  Frames(60 * 6);
  EXPECT_TRUE(a->hasArrived());
  auto* phys = world->GetSystem<eng::PhysicsSystem>();
  // One enter and one exit: the moving body crosses the zone without flickering at its edges.
  EXPECT_EQ(phys->stats().triggerEnters, 1u);
  EXPECT_EQ(phys->stats().triggerExits, 1u);
  vec3 mn, mx;
  ASSERT_TRUE(capsule->GetBounds(mn, mx));
  EXPECT_NEAR(0.5f * (mn.x + mx.x), a->transform().position().x, 0.01f);
}

TEST_F(NavLevel, StopHoldsTheAgentAndResumeGoesOn) {
  ASSERT_TRUE(nav->BuildNow());
  NavMeshAgent* a = Agent({-8, 0, -8});
  a->SetDestination({-8, 0, 8});
  Frames(60);
  a->Stop();
  // Gives the agent a second to come to rest before its position is recorded.
  Frames(60);
  vec3 held = a->transform().position();
  Frames(30);
  EXPECT_LT(glm::length(a->transform().position() - held), 0.01f);
  // Stopping keeps the path, so Resume needs no new destination.
  EXPECT_TRUE(a->hasPath());
  a->Resume();
  Frames(60 * 6);
  EXPECT_TRUE(a->hasArrived());
}

}  // namespace
