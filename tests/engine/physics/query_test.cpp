/*
 * Runs the static physics queries (rays, lines, sphere and capsule casts, overlap checks) against
 * a few boxes along the Z axis and one flat mesh. The boxes are unit cubes at known depths, so
 * expected distances follow from their front faces, half a unit before their centres. Most tests
 * share that row through a fixture; the mesh test builds its own scene. Filters, sorting, limits,
 * refused input and the query counter are each checked on their own.
 */
#include <cmath>
#include <limits>

#include "physics_fixture.hpp"

namespace physics_test {
namespace {

using eng::LayerMask;
using eng::Physics;
using eng::RaycastHit;
using QTI = eng::QueryTriggerInteraction;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Along +Z from the origin: a trigger at 2.5, B (layer 13) at 5, A at 10, C (layer 11) at
// 15; created out of order so sorting cannot come from creation.
class Queries : public PhysicsWorld {
 protected:
  // The base constructor has already added the physics system, and Box syncs each collider, so
  // queries work without a step.
  Queries() {
    Box("C", {0, 0, 15}, vec3(1), 11);
    Box("A", {0, 0, 10});
    Box("T", {0, 0, 2.5f}, vec3(1), 0, true);
    Box("B", {0, 0, 5}, vec3(1), 13);
  }
  // Joins the names in list order, so one string comparison checks the number of hits, their
  // identity and their order.
  std::string Names(const std::vector<RaycastHit>& hits) {
    std::string s;
    for (auto& h : hits) s += h.gameObject()->name;
    return s;
  }
};

TEST_F(Queries, NearestHitFollowsMaskAndTriggerOption) {
  // UseGlobal follows the global switch, while Ignore and Collide override it. The cases therefore
  // set the switch against the option to show which one wins.
  struct Case {
    LayerMask mask;
    QTI triggers;
    bool globalHitsTriggers;
    const char* expect;  // "" = no hit
    float distance;
  } cases[] = {
      {Physics::kDefaultRaycastLayers, QTI::UseGlobal, true, "T", 2.0f},
      {Physics::kDefaultRaycastLayers, QTI::Ignore, true, "B", 4.5f},
      {Physics::kDefaultRaycastLayers, QTI::UseGlobal, false, "B", 4.5f},
      {Physics::kDefaultRaycastLayers, QTI::Collide, false, "T", 2.0f},
      {~LayerMask(1 << 13), QTI::Ignore, true, "A", 9.5f},
      {LayerMask::FromLayers({11}), QTI::UseGlobal, true, "C", 14.5f},
      {LayerMask::Nothing(), QTI::Collide, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("expect ") + c.expect);
    // The switch is static and keeps its value between cases, so each case sets it before its ray.
    Physics::setQueriesHitTriggers(c.globalHitsTriggers);
    RaycastHit hit;
    bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, c.mask, c.triggers);
    // An empty expected name has a zero first character, which stands for no hit.
    ASSERT_EQ(got, *c.expect != 0);
    if (!got) continue;
    EXPECT_EQ(hit.gameObject()->name, c.expect);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4);
    EXPECT_EQ(hit.collider->isTrigger, std::string(c.expect) == "T");
  }
}

TEST_F(Queries, AllHitsAreSortedByDistance) {
  // The front faces lie at 2, 4.5, 9.5 and 14.5, all within 100.
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100)), "TBAC");
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, Physics::kDefaultRaycastLayers,
                                      QTI::Ignore)),
            "BAC");
  // From the far end the order turns round; the maximum distance cuts the list.
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 20}, {0, 0, -1}, 12)), "CA");
  // The vector starts with five stale entries. A length of 7 reaches T at 2 and B at 4.5 but not A
  // at 9.5, and Names walks the whole vector, so the call must also shrink it to two.
  std::vector<RaycastHit> reused(5);
  EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, reused, 7), 2);
  EXPECT_EQ(Names(reused), "TB");
  EXPECT_LT(reused[0].distance, reused[1].distance);
}

TEST_F(Queries, LinecastStopsAtItsEnd) {
  RaycastHit hit;
  // B's front face is at 4.5: a line ending at 4.4 falls short and one ending at 4.6 crosses it.
  EXPECT_FALSE(Physics::Linecast({0, 0, 3}, {0, 0, 4.4f}, hit));
  ASSERT_TRUE(Physics::Linecast({0, 0, 3}, {0, 0, 4.6f}, hit));
  EXPECT_EQ(hit.gameObject()->name, "B");
}

