// The scene pieces the walker reacts to: strides, platforms, water and ladders.
#include "game/kit/movement_pieces.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_system.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/walker.hpp"

namespace {

using eng::GameObject;
using eng::vec3;
using game::FPSRigidBodyWalker;

// A floating 2-unit capsule whose walker is switched off, so only the pieces write its
// fields.
class PiecesWorld : public ::testing::Test {
 protected:
  eng::World world;
  eng::PhysicsSystem* phys = nullptr;
  GameObject* player = nullptr;
  FPSRigidBodyWalker* walker = nullptr;

  PiecesWorld() {
    // The time scale is static, and a test that ran earlier in the same program may have left it
    // at 0, which would stop everything here.
    eng::Time::setTimeScale(1);
    phys = world.AddSystem(std::make_unique<eng::PhysicsSystem>(world));
    player = world.CreateObject("Player");
    // High above the origin, where the tests build their volumes, so that the capsule touches
    // nothing until PlaceFeet moves it.
    player->transform().setPosition({0, 20, 0});
    walker = player->AddComponent<FPSRigidBodyWalker>();
    walker->SetEnabled(false);
    // Set by hand because the walker is switched off; the pieces need it to tell the body from
    // other colliders.
    walker->capsule = player->AddComponent<eng::CapsuleCollider>();
    auto* rb = player->AddComponent<eng::Rigidbody>();
    rb->useGravity = false;
    rb->freezeRotation = true;
  }

  void Run(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.Frame(1.0f / 60);
  }
  void RunSeconds(float s) { Run(static_cast<int>(s * 60 + 0.5f)); }
  // The capsule is 2 units tall with its origin in the middle, so the body goes 1 above the feet.
  // The frames after the move let physics notice which volumes were entered or left.
  void PlaceFeet(vec3 feet) {
    player->transform().setPosition(feet + vec3(0, 1, 0));
    Run(3);
  }

  // The position is the centre of the box, not its floor. As a trigger it reports overlaps without
  // pushing the player out.
  GameObject* Volume(const char* name, vec3 at, vec3 size) {
    GameObject* go = world.CreateObject(name);
    go->transform().setPosition(at);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    return go;
  }
};

// ---- water ----

class WaterTest : public PiecesWorld {
 protected:
  game::WaterZone* pool = nullptr;
  // A 2.5-deep pool, 6 wide, its surface at height 0.
  void SetUp() override {
    // Centred at -1.25 with a height of 2.5, the box reaches from -2.5 up to 0, and from -3 to 3
    // on both sides.
    GameObject* go = Volume("Pool", {0, -1.25f, 0}, {6, 2.5f, 6});
    go->tag = "Water";
    pool = go->AddComponent<game::WaterZone>();
  }
};

TEST_F(WaterTest, DepthDecidesWadingSwimmingAndBreath) {
  struct Case {
    float feetDepth;
    bool inWater, swimming, under;
  } cases[] = {
      {-0.5f, false, false, false},  // standing above the surface
      {0.5f, true, false, false},    // wading
      {1.5f, true, true, false},     // floating, eyes out
      {2.4f, true, true, true},      // at the bottom, eyes under
  };
  // One player goes through all rows, ever deeper, so each row also tests the change from the one
  // before. At a depth of 2.4 the top of the capsule is 0.4 below the surface; at 1.5 it is still
  // 0.5 above it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feetDepth);
    PlaceFeet({0, -c.feetDepth, 0});
    EXPECT_EQ(walker->inWater, c.inWater);
    EXPECT_EQ(walker->swimming, c.swimming);
    EXPECT_EQ(walker->belowWater, c.under);
    EXPECT_EQ(walker->holdingBreath, c.under);
  }
}

