// The arena's movement course as the scene builds it, measured with the physics queries
// the walker uses: the heights it is made to test, its ground tags, and that no soldier
// sees into it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/walker.hpp"
#include "tests/support/test_support.hpp"

namespace {

using eng::vec3;

const std::filesystem::path kSource = STRIKELINE_SOURCE_DIR_PATH;
// Triggers are skipped, so these rays pass through the pool's water and stop at its bottom: the
// pool case measures -2.5, where a ray that counts triggers stops at the surface at 0.
constexpr auto kSolid = eng::QueryTriggerInteraction::Ignore;

// Loads the Arena scene anew for each test, so a test may move the walker without disturbing the
// next. The world and the prefs get plain pointers to the library and the store, which this class
// owns. Members are destroyed in reverse order, the store last, after the world.
class Course : public ::testing::Test {
 protected:
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::World world;
  eng::EngineOptions options;
  eng::EngineContext ctx{world, options, {}, nullptr};
  std::unique_ptr<eng::SceneLibrary> library;

  void SetUp() override {
    eng::Prefs::SetCurrent(store.get());
    app::InstallModules(ctx);
    library = std::make_unique<eng::SceneLibrary>(world, kSource / "content");
    world.SetSceneLoader(library.get());
    std::vector<std::string> errors;
    // The library is made the world's loader before the load is asked for. A failure here is fatal
    // in SetUp, so the test body does not run without its scene.
    ASSERT_TRUE(world.LoadSceneNow("Arena", library->IndexOf("Arena"), &errors))
        << (errors.empty() ? "" : errors[0]);
    world.Frame(1.0f / 60);
  }
  void TearDown() override {
    // Both pointers are cleared while the library and the store still live, as TearDown runs
    // before the members are destroyed.
    world.SetSceneLoader(nullptr);
    eng::Prefs::SetCurrent(nullptr);
  }

