/*
 * Feeds negative, huge and NaN numbers to colliders, rigidbodies and static physics calls, and
 * expects them to be refused with one log line while the scene keeps simulating. The table test
 * spoils one object per case next to a healthy witness, steps the world and then inspects the log,
 * the motion and the collider's membership. The later tests hammer refused calls, cast rays longer
 * than the maximum and read the validator's messages directly. Tests share the fixture's world and
 * log sink, so lines must be cleared before each measured stretch.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "physics_fixture.hpp"

namespace physics_test {
namespace {

using eng::Physics;
using eng::Rigidbody;

// NaN fails every ordered comparison, so a check written only as "below the minimum" or "above the
// maximum" would let it pass. That is why it is tried apart from the negative and huge values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kBig = 2e6f;  // past every 1e6 limit

bool Finite(const vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Counts lines holding both fragments, in either order. A line counts once however often a
// fragment appears in it.
size_t LinesWith(const std::vector<std::string>& lines, const std::string& a,
                 const std::string& b) {
  size_t n = 0;
  for (const auto& l : lines)
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) ++n;
  return n;
}

// A ball dropped from 3 m onto a floor whose top is at 0.5 rests at 1 after 60 steps.
bool Landed(const GameObject* go) {
  // A NaN height fails both comparisons, so a body whose position went bad counts as not landed.
  float y = go->transform().position().y;
  return y > 0.9f && y < 1.2f;
}

struct Spoil {
  // Text the log line has to contain, along with the object's quoted name.
  const char* field;
  bool inWorld;  // refused shapes leave the world; refused settings fall back to defaults
  bool late;     // spoiled after the first step instead of before it
  // Gets a null component on the first call and must create it and store it through the reference.
  // A late case is called a second time with that component, and only then spoils it.
  std::function<void(GameObject*, eng::Component*&)> apply;
};

TEST_F(PhysicsWorld, RefusedValuesFallBackLogOnceAndLeaveTheSceneRunning) {
  auto sphere = [](GameObject* g, eng::Component*& c) {
    c = g->AddComponent<eng::SphereCollider>();
  };
  auto ball = [](GameObject* g) -> Rigidbody* {
    g->AddComponent<eng::SphereCollider>();
    return g->AddComponent<Rigidbody>();
  };
  const Spoil cases[] = {
      {"BoxCollider.size", false, false,
       [](GameObject* g, eng::Component*& c) {
         c = g->AddComponent<eng::BoxCollider>();
         // Two axes are bad at once, yet the case still expects a single line, because the report
         // is per field and not per axis.
         static_cast<eng::BoxCollider*>(c)->size = {-1, 1e30f, 2};
       }},
      {"SphereCollider.radius", false, false,
       [&](GameObject* g, eng::Component*& c) {
         sphere(g, c);
         static_cast<eng::SphereCollider*>(c)->radius = -3;
       }},
      {"SphereCollider.radius", false, true,
       [&](GameObject* g, eng::Component*& c) {
         // The first call leaves the default radius in place, so the NaN reaches a collider that
         // has already been through a step.
         if (!c) return sphere(g, c);
         static_cast<eng::SphereCollider*>(c)->radius = kNaN;
       }},
      {"CapsuleCollider.height", false, false,
       [](GameObject* g, eng::Component*& c) {
         c = g->AddComponent<eng::CapsuleCollider>();
         static_cast<eng::CapsuleCollider*>(c)->height = -0.5f;
       }},
      {"CapsuleCollider.direction", false, false,
       [](GameObject* g, eng::Component*& c) {
         c = g->AddComponent<eng::CapsuleCollider>();
         static_cast<eng::CapsuleCollider*>(c)->direction = 3;
       }},
      {"Rigidbody.mass", true, false,
       [&](GameObject* g, eng::Component*& c) {
         c = ball(g);
         static_cast<Rigidbody*>(c)->mass = -5;
       }},
      {"Rigidbody.mass", true, true,
       [&](GameObject* g, eng::Component*& c) {
         if (!c) return void(c = ball(g));
         static_cast<Rigidbody*>(c)->mass = 1e30f;
       }},
      {"Rigidbody.mass", true, false,
       [&](GameObject* g, eng::Component*& c) {
         c = ball(g);
         static_cast<Rigidbody*>(c)->mass = kNaN;
       }},
      {"Rigidbody.drag", true, false,
       [&](GameObject* g, eng::Component*& c) {
         c = ball(g);
         static_cast<Rigidbody*>(c)->drag = -20;
       }},
      {"Rigidbody.angularDrag", true, false,
       [&](GameObject* g, eng::Component*& c) {
         c = ball(g);
         static_cast<Rigidbody*>(c)->angularDrag = kNaN;
       }},
      {"Rigidbody.maxAngularVelocity", true, false,
       [&](GameObject* g, eng::Component*& c) {
         c = ball(g);
         static_cast<Rigidbody*>(c)->maxAngularVelocity = 1e9f;
       }},
      {"SphereCollider.material.bounciness", true, false,
       [&](GameObject* g, eng::Component*& c) {
         ball(g);
         // ball() returns the body, but the material belongs to the collider, so the collider is
         // fetched separately. A bad material counts as a setting: the shape stays in the world.
         c = g->GetComponent<eng::SphereCollider>();
         static_cast<eng::SphereCollider*>(c)->material.bounciness = 5;
       }},
      {"SphereCollider.material.staticFriction", true, true,
       [&](GameObject* g, eng::Component*& c) {
         // The comma expression builds the ball and then stores its collider, and the cast to void
         // lets both sit in the return of a void lambda.
         if (!c) return void((ball(g), c = g->GetComponent<eng::SphereCollider>()));
         static_cast<eng::SphereCollider*>(c)->material.staticFriction = -1;
       }},
  };
  // One unit high and centred on 0, which puts its top at 0.5. At 40 wide it lies under both drop
  // points, x = -5 and x = 5.
  Box("Floor", {0, 0, 0}, {40, 1, 40});
  for (const Spoil& s : cases) {
    SCOPED_TRACE(s.field + std::string(s.late ? " (late)" : ""));
    // Ten metres from the spoilt object, so the two never touch. Its landing shows that a refused
    // neighbour does not stall the scene.
    GameObject* witness = Object("Witness", {-5, 3, 0});
    ball(witness);
    GameObject* bad = Object("Spoilt", {5, 3, 0});
    eng::Component* comp = nullptr;
    s.apply(bad, comp);
    if (s.late) {
      Step();
      s.apply(bad, comp);
    }
    // Drops whatever setup and the late case's first step logged, so the count below covers just
    // the 60 steps that follow.
    sink->lines.clear();
    Step(60);
    // A refusal reported on every step would give 60 lines here. The message reads lines[0] only
    // when there is one.
    EXPECT_EQ(sink->lines.size(), 1u) << (sink->lines.empty() ? "" : sink->lines[0]);
    EXPECT_EQ(LinesWith(sink->lines, s.field, "\"Spoilt\""), 1u);
    for (GameObject* go : {witness, bad}) {
      EXPECT_TRUE(Finite(go->transform().position()));
      // Rotating (1, 1, 1) spreads a non-finite quaternion part into the resulting vector, so the
      // vec3 check covers rotations too.
      EXPECT_TRUE(Finite(go->transform().rotation() * vec3(1)));
      // The shape cases add no Rigidbody, so they have no velocities to check.
      if (auto* rb = go->GetComponent<Rigidbody>()) {
        EXPECT_TRUE(Finite(rb->velocity()));
        EXPECT_TRUE(Finite(rb->angularVelocity()));
      }
    }
    EXPECT_TRUE(Landed(witness));
    auto* col = bad->GetComponent<eng::Collider>();
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->inPhysicsWorld(), s.inWorld);
    if (s.inWorld) {
      // With the refused setting replaced by its default, the spoilt ball has to come to rest like
      // the witness.
      EXPECT_TRUE(Landed(bad)) << bad->transform().position().y;
    }
    // The next case drops new objects at the same two spots, so both have to be gone first.
    world.Destroy(witness);
    world.Destroy(bad);
    Step();
  }
}

TEST_F(PhysicsWorld, ARefusedCallRepeatedLogsOnce) {
  GameObject* go = Object("Body", {0, 5, 0});
  go->AddComponent<eng::SphereCollider>();
  Rigidbody* rb = Body(go);
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"velocity",
       [&] {
         rb->setVelocity({kBig, 0, 0});
       }},
      {"angular velocity",
       [&] {
         rb->setAngularVelocity({0, kNaN, 0});
       }},
      {"force",
       [&] {
         rb->AddForce({0, 0, kBig}, eng::ForceMode::Impulse);
       }},
      {"torque",
       [&] {
         rb->AddTorque({kNaN, 0, 0});
       }},
      {"position",
       [&] {
         rb->MovePosition({kBig, 0, 0});
       }},
      {"rotation", [&] { rb->MoveRotation(eng::quat(0, 0, 0, 0)); }},
      {"explosion",
       [&] {
         rb->AddExplosionForce(kNaN, {0, 0, 0}, 5);
       }},
      {"gravity",
       [] {
         Physics::setGravity({0, -kBig, 0});
       }},
      {"layers", [] { Physics::IgnoreLayerCollision(32, 0); }},
      {"query origin",
       [] {
         Physics::Raycast({kBig, 0, 0}, {0, 0, 1});
       }},
      {"query radius",
       [] {
         Physics::CheckSphere({0, 0, 0}, -1);
       }},
      {"long query",
       [] {
         Physics::Raycast({0, 0, 0}, {0, 0, 1}, 2 * Physics::kMaxDistance);
       }},
      {"huge query",
       [] {
         // The case before was an over-long ray as well, yet this one must log a line of its own,
         // so the earlier report may not silence it.
         Physics::Raycast({0, 0, 0}, {0, 0, 1}, 1e7f);
       }},
  };
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    sink->lines.clear();
    // All 100 calls run without a step between them, and the step afterwards may not add a second
    // line either.
    for (int i = 0; i < 100; ++i) call();
    Step();
    EXPECT_EQ(sink->lines.size(), 1u);
  }
  // Gravity is static state, so a refused value that slipped through would also affect other
  // tests.
  EXPECT_EQ(Physics::gravity(), vec3(0, -9.81f, 0));
  EXPECT_TRUE(Finite(rb->velocity()));
}

TEST_F(PhysicsWorld, RaysPastTheMaximumDistanceAreClampedToIt) {
  Box("Near", {0, 0, 50});
  Box("Far", {0, 0, Physics::kMaxDistance + 500});
  // Twice the limit would reach past Far, which sits 500 beyond the limit, so only the clamp can
  // keep Far out of the results.
  const float longer = 2 * Physics::kMaxDistance;
  eng::RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, longer));
  // Near is centred at 50 and its front face is half a unit closer, at 49.5.
  EXPECT_NEAR(hit.distance, 49.5f, 0.02f);  // float steps along 100 km
  auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, longer);
  ASSERT_EQ(all.size(), 1u);  // Far lies beyond the clamped length
  EXPECT_EQ(all[0].gameObject()->name, "Near");
  EXPECT_TRUE(Physics::SphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, hit, longer));
  EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, longer}));
  // From the far side only Far is within reach.
  all = Physics::RaycastAll({0, 0, longer}, {0, 0, -1}, longer);
  // The ray starts at twice the limit and runs back to the limit itself. Far, 500 beyond that
  // point, is inside the reach and Near is not.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].gameObject()->name, "Far");
}

TEST_F(PhysicsWorld, ValidateFieldsNamesEachRefusedField) {
  GameObject* go = Object("Props", {0, 0, 0});
  auto* box = go->AddComponent<eng::BoxCollider>();
  auto* capsule = go->AddComponent<eng::CapsuleCollider>();
  auto* rb = go->AddComponent<Rigidbody>();
  auto* mesh = go->AddComponent<eng::MeshCollider>();
  mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
  using V = std::vector<std::string>;
  auto check = [](const eng::Component* c) { return eng::PhysicsSystem::ValidateFields(*c); };
  // Default values and a well-formed triangle must give no messages, so the messages further down
  // come from the values set there.
  for (const eng::Component* c :
       std::initializer_list<const eng::Component*>{box, capsule, rb, mesh})
    EXPECT_EQ(check(c), V{});

  box->size = {-1, 1e30f, 2};
  box->material.dynamicFriction = -0.1f;
  // Whole vectors are compared, so the wording, the number format and the order of the messages
  // are all pinned.
  EXPECT_EQ(check(box),
            (V{"field \"BoxCollider.size\": must be above 0 and below 1e6 on every axis, is (-1, "
               "1e+30, 2)",
               "field \"BoxCollider.material.dynamicFriction\": must be from 0 to below 1e6, is "
               "-0.1"}));
  capsule->height = -1;
  capsule->radius = kNaN;
  EXPECT_EQ(check(capsule),
            (V{"field \"CapsuleCollider.height\": must be from 0 to below 1e6, is -1",
               "field \"CapsuleCollider.radius\": must be above 0 and below 1e6, is nan"}));
  rb->mass = 0;
  // The upper bound is exclusive: exactly 1e6 is already refused.
  rb->drag = 1e6f;
  EXPECT_EQ(check(rb), (V{"field \"Rigidbody.mass\": must be above 0 and below 1e6, is 0",
                          "field \"Rigidbody.drag\": must be from 0 to below 1e6, is 1000000"}));
  rb->isKinematic = true;  // its mass is never used
  // The mass is still 0, but only the drag message is left.
  EXPECT_EQ(check(rb).size(), 1u);
  // Three vertices allow indices 0 to 2, so 7 is out of range.
  mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 7});
  EXPECT_EQ(check(mesh), V{"field \"MeshCollider.triangles\": must index the vertices, is 7"});
}

}  // namespace
}  // namespace physics_test
