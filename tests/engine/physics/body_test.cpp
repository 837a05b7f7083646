/*
 * Checks rigid bodies and colliders through the physics fixture, in fixed steps of 0.02 s. Most
 * tests create objects, step the world so that it takes them in, apply an input and compare
 * velocity or position with values worked out by hand. Some inputs change the velocity at once,
 * others wait for the next step, and the tests rely on that difference. Tests that loop over cases
 * destroy their objects and step once more, so one case does not disturb the next. Refused values
 * are counted through the lines that reach the log sink.
 */
#include <cmath>
#include <limits>

#include "physics_fixture.hpp"

namespace physics_test {
namespace {

using eng::ForceMode;
using eng::Rigidbody;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(PhysicsWorld, VelocityChangeIsExactAndOtherModesScaleAsDocumented) {
  for (float mass : {0.5f, 1.0f, 7.25f}) {
    SCOPED_TRACE(mass);
    GameObject* go = Object("Body", {0, 10, 0});
    go->AddComponent<eng::SphereCollider>();
    Rigidbody* rb = Body(go, false, false);
    rb->mass = mass;
    rb->setVelocity({1, 2, 3});
    // Mass plays no part here, so all three masses end at the same velocity. The numbers are exact
    // in binary, which is why the result can be compared without a tolerance.
    rb->AddForce({0.5f, -1.25f, 4}, ForceMode::VelocityChange);
    EXPECT_EQ(rb->velocity(), vec3(1.5f, 0.75f, 7));
    Step();
    EXPECT_EQ(rb->velocity(), vec3(1.5f, 0.75f, 7));  // no gravity, no drag: untouched

    rb->setVelocity({0, 0, 0});
    // An impulse is divided by the mass and acts at once: mass * 2 / mass = 2.
    rb->AddForce({mass * 2, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-5);
    rb->setVelocity({0, 0, 0});
    rb->AddForce({mass * 10, 0, 0}, ForceMode::Force);  // 10 m/s^2 for one 0.02 s step
    rb->AddForce({0, 5, 0}, ForceMode::Acceleration);
    // Force and acceleration are only collected here; the velocity stays zero until the step uses
    // them.
    EXPECT_EQ(rb->velocity(), vec3(0));
    Step();
    // 10 * 0.02 = 0.2 along x and 5 * 0.02 = 0.1 along y; the acceleration is not divided by the
    // mass.
    EXPECT_NEAR(rb->velocity().x, 0.2f, 1e-5);
    EXPECT_NEAR(rb->velocity().y, 0.1f, 1e-5);
    Step();
    EXPECT_NEAR(rb->velocity().x, 0.2f, 1e-5);  // forces last one step
    world.Destroy(go);
    Step();
  }
}

TEST_F(PhysicsWorld, ExplosionsPushAwayAndFadeWithDistance) {
  struct Case {
    vec3 blast;
    float radius, upwards;
    vec3 expect;  // velocity change of a 2 kg body at the origin, impulse 10
  } cases[] = {
      {{-2, 0, 0}, 8, 0, {3.75f, 0, 0}},          // a quarter of the way out: 3/4 of 10 / 2
      {{0, 0, -4}, 8, 0, {0, 0, 2.5f}},           // half way
      {{-9, 0, 0}, 8, 0, {0, 0, 0}},              // out of reach
      {{-3, 0, 0}, 0, 0, {5, 0, 0}},              // no falloff
      {{-3, 0, 0}, 0, 3, {3.5355f, 3.5355f, 0}},  // lowered by 3: pushed up at 45 degrees
  };
  for (const Case& c : cases) {
    GameObject* go = Object("Body", {0, 0, 0});
    go->AddComponent<eng::SphereCollider>();
    Rigidbody* rb = Body(go, false, false);
    rb->mass = 2;
    Step();
    // In the last case the blast moves from (-3, 0, 0) to (-3, -3, 0), so the change of 10 / 2 = 5
    // splits evenly: 5 * 0.7071 = 3.5355 on x and y.
    rb->AddExplosionForce(10, c.blast, c.radius, c.upwards, ForceMode::Impulse);
    vec3 v = rb->velocity();
    EXPECT_NEAR(v.x, c.expect.x, 1e-3);
    EXPECT_NEAR(v.y, c.expect.y, 1e-3);
    EXPECT_NEAR(v.z, c.expect.z, 1e-3);
    world.Destroy(go);
    Step();
  }
}

TEST_F(PhysicsWorld, GravityDragAndSpinLimits) {
  GameObject* go = Object("Body", {0, 100, 0});
  go->AddComponent<eng::BoxCollider>();
  Rigidbody* rb = Body(go);
  Step(50);  // one second of free fall
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3);
  // Velocity is updated before position in each step, so the fall is a little longer than g / 2:
  // 9.81 * 0.02 * 0.02 * (1 + 2 + ... + 50) = 5.003 m, which is the 1.02 in the formula.
  EXPECT_NEAR(go->transform().position().y, 100 - 0.5f * 9.81f * 1.02f, 0.05f);

  // From here on only drag, the torques and the limits act on the body.
  eng::Physics::setGravity({0, 0, 0});
  rb->drag = 1;
  rb->setVelocity({0, 0, 0});
  rb->setAngularVelocity({0, 100, 0});
  // The requested 100 is cut to the default limit of 7 as soon as it is set, before any step.
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 7.0f, 1e-4);
  rb->maxAngularVelocity = 3;
  rb->AddTorque({0, 1000, 0}, ForceMode::Impulse);
  Step();
  EXPECT_LE(glm::length(rb->angularVelocity()), 3.0f + 1e-4);
  rb->freezeRotation = true;
  Step();
  // Taken after a step with the freeze on, so that leftover spin cannot count as turning caused by
  // the torque.
  eng::quat before = go->transform().rotation();
  rb->AddTorque({0, 50, 0});
  Step(5);
  EXPECT_LT(eng::math::Angle(go->transform().rotation(), before), 0.01f);
  rb->setVelocity({10, 0, 0});
  Step();
  EXPECT_NEAR(rb->velocity().x, 10.0f / 1.02f, 1e-3);  // v / (1 + drag dt)
}

// A standing capsule whose height shrinks every step, with its centre kept at half the
// height so its feet stay on the object's origin (a player crouching).
TEST_F(PhysicsWorld, CapsuleHeightChangesEveryStepWithoutLosingGround) {
  Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  GameObject* player = Object("Player", {0, 0.01f, 0}, 11);
  auto* capsule = player->AddComponent<eng::CapsuleCollider>();
  capsule->radius = 0.4f;
  capsule->height = 2.0f;
  capsule->center = {0, 1.0f, 0};
  Rigidbody* rb = Body(player);
  rb->freezeRotation = true;
  // Lets the capsule drop the last centimetre and settle, so the loop starts with contact already
  // made.
  Step(20);
  for (int k = 0; k < 20; ++k) {
    // Goes from 1.95 down to 1.0 in the last round, 5 cm a step, and the centre follows to 0.5.
    capsule->height = 2.0f - 0.05f * static_cast<float>(k + 1);
    capsule->center = {0, 0.5f * capsule->height, 0};
    Step();
    EXPECT_NEAR(player->transform().position().y, 0.0f, 0.02f);
  }
  eng::RaycastHit hit;
  // The mask holds layer 11 only, the player's, so the ray cannot report the floor instead.
  ASSERT_TRUE(eng::Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10, 1 << 11));
  EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);  // the top is now at the new height
  // A single enter and no exit: reshaping the capsule twenty times never broke the contact with
  // the floor.
  EXPECT_EQ(phys->stats().collisionEnters, 1u);
  EXPECT_EQ(phys->stats().collisionExits, 0u);
}

