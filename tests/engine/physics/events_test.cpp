/*
 * Drives small scenes through fixed steps and checks which trigger and collision callbacks arrive,
 * on which step and with what data. A recording behaviour on the objects turns each callback into
 * a text line stamped with the world's step count, and the tests count, search or compare those
 * lines. Step numbers are relative to a start value where a test runs several passes in one world.
 * Such passes destroy their objects and step once more before the next pass, so that nothing left
 * over can add events.
 */
#include "engine/core/component.hpp"
#include "physics_fixture.hpp"

namespace physics_test {
namespace {

using eng::Collider;
using eng::Collision;

// Writes "<kind> <other> @<fixed step>" for every physics callback it receives.
class Recorder : public eng::Behaviour {
  SL_COMPONENT(Recorder)
 public:
  std::vector<std::string> log;
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& o) override { Note("TE", o); }
  void OnTriggerStay(Collider& o) override { Note("TS", o); }
  void OnTriggerExit(Collider& o) override { Note("TX", o); }
  void OnCollisionEnter(const Collision& c) override {
    Note("CE", *c.collider);
    // The collision is copied so that the test can inspect its contacts after the callback has
    // returned.
    collisions.push_back(c);
  }
  void OnCollisionStay(const Collision& c) override { Note("CS", *c.collider); }
  void OnCollisionExit(const Collision& c) override { Note("CX", *c.collider); }
  int Count(const std::string& kind) const {
    int n = 0;
    // A match at position 0 is a prefix test, and its result adds 0 or 1 to the count.
    for (auto& l : log) n += l.rfind(kind + " ", 0) == 0;
    return n;
  }
  // Returns the earliest entry of the kind, or an empty string if there is none, so a missing
  // event shows up as a plain mismatch in the comparison.
  std::string First(const std::string& kind) const {
    for (auto& l : log)
      if (l.rfind(kind + " ", 0) == 0) return l;
    return "";
  }
  static void Reflect(eng::Reflector<Recorder>&) {}

