// Query throughput through the engine against raw Bullet, on the same 200-object scene,
// measured in one run: rays (nearest hit), rays with every hit (sorted) and sphere casts.
// Prints each rate and the engine/raw time ratio (goal: 1.2 or less). Then the trigger pass
// of a team match's physics: ten spawn zones and a fall catch among the same scene's
// objects, twenty soldiers (a capsule and a head sphere each, moved by their transforms)
// walking through them; a fixed step with every trigger pair through the broadphase and
// Bullet's exact test (before) and as the engine does it (after).
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/physics_system.hpp"

namespace {

using eng::vec3;

// What size means depends on kind: a box takes the full edge lengths, a sphere only x as its
// diameter, a capsule x as its diameter and twice y as its full height. Both worlds are built from
// this reading, so a change to one has to be made in the other too.
struct Thing {
  int kind;  // 0 box, 1 sphere, 2 capsule
  vec3 pos, size;
  eng::quat rot;
};

// The fixed seed gives the same scene on every run of a build. The ground slab counts towards n,
// and its centre at -0.5 with a height of 1 puts its top at y = 0.
std::vector<Thing> MakeScene(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> xz(-50, 50), y(0, 10), s(0.5f, 3), ang(0, 360);
  std::vector<Thing> out;
  out.push_back({0, {0, -0.5f, 0}, {120, 1, 120}, eng::quat(1, 0, 0, 0)});  // ground
  for (int i = 1; i < n; ++i)
    out.push_back({i % 3,
                   {xz(rng), y(rng), xz(rng)},
                   {s(rng), s(rng), s(rng)},
                   eng::math::Euler(ang(rng), ang(rng), ang(rng))});
  return out;
}

struct Ray {
  vec3 origin, dir;
};

// Origins start at y = 0.5, above the top of the ground. The vertical part of the direction is
// scaled by 0.3, which keeps most rays running along the scene instead of straight into the ground
// or the sky.
std::vector<Ray> MakeRays(int n) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> xz(-60, 60), y(0.5f, 12), d(-1, 1);
  std::vector<Ray> out;
  for (int i = 0; i < n; ++i) {
    vec3 dir(d(rng), d(rng) * 0.3f, d(rng));
    // A near-zero vector can't be normalized without dividing by almost nothing, so it is replaced
    // by the x axis. Unit directions are what make kLength a true distance.
    if (glm::length(dir) < 1e-3f) dir = vec3(1, 0, 0);
    out.push_back({{xz(rng), y(rng), xz(rng)}, glm::normalize(dir)});
  }
  return out;
}

constexpr float kLength = 120;

// The same scene in a bare Bullet world.
struct RawWorld {
  // The world keeps pointers to the four members above it, so they must be declared first. Members
  // are destroyed in reverse order, so bodies go before the shapes they point to, and both go
  // before the world.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit RawWorld(const std::vector<Thing>& things) {
    for (const Thing& t : things) {
      btCollisionShape* s = nullptr;
      // Bullet's box shape takes half extents, hence the 0.5.
      if (t.kind == 0) s = new btBoxShape(btVector3(t.size.x, t.size.y, t.size.z) * 0.5f);
      if (t.kind == 1) s = new btSphereShape(t.size.x * 0.5f);
      // Bullet's capsule height is the distance between the cap centres, so the diameter comes off
      // the full height. With x = 1 and y = 2 the radius is 0.5 and the cylinder 3, for 4 in all.
      // With x = 3 and y = 1 the result would be -1, and the clamp to 0 leaves a sphere.
      if (t.kind == 2)
        s = new btCapsuleShape(t.size.x * 0.5f, std::max(0.0f, t.size.y * 2 - t.size.x));
      shapes.emplace_back(s);
      btTransform tr(btQuaternion(t.rot.x, t.rot.y, t.rot.z, t.rot.w),
                     btVector3(t.pos.x, t.pos.y, t.pos.z));
      // A mass of 0 makes the body static, and without a motion state its placement comes from
      // m_startWorldTransform alone.
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s);
      info.m_startWorldTransform = tr;
      bodies.push_back(std::make_unique<btRigidBody>(info));
      world.addRigidBody(bodies.back().get());
    }
    // With a maximum of 0 substeps Bullet takes one step of exactly the given length instead of
    // accumulating time.
    world.stepSimulation(0.02f, 0, 0.02f);
  }
  ~RawWorld() {
    // The world doesn't own its bodies. They have to leave it while they still exist, because the
    // vector frees them before the world is destroyed.
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
};

