// The trigger pass's geometric overlap verdicts against Bullet's exact shape test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "engine/physics/physics_internal.hpp"

namespace physics_test {
namespace {

using eng::physics_detail::QuickOverlap;
using eng::physics_detail::QuickOverlapTest;

struct ExactProbe : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() < 0) hit = true;
    return 0;
  }
};

// Shapes as the engine builds them: boxes with a 4 cm margin, capsules on any axis, and
// an offset centre as a one-child compound.
struct Shape {
  std::unique_ptr<btCollisionShape> inner, outer;
  btCollisionObject object;

  Shape(btCollisionShape* s, const btVector3& offset) : inner(s) {
    btCollisionShape* use = s;
    if (!offset.isZero()) {
      auto* c = new btCompoundShape(false, 1);
      btTransform t = btTransform::getIdentity();
      t.setOrigin(offset);
      c->addChildShape(t, s);
      outer.reset(c);
      use = c;
    }
    object.setCollisionShape(use);
  }
  void Place(const btVector3& at, const btQuaternion& q) {
    object.setWorldTransform(btTransform(q, at));
  }
};

// Bullet's vectors start uninitialised: no offset must be spelled out.
const btVector3 kCentred(0, 0, 0);

btBoxShape* Box(float x, float y, float z) {
  auto* b = new btBoxShape(btVector3(x, y, z));
  b->setMargin(0.04f);
  return b;
}

class QuickOverlapFixture : public ::testing::Test {
 protected:
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  bool Exact(Shape& a, Shape& b) {
    ExactProbe probe;
    world.contactPairTest(&a.object, &b.object, probe);
    return probe.hit;
  }
};

// Random poses in and around the first shape: every verdict given must be Bullet's, and the
// clear cases must get one, or the pass gains nothing.
TEST_F(QuickOverlapFixture, VerdictsAgreeWithBulletsExactTest) {
  struct Case {
    const char* name;
    std::function<Shape*()> zone, mover;
  };
  const Case cases[] = {
      {"spawn box and soldier capsule",
       [] {
         return new Shape(Box(2, 1.5f, 2), {0, 1.5f, 0});
       },
       [] {
         return new Shape(new btCapsuleShape(0.32f, 0.81f), {0, 0.9f, 0});
       }},
      {"flat box and sphere", [] { return new Shape(Box(3, 0.2f, 1), kCentred); },
       [] { return new Shape(new btSphereShape(0.24f), kCentred); }},
      {"box and capsule along X", [] { return new Shape(Box(0.5f, 0.5f, 0.5f), kCentred); },
       [] {
         return new Shape(new btCapsuleShapeX(0.2f, 1.5f), {0.3f, 0, 0});
       }},
      {"sphere and capsule",
       [] {
         return new Shape(new btSphereShape(1.0f), {0, 0.5f, 0});
       },
       [] { return new Shape(new btCapsuleShapeZ(0.3f, 1.0f), kCentred); }},
      {"two spheres", [] { return new Shape(new btSphereShape(0.7f), kCentred); },
       [] {
         return new Shape(new btSphereShape(0.2f), {0, 0, 0.1f});
       }},
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> around(-3.5f, 3.5f), unit(-1, 1);
  auto turn = [&] {
    btQuaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
    return q.length2() < 1e-4f ? btQuaternion::getIdentity() : q.normalized();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Shape> zone(c.zone()), mover(c.mover());
    int yes = 0, no = 0, wrong = 0;
    for (int i = 0; i < 4000; ++i) {
      zone->Place({0.3f, 0.1f, -0.2f}, turn());
      mover->Place({around(rng), around(rng), around(rng)}, turn());
      QuickOverlap q = QuickOverlapTest(zone->object, mover->object);
      if (q == QuickOverlap::Unsure) continue;
      bool exact = Exact(*zone, *mover);
      yes += q == QuickOverlap::Yes;
      no += q == QuickOverlap::No;
      wrong += exact != (q == QuickOverlap::Yes);
      // Either order of the two objects gives the same verdict.
      EXPECT_EQ(q, QuickOverlapTest(mover->object, zone->object));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(yes, 20);
    EXPECT_GT(no, 20);
  }
}

// Near the surface only the exact test may decide; deep inside and clear outside need none.
TEST_F(QuickOverlapFixture, OnlyTheMarginBandIsLeftToTheExactTest) {
  Shape zone(Box(1, 1, 1), kCentred);
  Shape ball(new btSphereShape(0.5f), kCentred);
  zone.Place({0, 0, 0}, btQuaternion::getIdentity());
  struct Row {
    float x;
    QuickOverlap want;
  };
  // Touching at x = 1.5; the box's rounded edges do not matter on a face.
  const Row rows[] = {{0.0f, QuickOverlap::Yes},      {1.45f, QuickOverlap::Yes},
                      {1.495f, QuickOverlap::Unsure}, {1.505f, QuickOverlap::Unsure},
                      {1.55f, QuickOverlap::No},      {3.0f, QuickOverlap::No}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    ball.Place({r.x, 0, 0}, btQuaternion::getIdentity());
    EXPECT_EQ(QuickOverlapTest(zone.object, ball.object), r.want);
  }
  // Boxes against boxes and other shapes always go to the exact test.
  Shape other(Box(0.2f, 0.2f, 0.2f), kCentred);
  other.Place({0, 0, 0}, btQuaternion::getIdentity());
  EXPECT_EQ(QuickOverlapTest(zone.object, other.object), QuickOverlap::Unsure);
  Shape hull(new btConvexHullShape(), kCentred);
  EXPECT_EQ(QuickOverlapTest(hull.object, ball.object), QuickOverlap::Unsure);
}

}  // namespace
}  // namespace physics_test