 private:
  void Note(const char* kind, Collider& o) {
    log.push_back(std::string(kind) + " " + o.gameObject()->name + " @" +
                  std::to_string(world().time().fixedStepCount));
  }
};

enum class Mover { Kinematic, Dynamic, BodylessCollider };

// A trigger 2 wide at the origin; a sphere of radius 0.5 crosses it along X, 0.25 per step,
// from x = -3.1: it overlaps from step 7 (x = -1.35) to step 18 (x = 1.4) and is out at
// step 19 (x = 1.65).
TEST_F(PhysicsWorld, TriggerEnterStayExitFallOnTheStepWhereTheyHappen) {
  for (Mover kind : {Mover::Kinematic, Mover::Dynamic, Mover::BodylessCollider}) {
    SCOPED_TRACE(static_cast<int>(kind));
    eng::BoxCollider* zone = Box("Zone", {0, 0, 0}, vec3(2), 0, true);
    auto* zoneLog = zone->gameObject()->AddComponent<Recorder>();
    GameObject* ball = Object("Ball", {-3.1f, 0, 0});
    ball->AddComponent<eng::SphereCollider>();
    auto* ballLog = ball->AddComponent<Recorder>();
    eng::Rigidbody* rb = nullptr;
    // The bodyless case leaves rb null; the only use of rb below is limited to the dynamic case,
    // where it is set.
    if (kind != Mover::BodylessCollider) rb = Body(ball, kind == Mover::Kinematic, false);
    // At 12.5 units per second, a fixed step of 0.02 s moves the ball 0.25, the same stride as the
    // positions set by hand for the other two kinds.
    if (kind == Mover::Dynamic) rb->setVelocity({12.5f, 0, 0});
    uint64_t start = StepNo();
    for (int k = 1; k <= 24; ++k) {
      // The position is set before the step, so step k tests the overlap at -3.1 + 0.25k. A
      // dynamic ball is left alone here because its velocity moves it.
      if (kind != Mover::Dynamic) ball->transform().setPosition({-3.1f + 0.25f * k, 0, 0});
      Step();
    }
    auto at = [&](int k) { return " @" + std::to_string(start + k); };
    EXPECT_EQ(zoneLog->First("TE"), "TE Ball" + at(7));
    // The overlap lasts 12 steps, 7 to 18. The first gives the enter and no stay, which leaves 11
    // stays on steps 8 to 18.
    EXPECT_EQ(zoneLog->Count("TS"), 11);
    EXPECT_EQ(zoneLog->log.back(), "TX Ball" + at(19));
    EXPECT_EQ(ballLog->First("TE"), "TE Zone" + at(7));
    EXPECT_EQ(ballLog->log.back(), "TX Zone" + at(19));
    // The next pass builds a new zone and ball in the same places, so both old ones must be gone
    // by then.
    world.Destroy(zone->gameObject());
    world.Destroy(ball);
    Step();
  }
  // The stats run on over all three passes and count a pair once, although both the zone and the
  // ball log the enter.
  EXPECT_EQ(phys->stats().triggerEnters, 3u);
  EXPECT_EQ(phys->stats().triggerExits, 3u);
}

enum class Leave { Deactivate, DisableCollider, Destroy };

TEST_F(PhysicsWorld, LeavingInsideATriggerDeliversTheExit) {
  for (Leave how : {Leave::Deactivate, Leave::DisableCollider, Leave::Destroy}) {
    SCOPED_TRACE(static_cast<int>(how));
    eng::BoxCollider* zone = Box("Zone", {0, 0, 0}, vec3(2), 0, true);
    auto* zoneLog = zone->gameObject()->AddComponent<Recorder>();
    GameObject* npc = Object("Npc", {0, 0, 0});
    auto* capsule = npc->AddComponent<eng::CapsuleCollider>();
    auto* npcLog = npc->AddComponent<Recorder>();
    Body(npc, true);
    // The Npc starts inside the zone, so three steps give one enter and two stays.
    Step(3);
    ASSERT_EQ(zoneLog->Count("TE"), 1);
    ASSERT_EQ(zoneLog->Count("TS"), 2);
    switch (how) {
      case Leave::Deactivate:
        npc->SetActive(false);
        break;
      case Leave::DisableCollider:
        capsule->SetEnabled(false);
        break;
      case Leave::Destroy:
        world.Destroy(npc);
        break;
    }
    if (how != Leave::Destroy) {
      // At once, inside the call.
      EXPECT_EQ(zoneLog->log.back(), "TX Npc @" + std::to_string(StepNo()));
    }
    // For the two immediate ways of leaving, these steps must add nothing: still one exit and two
    // stays. A destroyed Npc gets its third stay and then its exit here.
    Step(2);
    EXPECT_EQ(zoneLog->Count("TX"), 1);
    // A destroyed object stays until the frame ends: that frame's step still sees it.
    EXPECT_EQ(zoneLog->Count("TS"), how == Leave::Destroy ? 3 : 2);
    if (how == Leave::DisableCollider) {
      EXPECT_EQ(npcLog->Count("TX"), 1);  // its object is still active
      // Enabling the collider while it is still inside the zone counts as a new entry, so the zone
      // logs a second enter.
      capsule->SetEnabled(true);
      Step();
      EXPECT_EQ(zoneLog->Count("TE"), 2);
    } else if (how == Leave::Deactivate) {
      // A deactivated object gets no exit callback itself; only the zone hears of it.
      EXPECT_EQ(npcLog->Count("TX"), 0);
    }
    world.Destroy(zone->gameObject());
    // In the Destroy case the Npc is already gone, and its pointer must not be used again.
    if (how != Leave::Destroy) world.Destroy(npc);
    Step();
  }
}

// A box dropped on a floor: one enter with the contact normal pointing at the receiver,
// a stay every step while it rests, an exit on the step it is lifted away.
TEST_F(PhysicsWorld, CollisionCallbacksCarryContactsAndNormals) {
  // The floor is 1 thick and centred at -0.5, which puts its top at y = 0. The unit crate
  // therefore comes to rest with its centre at 0.5 after falling 1.5.
  eng::BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  auto* floorLog = floor->gameObject()->AddComponent<Recorder>();
  GameObject* crate = Object("Crate", {0, 2, 0});
  crate->AddComponent<eng::BoxCollider>();
  auto* crateLog = crate->AddComponent<Recorder>();
  Body(crate);
  Step(60);
  ASSERT_EQ(crateLog->Count("CE"), 1);
  ASSERT_EQ(floorLog->Count("CE"), 1);
  const Collision& hit = crateLog->collisions.at(0);
  EXPECT_EQ(hit.gameObject()->name, "Floor");
  // The floor has a collider but no Rigidbody, so the crate's record carries a null body.
  EXPECT_EQ(hit.rigidbody, nullptr);
  ASSERT_GE(hit.contactCount(), 1);
  for (auto& c : hit.contacts) {
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-3);
    EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
    EXPECT_EQ(c.thisCollider->gameObject()->name, "Crate");
  }
  EXPECT_GT(hit.relativeVelocity.y, 4.0f);  // the floor rushing up at the falling crate
  // The floor's record of the same impact is the mirror image: it names the crate's body, and both
  // the normal and the relative velocity change sign.
  const Collision& seen = floorLog->collisions.at(0);
  EXPECT_EQ(seen.rigidbody, crate->GetComponent<eng::Rigidbody>());
  EXPECT_NEAR(seen.GetContact(0).normal.y, -1.0f, 1e-3);
  EXPECT_LT(seen.relativeVelocity.y, -4.0f);
  int stays = crateLog->Count("CS");
  EXPECT_GT(stays, 25);  // it lands after about 28 of the 60 steps
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);

  // Moving the crate well above the floor breaks the contact without a bounce, so the next step
  // must report the exit to both sides.
  crate->transform().setPosition({0, 5, 0});
  Step();
  EXPECT_EQ(crateLog->log.back(), "CX Floor @" + std::to_string(StepNo()));
  EXPECT_EQ(floorLog->Count("CX"), 1);
  // One touching pair counts as one enter in the stats, though both objects received a callback.
  EXPECT_EQ(phys->stats().collisionEnters, 1u);
}