template <class F>
double BestSeconds(F&& f, int rounds = 7) {
  // The fastest round is kept because interference from the rest of the machine can only add time.
  // The start value is larger than any real round, so the first one replaces it.
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Each timed loop stores its sum here. A volatile write can't be dropped, so the optimizer can't
// discard the queries whose results feed it.
volatile double g_sink = 0;

// Milliseconds per fixed step of the trigger scene, and how its trigger pairs were decided.
struct TriggerRun {
  double msPerStep = 0;
  // Counts cover the timed steps only: pairs settled by the quick test, pairs sent to the exact
  // one, and enter events.
  uint64_t quick = 0, exact = 0, enters = 0;
};

// Builds a new world on each call, so no state carries over between the two modes. Every thing
// gets a box collider whatever its kind.
TriggerRun TriggerPass(const std::vector<Thing>& things, bool exact) {
  eng::World world;
  auto* phys = world.AddSystem(std::make_unique<eng::PhysicsSystem>(world));
  phys->exactTriggerTests = exact;
  for (const Thing& t : things) {
    eng::GameObject* go = world.CreateObject("thing");
    go->transform().SetPositionAndRotation(t.pos, t.rot);
    go->AddComponent<eng::BoxCollider>()->size = t.size;
  }
  for (int i = 0; i < 10; ++i) {
    eng::GameObject* go = world.CreateObject("spawn");
    // Ten steps of 0.628 radians make about one full circle, so the zones are evenly spaced on a
    // ring of radius 20. Zone 5, at 3.14 radians, lands near x = -20, z = 0.
    float a = 0.628f * float(i);
    go->transform().setPosition({20 * std::cos(a), 0, 20 * std::sin(a)});
    auto* b = go->AddComponent<eng::BoxCollider>();
    b->size = vec3(4, 3, 4);
    // Half the height of 3, so the zone reaches from y = 0 to 3 while its object sits at ground
    // level.
    b->center = vec3(0, 1.5f, 0);
    b->isTrigger = true;
  }
  eng::GameObject* fall = world.CreateObject("fall catch");
  fall->transform().setPosition({0, -20, 0});
  auto* fb = fall->AddComponent<eng::BoxCollider>();
  // At y = -20 and 6 high, this spans -23 to -17, well below the soldiers. It adds a very wide
  // trigger to the work without producing enters from them.
  fb->size = vec3(400, 6, 400);
  fb->isTrigger = true;
  std::vector<eng::GameObject*> soldiers;
  for (int i = 0; i < 20; ++i) {
    eng::GameObject* go = world.CreateObject("soldier");
    eng::GameObject* body = world.CreateObject("body", &go->transform());
    auto* c = body->AddComponent<eng::CapsuleCollider>();
    c->radius = 0.32f;
    c->height = 1.45f;
    c->center = vec3(0, 0.9f, 0);
    eng::GameObject* head = world.CreateObject("head", &go->transform());
    head->transform().setLocalPosition({0, 1.7f, 0});
    head->AddComponent<eng::SphereCollider>()->radius = 0.24f;
    soldiers.push_back(go);
  }
  const int kSteps = 3000;
  // Positions depend only on the step number, so both modes see the same movement and their enter
  // counts can be compared.
  auto place = [&](int step) {
    for (size_t i = 0; i < soldiers.size(); ++i) {
      // Each walks a circle through the spawn ring, lingering in the zones on the way.
      float a = 0.01f * float(step) * (1 + 0.1f * float(i % 3)) + 0.314f * float(i);
      // The radius swings between 17.5 and 22.5, around the ring of zones. The slowest soldiers
      // turn 0.01 radians a step, about 0.2 units at radius 20, and so make nearly five laps in
      // 3000 steps.
      float r = 20 + 2.5f * std::sin(0.7f * a + float(i));
      soldiers[i]->transform().setPosition({r * std::cos(a), 0, r * std::sin(a)});
    }
  };
  place(0);
  // This first frame runs before the snapshot and the clock start, so whatever it adds to the
  // counters stays out of the result.
  world.Frame(world.time().fixedDeltaTime);
  // This has to be a copy: the differences below need the old values after the live counters have
  // moved on.
  const eng::PhysicsStats before = phys->stats();
  auto t0 = std::chrono::steady_clock::now();
  for (int s = 1; s <= kSteps; ++s) {
    place(s);
    // Calling the physics step directly leaves the rest of a world frame out of the timing. Moving
    // the soldiers is inside it, at the same cost in both modes.
    phys->FixedStep(world.time().fixedDeltaTime);
  }
  TriggerRun out;
  out.msPerStep =
      1000 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kSteps;
  out.quick = phys->stats().triggerTestsQuick - before.triggerTestsQuick;
  out.exact = phys->stats().triggerTestsExact - before.triggerTestsExact;
  out.enters = phys->stats().triggerEnters - before.triggerEnters;
  return out;
}

}  // namespace