  // The solid surface straight below a point.
  eng::RaycastHit Down(vec3 from) {
    eng::RaycastHit hit;
    // The result is dropped: a caller tells a miss by testing the hit itself, as the surface and
    // slope tests do.
    eng::Physics::Raycast(from, {0, -1, 0}, hit, 20, eng::Physics::kDefaultRaycastLayers, kSolid);
    return hit;
  }
};

TEST_F(Course, SurfacesHaveTheirHeightsAndTags) {
  // Each ray has to start above the surface it measures: 3 is enough for the stairs, but the
  // deck's top is at 4, so its ray starts at 6. The stairs rise 0.4 each, which puts the fifth at
  // 5 * 0.4 = 2.0.
  struct Case {
    const char* what;
    vec3 above;
    float height;
    const char* tag;
  } cases[] = {
      {"floor", {0, 3, -29.5f}, 0, "Stone"},
      {"stair 1", {9.5f, 3, -26}, 0.4f, "Metal"},
      {"stair 2", {10.5f, 3, -26}, 0.8f, "Metal"},
      {"stair 5", {14, 3, -26}, 2.0f, "Metal"},
      {"high block", {-4.5f, 3, -26.5f}, 0.7f, "Untagged"},
      {"deck", {28, 6, -29.5f}, 4, "Wood"},
      {"dirt patch", {11, 3, -30}, 0.01f, "Dirt"},
      {"pool bottom", {20, 3, -29.75f}, -2.5f, "Stone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::RaycastHit hit = Down(c.above);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, c.height, 0.02f);
    EXPECT_EQ(hit.gameObject()->tag, c.tag);
  }
}

TEST_F(Course, TunnelLetsACrouchedPlayerThroughButNotAStandingOne) {
  eng::RaycastHit roof;
  ASSERT_TRUE(eng::Physics::Raycast({5, 0.05f, -26}, {0, 1, 0}, roof, 5,
                                    eng::Physics::kDefaultRaycastLayers, kSolid));
  EXPECT_NEAR(roof.point.y, 1.45f, 0.02f);  // between the crouched 1.25 and the standing 2
}

TEST_F(Course, SlopeIsTooSteepToWalk) {
  eng::RaycastHit hit = Down({-10, 5, -26.5f});
  ASSERT_TRUE(hit);
  // The normal has length 1, so its y is the cosine of the angle to straight up: about 0.643 gives
  // 50 degrees. Only the angle is checked here, not the walker's own limit.
  float degrees = glm::degrees(std::acos(hit.normal.y));
  EXPECT_NEAR(degrees, 50, 0.5f);
}

TEST_F(Course, DeckStandsClearOfTheOuterWallsAndDropsFourUnits) {
  // A body's width of air between the deck's east and south edges and the outer walls.
  struct Edge {
    vec3 from, dir;
  } edges[] = {{{30.51f, 3.5f, -29.5f}, {1, 0, 0}}, {{28.25f, 3.5f, -31.01f}, {0, 0, -1}}};
  for (const Edge& e : edges)
    EXPECT_FALSE(
        eng::Physics::Raycast(e.from, e.dir, 0.98f, eng::Physics::kDefaultRaycastLayers, kSolid))
        << e.dir.x << "," << e.dir.z;
  EXPECT_NEAR(Down({25.5f, 6, -29.5f}).point.y, 0, 0.02f);  // below the west edge
}

TEST_F(Course, PoolWaterIsATaggedTriggerOverTheWholeDepth) {
  eng::RaycastHit hit;
  // Only layer 4 is asked and triggers count, so a floor on another layer cannot answer for the
  // water. The top at 0 lies 2.5 above the bottom that the surface test finds.
  ASSERT_TRUE(eng::Physics::Raycast({20, 3, -29.75f}, {0, -1, 0}, hit, 20,
                                    eng::LayerMask::FromLayers({4}),
                                    eng::QueryTriggerInteraction::Collide));
  EXPECT_TRUE(hit.collider->isTrigger);
  EXPECT_EQ(hit.gameObject()->tag, "Water");
  EXPECT_NEAR(hit.point.y, 0, 0.02f);
}

TEST_F(Course, ThePlayerInThePoolSwimsAndAtItsWestWallClimbs) {
  auto* walker = world.FindObjectOfType<game::FPSRigidBodyWalker>();
  ASSERT_NE(walker, nullptr);
  struct Case {
    const char* where;
    vec3 at;
    bool swimming, climbing;
  } cases[] = {
      {"pool middle", {20, -1.4f, -29.75f}, true, false},
      {"at the ladder", {17.6f, -1.4f, -29.75f}, true, true},
      {"on the floor", {12, 1.1f, -26}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    walker->transform().setPosition(c.at);
    // Six frames, a tenth of a second, let the flags follow the jump in position. The cases share
    // one walker, so the last one also shows that the flags clear again on dry ground.
    for (int i = 0; i < 6; ++i) world.Frame(1.0f / 60);
    EXPECT_EQ(walker->inWater, c.swimming);
    EXPECT_EQ(walker->swimming, c.swimming);
    EXPECT_EQ(walker->climbing, c.climbing);
  }
}

TEST_F(Course, NoSoldierSeesIntoTheCourse) {
  std::vector<vec3> eyes;
  for (const char* name : {"Enemy 1", "Enemy 2", "Enemy 3", "Team Mate 1"}) {
    eng::GameObject* s = world.Find(name);
    ASSERT_NE(s, nullptr) << name;
    eyes.push_back(s->transform().position() + vec3(0, 1.6f, 0));
  }
  // Standing heads along the route, the deck's top the highest.
  const vec3 heads[] = {{5, 1.2f, -26},     {13.5f, 3.9f, -26},  {24, 1.9f, -26},
                        {28, 5.9f, -29.5f}, {20, 0.5f, -29.75f}, {11, 1.9f, -30}};
  for (vec3 eye : eyes) {
    for (vec3 head : heads) {
      vec3 d = head - eye;
      float len = glm::length(d);
      // The ray ends at the head, so a wall behind it cannot count as cover: a hit means something
      // solid stands between, a miss means a free line of sight.
      EXPECT_TRUE(
          eng::Physics::Raycast(eye, d / len, len, eng::Physics::kDefaultRaycastLayers, kSolid))
          << "from " << eye.x << "," << eye.z << " to " << head.x << "," << head.z;
    }
  }
}

TEST_F(Course, ThePlayersLeanColliderIsAShotOnlyPartOfHisBodyOffUntilHeLeans) {
  auto* walker = world.FindObjectOfType<game::FPSRigidBodyWalker>();
  ASSERT_NE(walker, nullptr);
  eng::GameObject* upper = walker->leanCol;
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->name, "LeanCollider");
  EXPECT_EQ(upper->layer, 20);
  EXPECT_EQ(upper->transform().parent(), &walker->transform());
  EXPECT_NE(upper->GetComponent<eng::CapsuleCollider>(), nullptr);
  EXPECT_NE(upper->GetComponent<game::LeanColliderDamage>(), nullptr);  // soldiers' shots hurt
  EXPECT_FALSE(upper->activeSelf());
  EXPECT_FALSE(walker->clipMask.Contains(20));  // his own checks never see it
  for (int layer : {0, 1, 11, 13}) EXPECT_TRUE(eng::Physics::GetIgnoreLayerCollision(20, layer));
  ASSERT_NE(walker->leanObj, nullptr);
  EXPECT_EQ(walker->leanObj->transform().parent(), &walker->transform());
}

}  // namespace