enum class Ignore { None, Pair, Layers };

TEST_F(PhysicsWorld, IgnoredPairsPassThrough) {
  for (Ignore how : {Ignore::None, Ignore::Pair, Ignore::Layers}) {
    SCOPED_TRACE(static_cast<int>(how));
    eng::BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto* floorLog = floor->gameObject()->AddComponent<Recorder>();
    eng::BoxCollider* shot = Box("Shot", {0, 2, 0}, vec3(0.5f), 11);
    Body(shot->gameObject());
    if (how == Ignore::Pair) eng::Physics::IgnoreCollision(floor, shot);
    if (how == Ignore::Layers) eng::Physics::IgnoreLayerCollision(0, 11);
    // Without contact, 50 steps of 0.02 s are one second of fall, about 4.9 units under ordinary
    // gravity. That takes the shot from y = 2 well below the -1 limit.
    Step(50);
    float y = shot->transform().position().y;
    if (how == Ignore::None) {
      // The shot's edge is 0.5 long, so resting on the floor top at 0 puts its centre at 0.25.
      EXPECT_NEAR(y, 0.25f, 0.02f);
      EXPECT_EQ(floorLog->Count("CE"), 1);
    } else {
      EXPECT_LT(y, -1.0f);
      EXPECT_EQ(floorLog->Count("CE"), 0);
    }
    // The layer rule belongs to no object and would outlive the pass, so it is lifted here; in the
    // other two passes this changes nothing.
    eng::Physics::IgnoreLayerCollision(0, 11, false);
    world.Destroy(floor->gameObject());
    world.Destroy(shot->gameObject());
    Step();
  }
}

TEST_F(PhysicsWorld, IgnoringATouchingPairEndsItAndUndoingRestoresContact) {
  eng::BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
  eng::BoxCollider* crate = Box("Crate", {0, 0.5f, 0});
  auto* log = crate->gameObject()->AddComponent<Recorder>();
  Body(crate->gameObject());
  Step(10);
  ASSERT_EQ(log->Count("CE"), 1);
  eng::Physics::IgnoreCollision(crate, floor);
  // No step has run since the call above, so the exit must have been delivered from inside
  // IgnoreCollision.
  EXPECT_EQ(log->Count("CX"), 1);
  // The colliders are passed in the reverse order to show that the pair has no direction.
  EXPECT_TRUE(eng::Physics::GetIgnoreCollision(floor, crate));
  // Three steps of free fall sink the crate only about 0.02, so it still overlaps the floor when
  // the rule is undone. A much longer wait would let it drop through.
  Step(3);
  eng::Physics::IgnoreCollision(crate, floor, false);
  Step(40);
  EXPECT_EQ(log->Count("CE"), 2);
  EXPECT_GT(crate->transform().position().y, -0.5f);  // caught again before it fell through
}

