/*
 * Checks the scalar, vector and rotation helpers against worked values, then checks that Transform
 * follows the same conventions under a parent and in local and world moves. Vectors are compared
 * by distance through ExpectVec. Rotations are compared by the angle between them, because
 * different Euler triples, and a quaternion and its negative, can stand for the same rotation. The
 * expected values rest on one convention: +Z is forward, +Y is up, and a yaw of 90 turns +Z to +X
 * and so +X to -Z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core_test_support.hpp"

using namespace eng;
using namespace eng::math;

namespace {

void ExpectVec(const vec3& got, const vec3& want, const char* what, float tol = 1e-4f) {
  EXPECT_NEAR(glm::distance(got, want), 0, tol)
      << what << ": got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x
      << ", " << want.y << ", " << want.z << ")";
}

}  // namespace

TEST(Maths, ScalarHelpers) {
  struct Case {
    const char* what;
    float got, want;
  };
  // Three rows need care. For DeltaAngle(720, -710) the difference is -1430, and four full turns
  // added give 10. LerpAngle goes 10 degrees up from 350 and leaves the result at 360 instead of
  // folding it to 0. For Repeat(-1e-8f, 360), adding 360 in float rounds to 360 itself, which must
  // not be returned; the tolerance below could not tell that from a value just under it, so the
  // row tests the bound and yields 0 or 1.
  const Case cases[] = {
      {"DeltaAngle simple", DeltaAngle(10, 30), 20},
      {"DeltaAngle across zero", DeltaAngle(350, 10), 20},
      {"DeltaAngle backwards across zero", DeltaAngle(10, 350), -20},
      {"DeltaAngle half turn is +180", DeltaAngle(0, 180), 180},
      {"DeltaAngle -180 is +180", DeltaAngle(0, -180), 180},
      {"DeltaAngle many turns", DeltaAngle(720, -710), 10},
      {"Repeat positive", Repeat(7.5f, 3), 1.5f},
      {"Repeat negative", Repeat(-1, 3), 2},
      {"Repeat exact multiple", Repeat(6, 3), 0},
      {"Repeat tiny negative stays below length", Repeat(-1e-8f, 360) < 360 ? 0.0f : 1.0f, 0},
      {"Repeat zero length", Repeat(5, 0), 0},
      {"Mod keeps the dividend's sign", Mod(-7, 3), -1},
      {"Mod positive", Mod(7, 3), 1},
      {"Mod by zero", Mod(7, 0), 0},
      {"PingPong", PingPong(4, 3), 2},
      {"MoveTowards step", MoveTowards(0, 10, 3), 3},
      {"MoveTowards down", MoveTowards(10, 0, 3), 7},
      {"MoveTowards no overshoot", MoveTowards(9, 10, 3), 10},
      {"MoveTowardsAngle short way", MoveTowardsAngle(350, 10, 5), 355},
      {"LerpAngle short way", LerpAngle(350, 10, 0.5f), 360},
      {"Lerp clamps t", Lerp(0, 10, 2), 10},
      {"InverseLerp", InverseLerp(10, 20, 15), 0.5f},
      {"Clamp01", Clamp01(-3), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-4f) << c.what;
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
}

TEST(Maths, SmoothDampConvergesWithoutOvershoot) {
  struct Case {
    float from, to, smoothTime, maxSpeed, dt;
  };
  const Case cases[] = {
      {0, 10, 0.3f, INFINITY, 1 / 60.f},
      {10, -5, 0.1f, INFINITY, 1 / 30.f},
      {0, 100, 0.5f, 20, 1 / 60.f},   // speed-capped
      {0, 1, 0.05f, INFINITY, 0.5f},  // a long frame against a short smoothing time
  };
  for (const Case& c : cases) {
    float x = c.from, v = 0;
    // Turns an overshoot into a positive number for either direction: going from 10 to -5, dir is
    // -1, so x = -5.1 gives 0.1 and fails.
    float dir = c.to > c.from ? 1.0f : -1.0f;
    float prevDist = std::fabs(c.to - c.from);
    for (int i = 0; i < 2000; ++i) {
      x = SmoothDamp(x, c.to, v, c.smoothTime, c.maxSpeed, c.dt);
      ASSERT_LE((x - c.to) * dir, 1e-5f) << "overshoot at step " << i << " from " << c.from;
      float dist = std::fabs(c.to - x);
      ASSERT_LE(dist, prevDist + 1e-5f) << "moved away at step " << i;
      if (c.maxSpeed < INFINITY) {
        ASSERT_LE(std::fabs(v), c.maxSpeed * 1.01f);
      }
      prevDist = dist;
    }
    EXPECT_NEAR(x, c.to, 1e-3f) << "from " << c.from;
  }
  // A zero frame changes nothing.
  float v = 2;
  EXPECT_FLOAT_EQ(SmoothDamp(3, 10, v, 0.3f, INFINITY, 0), 3);
  // Angles take the short way round.
  float a = 350, av = 0;
  for (int i = 0; i < 600; ++i) a = SmoothDampAngle(a, 10, av, 0.2f, INFINITY, 1 / 60.f);
  EXPECT_NEAR(DeltaAngle(a, 10), 0, 1e-2f);
  // The short way climbs through 360 to about 370, which DeltaAngle treats as 10. Falling to 10
  // would satisfy the line above too, so the direction needs its own check.
  EXPECT_GT(a, 350) << "went the long way";
}

TEST(Maths, EulerAnglesRoundTrip) {
  const vec3 cases[] = {{0, 0, 0},     {30, 0, 0},     {0, 45, 0},       {0, 0, 60},  {10, 20, 30},
                        {-30, 200, 5}, {89.5f, 10, 0}, {-60, -170, 170}, {90, 30, 0}, {-90, 30, 0}};
  for (const vec3& e : cases) {
    quat q = Euler(e);
    vec3 back = EulerAngles(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // The angles need not come back as given: -30 cannot, since results lie from 0 up to 360, and
    // at a pitch of 90 yaw and roll turn about the same axis. So the rebuilt rotation is compared
    // instead.
    EXPECT_LT(Angle(Euler(back), q), 1e-2f) << e.x << " " << e.y << " " << e.z;
  }
  // Z, then X, then Y: yaw 90 turns forward to +X; pitch 90 turns forward down (-Y).
  ExpectVec(Euler(0, 90, 0) * kForward, {1, 0, 0}, "yaw");
  ExpectVec(Euler(90, 0, 0) * kForward, {0, -1, 0}, "pitch");
  ExpectVec(Euler(0, 0, 90) * kRight, {0, 1, 0}, "roll");
  // Shows the order: pitch first sends forward to -Y, which yaw leaves alone. Yaw first would give
  // +X, which pitch leaves alone.
  ExpectVec(Euler(90, 90, 0) * kForward, {0, -1, 0}, "pitch then yaw");
  ExpectVec(Euler(0, 90, 90) * kUp, Euler(0, 90, 0) * (Euler(0, 0, 90) * kUp), "roll then yaw");
}

TEST(Maths, LookRotationAndVectorHelpers) {
  const vec3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {1, 2, 3}, {0, 1, 0}, {0, -5, 0}};
  for (const vec3& d : dirs) {
    quat q = LookRotation(d);
    ExpectVec(q * kForward, glm::normalize(d), "forward");
    // Leaves out the directions straight up and down, where the up vector turns horizontal: for
    // {0, -5, 0}, 5 is not below 4.95.
    if (std::fabs(d.y) < glm::length(d) * 0.99f) {
      vec3 up = q * kUp;
      EXPECT_GT(up.y, 0) << "up stays up";
      EXPECT_NEAR((q * kRight).y, 0, 1e-5f) << "no roll";
    }
  }
  EXPECT_LT(Angle(LookRotation({0, 0, 0}), Identity()), 1e-4f);
  ExpectVec(MoveTowards(vec3(0), vec3(3, 4, 0), 2.5f), {1.5f, 2, 0}, "MoveTowards");
  ExpectVec(MoveTowards(vec3(0), vec3(3, 4, 0), 9), {3, 4, 0}, "MoveTowards arrives");
  EXPECT_NEAR(Angle(vec3(1, 0, 0), vec3(0, 0, 1)), 90, 1e-4f);
  EXPECT_NEAR(SignedAngle(vec3(0, 0, 1), vec3(1, 0, 0), kUp), 90, 1e-4f);
  EXPECT_NEAR(SignedAngle(vec3(1, 0, 0), vec3(0, 0, 1), kUp), -90, 1e-4f);
  quat towards = RotateTowards(Identity(), Euler(0, 90, 0), 30);
  EXPECT_NEAR(Angle(Identity(), towards), 30, 1e-3f);
  ExpectVec(FromToRotation({1, 0, 0}, {0, 1, 0}) * vec3(1, 0, 0), {0, 1, 0}, "FromTo");
  ExpectVec(ClampMagnitude({3, 4, 0}, 1), {0.6f, 0.8f, 0}, "ClampMagnitude");
  // The normal has length 2, so the projection must allow for that: the dot product 2 over the
  // squared length 4, times the normal, removes exactly the y of 1.
  ExpectVec(ProjectOnPlane({1, 1, 1}, {0, 2, 0}), {1, 0, 1}, "ProjectOnPlane");
}

TEST(Transforms, HierarchyKeepsOrSetsThePose) {
  World w;
  GameObject* parent = w.CreateObject("Parent");
  parent->transform().setPosition({10, 0, 0});
  parent->transform().setRotation(Euler(0, 90, 0));
  parent->transform().setLocalScale({2, 2, 2});
  GameObject* kid = w.CreateObject("Kid");
  kid->transform().setPosition({10, 0, 4});
  kid->transform().setRotation(Euler(0, 45, 0));

  kid->transform().SetParent(&parent->transform());  // keeps the world pose
  ExpectVec(kid->transform().position(), {10, 0, 4}, "world position kept");
  EXPECT_LT(Angle(kid->transform().rotation(), Euler(0, 45, 0)), 1e-3f);
  ExpectVec(kid->transform().lossyScale(), {1, 1, 1}, "world scale kept");
  // The world offset {0, 0, 4} turned back by 90 is {-4, 0, 0}, and the parent's scale of 2 halves
  // it.
  ExpectVec(kid->transform().localPosition(), {-2, 0, 0}, "local position under the parent");
  ExpectVec(parent->transform().TransformPoint({-2, 0, 0}), {10, 0, 4}, "TransformPoint");
  ExpectVec(parent->transform().InverseTransformPoint({10, 0, 4}), {-2, 0, 0}, "inverse");
  ExpectVec(parent->transform().forward(), {1, 0, 0}, "forward");

  kid->transform().SetParent(nullptr);  // detach keeping the pose
  ExpectVec(kid->transform().position(), {10, 0, 4}, "detached");
  EXPECT_LT(Angle(kid->transform().rotation(), Euler(0, 45, 0)), 1e-3f);

  kid->transform().SetParent(&parent->transform(), false);  // keeps the local pose
  ExpectVec(kid->transform().localPosition(), {10, 0, 4}, "local kept");
  // Local {10, 0, 4} is scaled to {20, 0, 8}, turned to {8, 0, -20}, then moved by the parent's
  // {10, 0, 0}.
  ExpectVec(kid->transform().position(), {18, 0, -20}, "moved with the parent");

  // No cycles: a parent cannot become its own descendant's child.
  parent->transform().SetParent(&kid->transform());
  EXPECT_EQ(parent->transform().parent(), nullptr);
  EXPECT_EQ(w.Find("Parent/Kid"), kid);
}

TEST(Transforms, RotateAroundAndLookAt) {
  World w;
  Transform& t = w.CreateObject("T")->transform();
  t.setPosition({1, 0, 0});
  t.RotateAround({0, 0, 0}, kUp, 90);
  ExpectVec(t.position(), {0, 0, -1}, "orbit about +Y");
  ExpectVec(t.forward(), {1, 0, 0}, "turned with the orbit");
  t.RotateAround({0, 0, -2}, kRight, 180);
  ExpectVec(t.position(), {0, 0, -3}, "orbit about a point");

  t.setPosition({0, 0, 0});
  t.LookAt({0, 0, -5});
  ExpectVec(t.forward(), {0, 0, -1}, "LookAt");
  t.Rotate(vec3(0, 90, 0));
  ExpectVec(t.forward(), {-1, 0, 0}, "local yaw");
  // Without the flag the move follows the object's own axes: forward is -X by now, so 2 along
  // local Z gives {-2, 0, 0}.
  t.Translate({0, 0, 2});
  ExpectVec(t.position(), {-2, 0, 0}, "local translate");
  t.Translate({0, 1, 0}, true);
  ExpectVec(t.position(), {-2, 1, 0}, "world translate");
}