int main() {
  const int kObjects = 200, kRays = 20000;
  auto things = MakeScene(kObjects);
  auto rays = MakeRays(kRays);

  RawWorld raw(things);

  eng::World world;
  auto* phys = world.AddSystem(std::make_unique<eng::PhysicsSystem>(world));
  for (const Thing& t : things) {
    eng::GameObject* go = world.CreateObject("thing");
    go->transform().SetPositionAndRotation(t.pos, t.rot);
    if (t.kind == 0) go->AddComponent<eng::BoxCollider>()->size = t.size;
    if (t.kind == 1) go->AddComponent<eng::SphereCollider>()->radius = t.size.x * 0.5f;
    if (t.kind == 2) {
      auto* c = go->AddComponent<eng::CapsuleCollider>();
      c->radius = t.size.x * 0.5f;
      c->height = t.size.y * 2;  // full height: the raw capsule's cylinder plus both caps
    }
  }
  phys->SyncTransforms();
  world.Frame(0.02f);

  // Sanity: both worlds agree on the hits.
  int agree = 0, rawHits = 0;
  for (const Ray& r : rays) {
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * kLength;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    raw.world.rayTest(from, to, cb);
    bool e = eng::Physics::Raycast(r.origin, r.dir, kLength, eng::LayerMask::Everything());
    rawHits += cb.hasHit();
    // Only hit or miss is compared, so a ray that misses in both worlds counts as agreement and a
    // difference in distance goes unnoticed.
    agree += cb.hasHit() == e;
  }

  struct Row {
    const char* name;
    // Seconds for kRays queries. The report divides by these, so a test with fewer queries must
    // scale its times first.
    double raw, engine;
  };
  std::vector<Row> rows;

  double tRaw = BestSeconds([&] {
    double acc = 0;
    for (const Ray& r : rays) {
      btVector3 from(r.origin.x, r.origin.y, r.origin.z);
      btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * kLength;
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      raw.world.rayTest(from, to, cb);
      // This sums fractions of the ray while the engine loop sums distances. The totals aren't
      // meant to match; they only keep the results in use.
      if (cb.hasHit()) acc += cb.m_closestHitFraction;
    }
    g_sink = acc;
  });
  double tEng = BestSeconds([&] {
    double acc = 0;
    eng::RaycastHit hit;
    for (const Ray& r : rays)
      if (eng::Physics::Raycast(r.origin, r.dir, hit, kLength, eng::LayerMask::Everything()))
        acc += hit.distance;
    g_sink = acc;
  });
  rows.push_back({"raycast", tRaw, tEng});

  tRaw = BestSeconds([&] {
    double acc = 0;
    std::vector<std::pair<float, const btCollisionObject*>> sorted;
    for (const Ray& r : rays) {
      btVector3 from(r.origin.x, r.origin.y, r.origin.z);
      btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * kLength;
      btCollisionWorld::AllHitsRayResultCallback cb(from, to);
      raw.world.rayTest(from, to, cb);
      // Clearing keeps the capacity, so the vector stops allocating once it has held the longest
      // list of hits.
      sorted.clear();
      for (int i = 0; i < cb.m_hitFractions.size(); ++i)
        sorted.emplace_back(cb.m_hitFractions[i], cb.m_collisionObjects[i]);
      // Bullet reports hits in the order it finds them, so the raw side needs this sort to deliver
      // the same nearest-first list as the engine.
      std::sort(sorted.begin(), sorted.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      acc += static_cast<double>(sorted.size());
    }
    g_sink = acc;
  });
  tEng = BestSeconds([&] {
    double acc = 0;
    std::vector<eng::RaycastHit> hits;
    for (const Ray& r : rays)
      acc += eng::Physics::RaycastNonAlloc(r.origin, r.dir, hits, kLength,
                                           eng::LayerMask::Everything());
    g_sink = acc;
  });
  rows.push_back({"raycast all (sorted)", tRaw, tEng});

  const int kCasts = kRays / 4;
  tRaw = BestSeconds([&] {
    double acc = 0;
    btSphereShape sphere(0.5f);
    for (int i = 0; i < kCasts; ++i) {
      const Ray& r = rays[static_cast<size_t>(i)];
      btTransform from(btQuaternion::getIdentity(), btVector3(r.origin.x, r.origin.y, r.origin.z));
      btTransform to(btQuaternion::getIdentity(),
                     from.getOrigin() + btVector3(r.dir.x, r.dir.y, r.dir.z) * kLength);
      btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
      raw.world.convexSweepTest(&sphere, from, to, cb);
      if (cb.hasHit()) acc += cb.m_closestHitFraction;
    }
    g_sink = acc;
  });
  tEng = BestSeconds([&] {
    double acc = 0;
    eng::RaycastHit hit;
    for (int i = 0; i < kCasts; ++i) {
      const Ray& r = rays[static_cast<size_t>(i)];
      if (eng::Physics::SphereCast(r.origin, 0.5f, r.dir, hit, kLength,
                                   eng::LayerMask::Everything()))
        acc += hit.distance;
    }
    g_sink = acc;
  });
  // Scales the time of 5000 casts to 20000 to fit the report: 0.01 s becomes 0.04 s, which prints
  // as 500000 a second. The ratio is unaffected.
  rows.push_back({"sphere cast", tRaw * kRays / kCasts, tEng * kRays / kCasts});

  std::printf("physics queries: %d objects, %d rays of %.0f m, best of 7 rounds\n", kObjects, kRays,
              kLength);
  std::printf("  nearest-hit agreement with raw Bullet: %d / %d rays (%d hit)\n", agree, kRays,
              rawHits);
  bool ok = true;
  for (const Row& r : rows) {
    double ratio = r.engine / r.raw;
    // One row over the limit is enough to miss the goal for the whole run.
    ok = ok && ratio <= 1.2;
    std::printf("  %-22s raw %9.0f /s   engine %9.0f /s   engine/raw time %.2f%s\n", r.name,
                kRays / r.raw, kRays / r.engine, ratio, ratio <= 1.2 ? "" : "  (over 1.2)");
  }
  std::printf("  goal (within 1.2x of raw): %s\n", ok ? "met" : "NOT met");

  std::vector<Thing> boxes = things;
  for (Thing& t : boxes) t.kind = 0;
  std::printf("trigger pass: 11 static triggers, 20 soldiers (40 moving colliders), %zu boxes\n",
              boxes.size());
  TriggerRun plain, engine;
  for (int r = 0; r < 3; ++r) {
    // Running the modes in turn spreads slow changes in machine speed over both.
    TriggerRun p = TriggerPass(boxes, true), e = TriggerPass(boxes, false);
    // The first round must be taken unconditionally, since the default time of 0 could never be
    // beaten. The whole run is copied, so the printed counts belong to the printed time.
    if (r == 0 || p.msPerStep < plain.msPerStep) plain = p;
    if (r == 0 || e.msPerStep < engine.msPerStep) engine = e;
  }
  std::printf(
      "  before (broadphase, exact tests)  %.4f ms per step  %llu exact tests  %llu enters\n",
      plain.msPerStep, static_cast<unsigned long long>(plain.exact),
      static_cast<unsigned long long>(plain.enters));
  std::printf(
      "  after (list, geometric verdicts)  %.4f ms per step  %llu exact, %llu geometric"
      "  %llu enters\n",
      engine.msPerStep, static_cast<unsigned long long>(engine.exact),
      static_cast<unsigned long long>(engine.quick),
      static_cast<unsigned long long>(engine.enters));
  std::printf("  same enters: %s\n", plain.enters == engine.enters ? "yes" : "NO");
  // Only a difference in enters fails the process. Missing the speed goal or disagreeing on ray
  // hits is printed but leaves the exit code at 0.
  return plain.enters == engine.enters ? 0 : 1;
}