TEST_F(Queries, RaysIgnoreTheColliderTheyStartIn) {
  RaycastHit hit;
  // The ray starts at A's centre, so A is left out and C behind it is the first hit.
  ASSERT_TRUE(Physics::Raycast({0, 0, 10}, {0, 0, 1}, hit, 100, Physics::kDefaultRaycastLayers,
                               QTI::Ignore));
  EXPECT_EQ(hit.gameObject()->name, "C");
  EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 10}, {0, 0, 1}, 100)), "C");
}

TEST_F(Queries, SphereAndCapsuleCastsReachPastTheRay) {
  Box("Side", {0.85f, 0, 30});          // x from 0.35: a thin ray down the axis misses it
  Box("High", {0, 1.3f, 40}, vec3(1));  // y from 0.8: only a tall shape reaches it
  vec3 origin(0, 0, 20);
  RaycastHit hit;
  // From z = 20 a length of 25 reaches 45, past both new boxes, so the miss is due to the ray's
  // thinness and not its length.
  EXPECT_FALSE(Physics::Raycast(origin, {0, 0, 1}, hit, 25));
  ASSERT_TRUE(Physics::SphereCast(origin, 0.5f, {0, 0, 1}, hit, 25));
  EXPECT_EQ(hit.gameObject()->name, "Side");
  // The sphere meets the box's front edge at (0.35, 0, 29.5) with its centre near z 29.15
  // (box edges are rounded by the 4 cm collision margin in shape casts).
  EXPECT_NEAR(hit.distance, 9.155f, 0.03f);
  EXPECT_NEAR(hit.point.x, 0.35f, 0.03f);
  EXPECT_NEAR(hit.point.z, 29.5f, 0.03f);
  EXPECT_NEAR(hit.normal.x, -0.71f, 0.03f);
  EXPECT_NEAR(hit.normal.z, -0.70f, 0.03f);

  // A radius of 0.25 is less than the 0.35 gap to Side and the 0.8 gap to High.
  EXPECT_EQ(Physics::SphereCastAll(origin, 0.25f, {0, 0, 1}, 25).size(), 0u);
  // The capsule reaches up to y = 1.3, enough for High, but its half width of 0.3 passes Side. It
  // stops when its front meets z = 39.5, after 39.5 - 0.3 - 20 = 19.2.
  ASSERT_TRUE(Physics::CapsuleCast({0, -1, 20}, {0, 1, 20}, 0.3f, {0, 0, 1}, hit, 25));
  EXPECT_EQ(hit.gameObject()->name, "High");
  EXPECT_NEAR(hit.distance, 19.2f, 0.02f);
  // At radius 0.6 it also catches Side's edge, 0.35 off the axis: sqrt(0.36 - 0.1225) is about
  // 0.49, so the centre stops near 29.01. High follows at 39.5 - 0.6 - 20 = 18.9.
  auto all = Physics::CapsuleCastAll({0, -1, 20}, {0, 1, 20}, 0.6f, {0, 0, 1}, 25);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NEAR(all[0].distance, 9.02f, 0.03f);
  EXPECT_NEAR(all[1].distance, 18.9f, 0.02f);
  EXPECT_EQ(all[0].gameObject()->name, "Side");
  EXPECT_EQ(all[1].gameObject()->name, "High");
}

TEST_F(Queries, OverlapChecks) {
  // B ends at z = 5.5. The sphere at 5.8 reaches back to 5.3 and overlaps it; the one at 6.2
  // reaches only 5.7.
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 5.8f}, 0.5f));
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 6.2f}, 0.5f));
  // Overlap checks count triggers by default, and the next call shows that Ignore leaves them out.
  EXPECT_TRUE(Physics::CheckSphere({0, 0, 2.5f}, 0.1f));
  EXPECT_FALSE(
      Physics::CheckSphere({0, 0, 2.5f}, 0.1f, Physics::kDefaultRaycastLayers, QTI::Ignore));
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 5}, 0.2f, ~LayerMask(1 << 13)));
  // A capsule from z 6 to 9 reaches neither box; from 6 to 9.8 it reaches A.
  EXPECT_FALSE(Physics::CheckCapsule({0, 0, 6}, {0, 0, 9}, 0.4f));
  // A begins at 9.5: the first capsule ends at 9.4, this one at 10.2.
  EXPECT_TRUE(Physics::CheckCapsule({0, 0, 6}, {0, 0, 9.8f}, 0.4f));
  auto around = Physics::OverlapSphere({0, 0, 4}, 2.0f);
  ASSERT_EQ(around.size(), 2u);  // creation order: T before B
  EXPECT_EQ(around[0]->gameObject()->name, "T");
  EXPECT_EQ(around[1]->gameObject()->name, "B");
}