TEST_F(PhysicsWorld, KinematicBodiesFollowTransformsAndCarryParentedBodies) {
  for (bool parented : {true, false}) {
    SCOPED_TRACE(parented);
    eng::PhysicMaterial ice;
    ice.dynamicFriction = ice.staticFriction = 0;
    // With the minimum of two zero values there is no friction, so only parenting can carry the
    // crate sideways.
    ice.frictionCombine = eng::PhysicMaterialCombine::Minimum;
    eng::BoxCollider* platform = Box("Platform", {0, 0, 0}, {4, 0.5f, 4});
    platform->material = ice;
    Rigidbody* lift = Body(platform->gameObject(), true);
    // The platform's top is at 0.25 and the crate reaches 0.5 below its centre, so it starts at
    // rest on the surface.
    eng::BoxCollider* crate = Box("Crate", {0, 0.75f, 0});
    crate->material = ice;
    Body(crate->gameObject());
    if (parented) crate->transform().SetParent(&platform->transform());
    Step(5);
    for (int k = 1; k <= 25; ++k) {
      // 25 moves of 0.04 end at x = 1, where a parented crate must be too; a free one stays near
      // 0.
      platform->transform().setPosition({0.04f * k, 0, 0});
      Step();
    }
    EXPECT_NEAR(lift->velocity().x, 2.0f, 1e-3);  // 0.04 per 0.02 s step
    float x = crate->transform().position().x;
    if (parented)
      EXPECT_NEAR(x, 1.0f, 0.02f);
    else
      EXPECT_NEAR(x, 0.0f, 0.02f);
    EXPECT_NEAR(crate->transform().position().y, 0.75f, 0.02f);
    world.Destroy(platform->gameObject());
    // A parented crate goes with the platform, so only the free one is destroyed by itself.
    if (!parented) world.Destroy(crate->gameObject());
    Step();
  }
}