TEST_F(WaterTest, DiveTimeIsWhenTheEyesWentUnder) {
  PlaceFeet({0, -1.5f, 0});
  // Two steps, so that entering the water and going under happen at different times and the dive
  // time can only match the second.
  PlaceFeet({0, -2.4f, 0});
  float dive = walker->diveStartTime;
  // PlaceFeet runs three frames, 0.05 s, after the move, so the dive may lie that far back.
  EXPECT_NEAR(dive, eng::Time::time(), 0.06f);
  // Staying under must not restart the breath: the start time is the same two seconds later.
  RunSeconds(2);
  EXPECT_FLOAT_EQ(walker->diveStartTime, dive);
}

TEST_F(WaterTest, EveryStepRestoresWhatACollisionEndCleared) {
  PlaceFeet({0, -1.5f, 0});
  // Stands in for another piece of code clearing the fields while the player is still in the pool.
  // No new entry happens, so only the zone's repeated update can set them again.
  walker->inWater = walker->swimming = false;
  Run(2);
  EXPECT_TRUE(walker->inWater);
  EXPECT_TRUE(walker->swimming);
}

TEST_F(WaterTest, LeavingClearsTheWaterFields) {
  PlaceFeet({0, -2.4f, 0});
  PlaceFeet({10, 0.5f, 0});
  EXPECT_FALSE(walker->inWater || walker->swimming || walker->belowWater || walker->holdingBreath);
}

TEST_F(WaterTest, OnlyTheBodysCapsuleCounts) {
  // A part riding on the body (like the lean collider) leaves the pool on its own.
  GameObject* part = world.CreateObject("LeanCol", &player->transform());
  // With the body at x = -2 the part is at x = 2, inside the pool. Moving the body to x = 0 takes
  // the part to x = 4, past the edge at 3, while the body stays in.
  part->transform().setLocalPosition({4, 0, 0});
  part->AddComponent<eng::SphereCollider>()->radius = 0.3f;
  PlaceFeet({-2, -1.5f, 0});
  player->transform().setPosition({0, -0.5f, 0});
  // Checked on every frame, since a wrong reaction to the part leaving could clear the fields for
  // one frame and be repaired on the next.
  for (int frame = 0; frame < 4; ++frame) {
    Run(1);
    EXPECT_TRUE(walker->inWater && walker->swimming) << frame;
  }
}

// ---- ladders ----

TEST_F(PiecesWorld, LadderClimbsWhileInsideAndKeepsClimbing) {
  // The volume stands on height 0 and reaches up to 3, half a unit to each side. Feet at the
  // origin are inside, feet at x = 5 are clear of it.
  Volume("Ladder", {0, 1.5f, 0}, {1, 3, 1})->AddComponent<game::Ladder>();
  PlaceFeet({0, 0, 0});
  EXPECT_TRUE(walker->climbing);
  walker->climbing = false;  // a collision end must not drop him off
  Run(2);
  EXPECT_TRUE(walker->climbing);
  PlaceFeet({5, 0, 0});
  EXPECT_FALSE(walker->climbing);
}

// ---- platforms ----

TEST(PingPongFraction, TravelsPausesAndComesBack) {
  // With 4 s of travel and 1 s of pause a round takes 10 s: wait, go, wait, return. At t = 2 one
  // of the four seconds is done, 0.25; at t = 7 one second of the return is done, 0.75; at t = 13
  // it is second 3 of the next round, 0.5. Negative times give the first end.
  struct Case {
    float t, expected;
  } cases[] = {{0, 0},     {0.5f, 0},  {2, 0.25f}, {5.5f, 1}, {7, 0.75f},
               {9, 0.25f}, {10.5f, 0}, {13, 0.5f}, {-1, 0}};
  for (const Case& c : cases)
    EXPECT_NEAR(game::PingPongFraction(c.t, 4, 1), c.expected, 1e-5f) << c.t;
  // A travel time of 0 must not be divided by.
  EXPECT_EQ(game::PingPongFraction(3, 0, 1), 0);  // no distance: stays at the first end
}

