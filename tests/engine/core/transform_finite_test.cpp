// A value that is not a number never reaches a transform: every setter keeps the old pose
// and the first refusal is logged, so one bad frame cannot wreck the rest of the game.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "tests/support/test_support.hpp"

using namespace eng;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Looks at the world pose, which also depends on the parent, so it covers more than the
// comparisons of local values do.
bool Finite(const Transform& t) {
  quat q = t.rotation();
  return math::IsFinite(t.position()) && math::IsFinite(vec3(q.x, q.y, q.z)) &&
         std::isfinite(q.w) && math::IsFinite(t.lossyScale());
}

}  // namespace

TEST(TransformFinite, SettersRefuseValuesThatAreNotNumbersAndKeepTheOldPose) {
  struct Case {
    const char* what;
    std::function<void(Transform&)> set;
  };
  // The 3e38 rotation has finite components, but their squares overflow a float, so its length is
  // infinite and it cannot be normalized. Checking the components alone would let it through.
  const Case cases[] = {
      {"position NaN",
       [](Transform& t) {
         t.setPosition({kNaN, 0, 0});
       }},
      {"local position inf",
       [](Transform& t) {
         t.setLocalPosition({0, kInf, 0});
       }},
      {"local scale NaN",
       [](Transform& t) {
         t.setLocalScale({1, 1, kNaN});
       }},
      {"rotation NaN", [](Transform& t) { t.setRotation(quat(kNaN, 0, 0, 0)); }},
      {"local rotation 3e38", [](Transform& t) { t.setLocalRotation(quat(3e38f, 3e38f, 0, 0)); }},
      {"local Euler inf",
       [](Transform& t) {
         t.setLocalEulerAngles({kInf, 0, 0});
       }},
      {"Euler NaN",
       [](Transform& t) {
         t.setEulerAngles({0, kNaN, 0});
       }},
      {"translate NaN",
       [](Transform& t) {
         t.Translate({kNaN, 0, 0});
       }},
      {"rotate NaN degrees", [](Transform& t) { t.Rotate(vec3(0, 1, 0), kNaN); }},
      {"rotate inf Euler in world space",
       [](Transform& t) {
         t.Rotate({kInf, 0, 0}, true);
       }},
      {"position and rotation", [](Transform& t) {
         t.SetPositionAndRotation({kNaN, kNaN, kNaN}, quat(kInf, 0, 0, 0));
       }}};
  // The child gets a moved parent and a pose of its own that differs from the default in position,
  // rotation and scale. A setter that reset the pose, or changed part of it before refusing, would
  // therefore fail the comparisons.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    GameObject* parent = world.CreateObject("Parent");
    parent->transform().setPosition({1, 2, 3});
    GameObject* go = world.CreateObject("Child", &parent->transform());
    Transform& t = go->transform();
    t.setLocalPosition({4, 5, 6});
    t.setLocalEulerAngles({0, 30, 0});
    t.setLocalScale({2, 2, 2});
    const vec3 p = t.localPosition(), s = t.localScale();
    const quat q = t.localRotation();
    // Capture starts after the setup, so the lines counted come from the setter under test.
    test::LogCapture log;
    c.set(t);
    EXPECT_EQ(t.localPosition(), p);
    EXPECT_EQ(t.localRotation(), q);
    EXPECT_EQ(t.localScale(), s);
    EXPECT_TRUE(Finite(t));
    // Two refusals must leave one warning, or a fault repeated each frame would flood the log.
    // Since each case builds a new world and still expects its own line, the limit cannot be one
    // for the whole process.
    c.set(t);  // again, as the next frame would
    const auto lines = log.LinesAt("warning");
    ASSERT_EQ(lines.size(), 1u) << log.Joined();
    EXPECT_NE(lines[0].find("\"Child\": refused a"), std::string::npos) << lines[0];
  }
}

// Under a parent scaled to nothing a world position has no local one: refused, not NaN.
TEST(TransformFinite, AWorldPositionWithNoLocalOneIsRefused) {
  World world;
  GameObject* parent = world.CreateObject("Flat");
  parent->transform().setLocalScale({0, 0, 0});
  GameObject* go = world.CreateObject("Rider", &parent->transform());
  test::LogCapture log;
  // Finding the local position means undoing the parent's scale, and a scale of zero has no
  // inverse. The input itself is finite, so the refusal has to come from checking the converted
  // result or the parent, not the argument.
  go->transform().setPosition({1, 1, 1});
  EXPECT_EQ(go->transform().localPosition(), vec3(0, 0, 0));
  EXPECT_EQ(log.LinesAt("warning").size(), 1u) << log.Joined();
}