TEST_F(PhysicsWorld, FrictionCombineModesDecide) {
  float slid[2];
  int i = 0;
  for (auto mode : {eng::PhysicMaterialCombine::Minimum, eng::PhysicMaterialCombine::Maximum}) {
    eng::BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {100, 1, 100});
    floor->material.dynamicFriction = floor->material.staticFriction = 0.02f;
    eng::BoxCollider* crate = Box("Crate", {0, 0.5f, 0});
    crate->material.dynamicFriction = crate->material.staticFriction = 1.0f;
    // Only the crate sets a mode, and it decides for the pair: Minimum gives 0.02 and Maximum
    // gives 1.0.
    crate->material.frictionCombine = mode;
    Rigidbody* rb = Body(crate->gameObject());
    // Keeps the crate from tipping over, so that the distance depends on sliding alone.
    rb->freezeRotation = true;
    Step(2);
    rb->setVelocity({5, 0, 0});
    Step(100);
    slid[i++] = crate->transform().position().x;
    world.Destroy(floor->gameObject());
    world.Destroy(crate->gameObject());
    Step();
  }
  // Stopping takes v * v / (2 * friction * g) = 25 / 19.62, about 1.27 m at friction 1.0. At 0.02
  // the crate is still sliding after the two seconds, some 9.6 m out.
  EXPECT_GT(slid[0], 3 * slid[1]);  // 0.02 on ice lets it run; 1.0 stops it within ~1.3 m
  EXPECT_LT(slid[1], 1.6f);
}

TEST_F(PhysicsWorld, DegenerateShapesAreRefusedWithOneLine) {
  struct Case {
    const char* what;
    std::function<eng::Collider*(GameObject*)> make;
  } cases[] = {
      {"zero box",
       [](GameObject* g) {
         auto* b = g->AddComponent<eng::BoxCollider>();
         b->size = {0, 1, 1};
         return b;
       }},
      {"negative box",
       [](GameObject* g) {
         auto* b = g->AddComponent<eng::BoxCollider>();
         b->size = {1, -1, 1};
         return b;
       }},
      {"NaN radius",
       [](GameObject* g) {
         auto* s = g->AddComponent<eng::SphereCollider>();
         s->radius = kNaN;
         return s;
       }},
      {"huge radius",
       [](GameObject* g) {
         auto* s = g->AddComponent<eng::SphereCollider>();
         // Finite and positive, so a check for NaN or for the sign would not catch it; the size
         // itself is out of range.
         s->radius = 1e9f;
         return s;
       }},
      {"zero capsule",
       [](GameObject* g) {
         auto* c = g->AddComponent<eng::CapsuleCollider>();
         c->radius = 0;
         return c;
       }},
      {"infinite centre",
       [](GameObject* g) {
         auto* b = g->AddComponent<eng::BoxCollider>();
         b->center = {std::numeric_limits<float>::infinity(), 0, 0};
         return b;
       }},
      {"empty mesh", [](GameObject* g) { return g->AddComponent<eng::MeshCollider>(); }},
      // A transform refuses NaN itself; a finite pose far out is the physics world's to refuse.
      {"position out of range",
       [](GameObject* g) {
         g->transform().setLocalPosition({1e9f, 0, 0});
         return g->AddComponent<eng::BoxCollider>();
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before the object is made, so the count covers the whole life of this one collider.
    sink->lines.clear();
    GameObject* go = Object("Bad", {0, 0, 5});
    eng::Collider* col = c.make(go);
    Body(go);
    Step(5);
    // One line after five steps: the refusal is not repeated while the values stay the same.
    EXPECT_EQ(sink->lines.size(), 1u);
    EXPECT_FALSE(col->inPhysicsWorld());
    // The object was placed on the ray's line at z = 5, where a collider with valid values would
    // be hit.
    EXPECT_FALSE(eng::Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    world.Destroy(go);
    Step();
  }
  // Refused values that become valid bring the collider in.
  GameObject* go = Object("Fixed", {0, 0, 5});
  auto* box = go->AddComponent<eng::BoxCollider>();
  // Refused in the first step, then accepted in the next on the same component, without adding it
  // again.
  box->size = {0, 0, 0};
  Step();
  box->size = {1, 1, 1};
  Step();
  EXPECT_TRUE(box->inPhysicsWorld());
  EXPECT_TRUE(eng::Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsWorld, BadBodyInputIsRefused) {
  GameObject* go = Object("Body", {0, 0, 0});
  go->AddComponent<eng::SphereCollider>();
  Rigidbody* rb = Body(go, false, false);
  // A valid velocity comes first, so the test can show that the refused calls leave it alone.
  rb->setVelocity({1, 0, 0});
  sink->lines.clear();
  rb->setVelocity({kNaN, 0, 0});
  rb->AddForce({0, kNaN, 0}, ForceMode::Impulse);
  // The force is fine here but the point is infinite, and that is enough to refuse the call.
  rb->AddForceAtPosition({1, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0});
  EXPECT_EQ(sink->lines.size(), 3u);
  Step();
  // Still exact after a step, so none of the three bad inputs was stored to act later.
  EXPECT_EQ(rb->velocity(), vec3(1, 0, 0));
  EXPECT_TRUE(std::isfinite(go->transform().position().x));
}

}  // namespace
}  // namespace physics_test