TEST_F(PiecesWorld, PlatformShuttlesBetweenItsPoints) {
  GameObject* go = world.CreateObject("Platform");
  go->AddComponent<eng::BoxCollider>()->size = {2, 0.2f, 2};
  auto* p = go->AddComponent<game::MovingPlatform>();
  p->pointA = {0, 1, 0};
  p->pointB = {8, 1, 0};
  // 8 units at speed 4 take 2 s, so with the pauses a round lasts 6 s. At second 2 the platform is
  // halfway, at 3.5 it waits at the far end, and at 6.5 it waits at the start again.
  p->speed = 4;
  p->pauseTime = 1;
  struct Case {
    float atSecond, x;
  } cases[] = {{0.5f, 0}, {2, 4}, {3.5f, 8}, {5, 4}, {6.5f, 0}};
  float now = 0;
  for (const Case& c : cases) {
    // Runs only the time since the last row. The tolerance of 0.15 is about two frames of travel
    // at 4 / 60 each.
    RunSeconds(c.atSecond - now);
    now = c.atSecond;
    EXPECT_NEAR(go->transform().position().x, c.x, 0.15f) << c.atSecond;
    EXPECT_NEAR(go->transform().position().y, 1, 1e-4f);
  }
}

TEST_F(PiecesWorld, ElevatorRisesKeepingItsFootprintAndRefusesBadSpeeds) {
  GameObject* go = world.CreateObject("Lift");
  go->transform().setPosition({3, 0, -2});
  auto* lift = go->AddComponent<game::MovingElevator>();
  lift->lowHeight = 0;
  lift->highHeight = 4;
  lift->speed = -1;  // unusable: the default 1.5 is used
  lift->pauseTime = 1;
  // The bad speed is replaced once the lift runs, not when the field is written, so a frame has to
  // pass before it is read.
  Run(1);
  EXPECT_FLOAT_EQ(lift->speed, 1.5f);
  // One second of pause, 4 / 1.5 or about 2.67 s of travel, then half a second into the pause at
  // the top, so the lift is standing still when its height is read.
  RunSeconds(1 + 4 / 1.5f + 0.5f);
  vec3 p = go->transform().position();
  EXPECT_NEAR(p.y, 4, 1e-3f);
  // The two heights only set y; x and z must stay where the object was placed.
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_FLOAT_EQ(p.z, -2);
}

// ---- the weapon's dip ----

TEST_F(PiecesWorld, JumpAndLandingDipTheWeaponAndItComesBack) {
  GameObject* go = world.CreateObject("Weapon Pivot");
  go->transform().setLocalPosition({0.1f, -0.2f, 0.3f});
  auto* pivot = go->AddComponent<game::WeaponPivot>();
  // A first frame before any dip lets the pivot start in its resting place, to which each dip
  // below has to return.
  Run(1);
  pivot->PlayJumpAnim();
  Run(1);
  // Kept to compare with the landing, which is read equally long after its start, one frame in.
  float jumpY = go->transform().localPosition().y;
  EXPECT_LT(jumpY, -0.2f);
  RunSeconds(1.5f);
  EXPECT_NEAR(go->transform().localPosition().y, -0.2f, 1e-5f);
  pivot->PlayLandAnim();
  Run(1);
  EXPECT_LT(go->transform().localPosition().y, jumpY);  // a landing hits harder
  EXPECT_FLOAT_EQ(go->transform().localPosition().x, 0.1f);
  RunSeconds(1.5f);
  EXPECT_NEAR(go->transform().localPosition().y, -0.2f, 1e-5f);
}

// ---- footsteps ----

class FootstepsTest : public PiecesWorld {
 protected:
  game::Footsteps* steps = nullptr;
  void SetUp() override {
    // The walker is off, so the tests write its state by hand and the footsteps read it. Grounded
    // and moving is the starting point from which each test departs.
    steps = world.CreateObject("Main Camera")->AddComponent<game::Footsteps>();
    steps->walker = walker;
    walker->grounded = walker->moving = true;
  }
  // Adds up the strides under all surfaces, for tests where only their number matters.
  int Total() const {
    int n = 0;
    for (const auto& [tag, count] : steps->stepsByTag) n += count;
    return n;
  }
};