TEST_F(Queries, BadInputFindsNothing) {
  // Each case has one bad part: a NaN or infinite component, a zero direction, or a distance that
  // is NaN, infinite, zero, negative or, like 1e30, finite but far too large. All four kinds of
  // cast below must report nothing for it.
  struct Case {
    vec3 origin, dir;
    float distance;
  } cases[] = {
      {{kNaN, 0, 0}, {0, 0, 1}, 100}, {{0, 0, 0}, {0, kNaN, 1}, 100},
      {{0, 0, 0}, {0, 0, 0}, 100},    {{0, 0, 0}, {0, 0, 1}, kNaN},
      {{0, 0, 0}, {0, 0, 1}, kInf},   {{0, 0, 0}, {0, 0, 1}, -1},
      {{0, 0, 0}, {0, 0, 1}, 0},      {{kInf, 0, 0}, {0, 0, 1}, 100},
      {{0, 0, 0}, {0, 0, kInf}, 100}, {{0, 0, 0}, {0, 0, 1}, 1e30f},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(c.origin, c.dir, hit, c.distance));
    EXPECT_TRUE(Physics::RaycastAll(c.origin, c.dir, c.distance).empty());
    EXPECT_FALSE(Physics::SphereCast(c.origin, 0.5f, c.dir, hit, c.distance));
    EXPECT_FALSE(
        Physics::CapsuleCast(c.origin, c.origin + vec3(0, 1, 0), 0.5f, c.dir, hit, c.distance));
  }
  RaycastHit hit;
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, kNaN, {0, 0, 1}, hit, 100));
  EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, -1, {0, 0, 1}, hit, 100));
  EXPECT_FALSE(Physics::CheckSphere({0, 0, 5}, kNaN));
  EXPECT_FALSE(Physics::CheckSphere({kNaN, 0, 5}, 1));
  // One infinite end point is enough to refuse a capsule, even though the other end lies inside B.
  EXPECT_TRUE(Physics::OverlapCapsule({0, 0, 5}, {kInf, 0, 5}, 1).empty());
}

TEST_F(PhysicsWorld, MeshColliderHitsFaceTheRayFromEitherSide) {
  GameObject* floor = Object("Floor", {0, 1, 0});
  auto* mesh = floor->AddComponent<eng::MeshCollider>();
  // Two triangles form a flat 10 by 10 square at local y = 0, so the object's height puts it at y
  // = 1. Their winding faces up, yet the ray from below must get a normal pointing down.
  mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
  // The mesh is set after the component was added and no helper syncs it here, so a step runs
  // before the first ray.
  Step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 5, 2}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-4);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4);
  EXPECT_TRUE(hit.triangleIndex == 0 || hit.triangleIndex == 1);
  ASSERT_TRUE(Physics::Raycast({1, -5, 2}, {0, 1, 0}, hit));
  EXPECT_NEAR(hit.normal.y, -1.0f, 1e-4);
  // At x = 6 the ray passes outside the square, which ends at 5.
  EXPECT_FALSE(Physics::Raycast({6, 5, 0}, {0, -1, 0}, hit));
}

TEST_F(Queries, EveryKindOfQueryCountsOnceInTheStats) {
  std::vector<RaycastHit> hits;
  // The counter is compared with this starting value, so earlier queries cannot affect the result.
  const uint64_t before = phys->stats().queries;
  Physics::Raycast({0, 0, 0}, {0, 0, 1});
  Physics::RaycastAll({0, 0, 0}, {0, 0, 1});  // several hits, one query
  Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, hits);
  Physics::Linecast({0, 0, 0}, {0, 0, 20});
  // The new element only gives the cast somewhere to write its hit; the reference is not kept,
  // since the next emplace_back may move the elements.
  Physics::SphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, hits.emplace_back());
  Physics::CapsuleCast({0, 0, 0}, {0, 1, 0}, 0.2f, {0, 0, 1}, hits.emplace_back());
  Physics::CheckCapsule({0, 0, 10}, {0, 1, 10}, 0.3f);
  Physics::OverlapSphere({0, 0, 5}, 1);
  Physics::Raycast({0, 0, 0}, {0, 0, 0});  // refused, still asked
  EXPECT_EQ(phys->stats().queries - before, 9u);
}

}  // namespace
}  // namespace physics_test