// Zones (rotated, offset, flat and tall) crossed by spheres and capsules along lines that graze
// their faces, edges and corners: the geometric verdicts and the short list of static
// triggers must give the events of the plain path, step for step.
TEST_F(PhysicsWorld, TriggerEventsMatchThePlainPath) {
  // Builds the scene, moves everything along fixed paths and returns all movers' logs as one text.
  // The two calls differ only in the exact flag, so any difference between the texts comes from
  // the way overlaps are decided.
  auto run = [&](bool exact) {
    phys->exactTriggerTests = exact;
    std::vector<GameObject*> made;
    const vec3 zones[][2] = {
        {{0, 0, 0}, {2, 2, 2}}, {{4, 0.5f, 1}, {3, 0.4f, 5}}, {{-4, 1, -2}, {1, 4, 1}}};
    for (int i = 0; i < 3; ++i) {
      eng::BoxCollider* z = Box("Zone" + std::to_string(i), zones[i][0], zones[i][1], 0, true);
      z->center = vec3(0, 0.3f * float(i), 0);
      // Zone 0 stays axis-aligned and unshifted, while zones 1 and 2 turn by 25 and 50 degrees
      // about Y and 10 and 20 about Z.
      z->transform().setRotation(eng::math::Euler(0, 25.0f * float(i), 10.0f * float(i)));
      made.push_back(z->gameObject());
    }
    std::vector<Recorder*> logs;
    std::vector<GameObject*> movers;
    for (int i = 0; i < 12; ++i) {
      GameObject* m = Object("Mover" + std::to_string(i), {-8, 0, 0});
      if (i % 2) {
        auto* c = m->AddComponent<eng::CapsuleCollider>();
        c->radius = 0.3f;
        c->height = 1.5f;
        // The odd indices 1, 3 and 5 give directions 1, 0 and 2, so capsules lie along all three
        // axes. The even ones are spheres with radii from 0.25 to 0.75.
        c->direction = i % 3;
        c->center = vec3(0, 0.2f, 0);
      } else {
        m->AddComponent<eng::SphereCollider>()->radius = 0.25f + 0.05f * float(i);
      }
      logs.push_back(m->AddComponent<Recorder>());
      movers.push_back(m);
      made.push_back(m);
    }
    uint64_t start = StepNo();
    for (int s = 0; s < 160; ++s) {
      for (size_t i = 0; i < movers.size(); ++i) {
        // The twelve lanes run from -2.6 to 2.57 and t goes from -8 to 7.9. The small drift 0.05 *
        // t makes the paths slightly oblique to the zones.
        float lane = -2.6f + 0.47f * float(i);
        float t = 0.1f * float(s) - 8;
        movers[i]->transform().setPosition({t, lane * 0.4f, lane + 0.05f * t});
      }
      Step();
    }
    std::string all;
    for (Recorder* r : logs) {
      for (const std::string& line : r->log) {
        // Steps counted from this run's start.
        size_t at = line.rfind('@');
        // Only the number after '@' is rebased: with a start of 161, "TE Zone0 @200" becomes "TE
        // Zone0 @39". Without this the second run's text could not equal the first.
        all += line.substr(0, at + 1);
        all += std::to_string(std::stoull(line.substr(at + 1)) - start);
        all += '\n';
      }
    }
    // The text is complete by now, so exits caused by this clean-up stay out of the comparison.
    for (GameObject* go : made) world.Destroy(go);
    Step();
    return all;
  };
  std::string quick = run(false);
  // Read between the two runs, so it holds only the exact tests that the quick run needed.
  uint64_t exactBefore = phys->stats().triggerTestsExact;
  std::string plain = run(true);
  // Two empty logs would also be equal, so the run must have produced both enters and exits.
  EXPECT_NE(quick.find("TE "), std::string::npos);
  EXPECT_NE(quick.find("TX "), std::string::npos);
  EXPECT_EQ(quick, plain);
  // Most pairs were decided without Bullet's exact test.
  EXPECT_GT(phys->stats().triggerTestsQuick, 2 * exactBefore);
}

}  // namespace
}  // namespace physics_test