TEST_F(FootstepsTest, StrideIntervalFollowsTheGait) {
  struct Case {
    const char* gait;
    bool run, crouched, prone;
    // With an interval T, stride n falls at (n - 0.5) T. Six walking strides in 3.1 s thus put T
    // between about 0.48 and 0.56 s, and ten sprinting ones between about 0.30 and 0.33 s.
    int strides;  // in 3.1 s: the first comes half an interval in
  } cases[] = {
      {"walk", false, false, false, 6},
      {"sprint", true, false, false, 10},
      {"crouch", false, true, false, 4},
      {"prone", false, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gait);
    walker->canRun = c.run;
    walker->crouched = c.crouched;
    walker->prone = c.prone;
    // Standing still for a frame ends the previous gait's stride, so each row begins its first
    // interval from the start. The counts are emptied after that.
    walker->moving = false;
    Run(1);
    steps->stepsByTag.clear();
    walker->moving = true;
    RunSeconds(3.1f);
    EXPECT_EQ(Total(), c.strides);
  }
}

TEST_F(FootstepsTest, NoStridesOffTheGround) {
  struct Case {
    const char* what;
    bool grounded, moving, swimming, climbing;
  } cases[] = {
      {"airborne", false, true, false, false},
      {"standing still", true, false, false, false},
      {"swimming", true, true, true, false},
      {"climbing", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    walker->grounded = c.grounded;
    walker->moving = c.moving;
    walker->swimming = c.swimming;
    walker->climbing = c.climbing;
    steps->stepsByTag.clear();
    RunSeconds(2);
    EXPECT_EQ(Total(), 0);
  }
}

TEST_F(FootstepsTest, StridesAreCountedUnderTheGroundsSurface) {
  steps->materialType = "Metal";
  // The three stretches share one run of walking strides, six in 3.1 s, and the state changes
  // between them without a stop, so each surface gets two.
  RunSeconds(1.1f);
  walker->inWater = true;  // wading over the same floor
  RunSeconds(1);
  walker->inWater = false;
  // The material is still set to metal, yet the strides now count as dirt: terrain goes before the
  // material, as water did.
  steps->onTerrain = true;
  RunSeconds(1);
  EXPECT_EQ(steps->stepsByTag["Metal"], 2);
  EXPECT_EQ(steps->stepsByTag["Water"], 2);
  EXPECT_EQ(steps->stepsByTag["Dirt"], 2);
}

TEST_F(FootstepsTest, TagsNameTheirClips) {
  game::Footsteps& f = *steps;
  // Changes one landing clip on this instance to show that LandClip reads the fields, while
  // StepClip is static and goes by the tag alone. A tag without an entry falls back to the dirt
  // sounds.
  f.stoneLand = "land_rock";
  struct Case {
    const char *tag, *step1, *step2, *land;
  } cases[] = {
      {"Dirt", "footstep_dirt_1", "footstep_dirt_2", "land_dirt"},
      {"Wood", "footstep_wood_1", "footstep_wood_2", "land_wood"},
      {"Metal", "footstep_metal_1", "footstep_metal_2", "land_metal"},
      {"Stone", "footstep_stone_1", "footstep_stone_2", "land_rock"},
      {"Water", "footstep_water_1", "footstep_water_2", "land_water"},
      {"Untagged", "footstep_dirt_1", "footstep_dirt_2", "land_dirt"},
      {"metal", "footstep_dirt_1", "footstep_dirt_2", "land_dirt"},  // tags match exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(game::Footsteps::StepClip(c.tag, 1), c.step1);
    EXPECT_EQ(game::Footsteps::StepClip(c.tag, 2), c.step2);
    EXPECT_EQ(f.LandClip(c.tag), c.land);
  }
}

}  // namespace
