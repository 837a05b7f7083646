// The shot rhythm, the fire modes, the spray and what a hit does.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "engine/anim/anim_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/physics/collider.hpp"
#include "game/kit/effects.hpp"
#include "weapon_fixture.hpp"

namespace weapons_test {
namespace {

// The length of one sample at 48 kHz. Shot sounds may be off by one and a half of these, about 31
// microseconds, which allows for rounding to whole samples but not for a shift by a frame.
constexpr double kSample = 1.0 / 48000;

TEST_F(WeaponWorld, HeldFireKeepsTheRateOnTheAudioClockAtAnyFrameRate) {
  Build(true);
  Settle();
  struct Case {
    float frameTime;
    double spacing;  // between scheduled shot sounds
    int minShots, maxShots;
  };
  // 60 frames/s: frames come 1/60 apart but the sounds are set exactly 0.097 apart.
  // 30 frames/s: every frame is past the pause limit, so each shot restarts the rhythm
  // on a frame: every third frame, 10 a second.
  const Case cases[] = {{1.0f / 60, 0.097, 10, 11}, {1.0f / 30, 0.1, 10, 10}};
  // Both cases run on the same rifle one after the other, so each refills the magazine and
  // remembers how many shot sounds there were before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameTime);
    rifle->bulletsLeft = 30;
    size_t before = ShotStarts().size();
    Hold(true);
    // One second of frames. The division is rounded because the float frame time is not exact and
    // could give slightly less than 60, which a plain cast would cut to 59. At 0.097 s a shot, the
    // eleventh falls at 0.97 s, just inside the second.
    Frames(static_cast<int>(std::lround(1.0 / c.frameTime)), c.frameTime);
    Hold(false);
    Frames(30, c.frameTime);
    std::vector<double> starts = ShotStarts();
    // Drops the starts of earlier cases. Otherwise the pause between two cases would be measured
    // as a gap between shots.
    starts.erase(starts.begin(), starts.begin() + static_cast<long>(before));
    int shots = static_cast<int>(starts.size());
    EXPECT_GE(shots, c.minShots);
    EXPECT_LE(shots, c.maxShots);
    // Ties sound to ammunition: each round spent must have exactly one scheduled start, none
    // silent and none doubled.
    EXPECT_EQ(30 - rifle->bulletsLeft, shots);
    for (size_t i = 1; i < starts.size(); ++i)
      EXPECT_NEAR(starts[i] - starts[i - 1], c.spacing, 1.5 * kSample) << "shot " << i;
  }
}

struct LateFrame {
  bool withAudio;  // the audio clock shows a late frame one frame later, so game time here
  float laterBy;   // × fireRate: one late frame after a shot
  bool fires;
};
class LateFrameWorld : public WeaponWorld, public testing::WithParamInterface<LateFrame> {};

TEST_P(LateFrameWorld, AShotTooSoonAfterTheLastIsRefusedEvenOnALateFrame) {
  const LateFrame& c = GetParam();
  Build(c.withAudio);
  Settle();
  Hold(true);
  Run(1);
  ASSERT_EQ(rifle->bulletsLeft, 29);
  // A single frame as long as the given share of the fire rate. At 0.097 s, 0.7 makes it 0.068 s,
  // too early for a second shot, and 1.05 makes it 0.102 s, just late enough.
  Frames(1, c.laterBy * rifle->fireRate);
  EXPECT_EQ(rifle->bulletsLeft, c.fires ? 28 : 29);
  EXPECT_EQ(rifle->audioDisabled, !c.withAudio);
}
INSTANTIATE_TEST_SUITE_P(Clocks, LateFrameWorld,
                         testing::Values(LateFrame{false, 0.7f, false},
                                         LateFrame{false, 1.05f, true}),
                         [](const testing::TestParamInfo<LateFrame>& i) {
                           // The names come from the expected outcome alone and must be unique
                           // within the suite, so a further case with the same outcome needs
                           // another naming rule.
                           return std::string(i.param.fires ? "past" : "early");
                         });

TEST_F(WeaponWorld, WithoutTheAudioClockGameTimeKeepsTheRate) {
  Build(false);
  Settle();
  Hold(true);
  RunSeconds(1);
  EXPECT_TRUE(rifle->audioDisabled);
  int shots = 30 - rifle->bulletsLeft;
  EXPECT_GE(shots, 10);
  EXPECT_LE(shots, 11);
}

TEST_F(WeaponWorld, FireModesGiveOneThreeOrAStreamOfShotsPerPress) {
  Build(false);
  Settle();
  struct Case {
    const char* name;
    bool semi, burst;
    int minShots, maxShots;
  };
  // The button is held for a full second in each mode, time enough for ten automatic shots. Counts
  // of 1 and 3 therefore come from the mode and not from a short press.
  const Case cases[] = {{"single", true, false, 1, 1},
                        {"burst", false, true, 3, 3},
                        {"automatic", false, false, 10, 11}};
  rifle->fireModeSelectable = true;
  rifle->burstAndAuto = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rifle->semiAuto = c.semi;
    rifle->burstFire = c.burst;
    rifle->bulletsLeft = 30;
    Hold(true);
    RunSeconds(1);
    Hold(false);
    // Three shot intervals at 0.097 s are 0.291 s, so the old press is over before the next case
    // refills the magazine and changes the mode.
    RunSeconds(0.3f);
    int shots = 30 - rifle->bulletsLeft;
    EXPECT_GE(shots, c.minShots);
    EXPECT_LE(shots, c.maxShots);
  }
}

TEST_F(WeaponWorld, ABurstIsAbandonedWhenAReloadStarts) {
  Build(false);
  Settle();
  rifle->burstFire = true;
  rifle->bulletsLeft = 30;
  Hold(true);
  Run(1);
  ASSERT_EQ(rifle->bulletsLeft, 29);
  ASSERT_TRUE(rifle->burstState);
  // No frame runs between this call and the next line, so the reload has to raise its flag at
  // once, in the part of the coroutine that runs before its first wait.
  rifle->StartCoroutine("Reload");
  EXPECT_TRUE(sights->reloading);
  Run(1);
  EXPECT_FALSE(rifle->burstState);
  EXPECT_EQ(rifle->burstShotsFired, 0);
  // The two shots left in the burst would need about 0.2 s, so half a second would show them. A
  // count of 29 also means the reload has not filled the magazine yet.
  RunSeconds(0.5f);
  EXPECT_EQ(rifle->bulletsLeft, 29);
}

TEST_F(WeaponWorld, TheFireModeControlCyclesSingleBurstAutomatic) {
  Build(false);
  Settle();
  rifle->fireModeSelectable = true;
  rifle->burstAndAuto = true;
  struct Mode {
    bool semi, burst;
  };
  // The rifle starts out automatic, with neither flag set, so the first press leads to single. The
  // fourth entry closes the circle.
  const Mode after[] = {{true, false}, {false, true}, {false, false}, {true, false}};
  for (const Mode& m : after) {
    input->fireModePress = true;
    Run(1);
    input->fireModePress = false;
    // No frame ran while the control was off, so the rifle sees it on for two frames in a row. The
    // frame with the control off further down is what lets the next press count.
    input->fireModePress = true;  // held on: still one change per press
    Run(1);
    input->fireModePress = false;
    Run(1);
    EXPECT_EQ(rifle->semiAuto, m.semi);
    EXPECT_EQ(rifle->burstFire, m.burst);
  }
}

TEST_F(WeaponWorld, AfterASprintTheFirstShotWaitsTheRecoveryTime) {
  Build(false);
  Settle();
  walker->SetEnabled(false);  // the test drives the walker's state
  walker->sprintActive = true;
  walker->moving = true;
  walker->cancelSprint = false;
  walker->inputY = 1;
  // A few frames of sprinting let the rifle take notice of it. Without them there would be no
  // recovery to wait for.
  Run(5);
  EXPECT_FALSE(rifle->canShoot);
  walker->sprintActive = false;
  walker->moving = false;
  walker->inputY = 0;
  Hold(true);
  float stopped = eng::Time::time();
  float firstShot = -1;
  // Steps frame by frame to catch the time of the first shot. The limit of 60 frames, one second,
  // is well over the wait of 0.4 s and ends the loop if no shot comes; firstShot then stays at -1.
  for (int i = 0; i < 60 && firstShot < 0; ++i) {
    Run(1);
    if (rifle->bulletsLeft < 30) firstShot = eng::Time::time();
  }
  ASSERT_GT(firstShot, 0);
  EXPECT_GT(firstShot - stopped, rifle->recoveryTimeAmt);
  // The wait counts from the time the rifle noted in recoveryTime, not from the release of the
  // sprint. A shot can fall only on a frame, hence the tolerance of one and a half frames.
  EXPECT_NEAR(firstShot - rifle->recoveryTime, rifle->recoveryTimeAmt, 1.5f / 60);
  EXPECT_FLOAT_EQ(rifle->recoveryTimeAmt, 0.4f);
}

TEST_F(WeaponWorld, EveryPelletTakesItsOwnDirection) {
  Build(false);
  GameObject* wall = world.CreateObject("Wall");
  wall->transform().setPosition({0, 0.9f, 15});
  wall->AddComponent<eng::BoxCollider>()->size = {30, 30, 1};
  // The wall was placed through its transform; the physics must take that over before rays can
  // meet it there.
  phys->SyncTransforms();
  Settle();
  rifle->projectileCount = 8;
  rifle->shotSpread = 0.06f;
  rifle->semiAuto = true;
  // As many rounds as pellets: if each pellet cost a round the magazine would end at 0 and not at
  // 7.
  rifle->bulletsLeft = 8;
  Hold(true);
  Run(2);
  Hold(false);
  EXPECT_EQ(rifle->bulletsLeft, 7);  // one shell for eight pellets
  EXPECT_EQ(rifle->lastShotPellets, 8);
  // A set keeps equal points once, so eight entries mean eight different points. The tuples supply
  // the ordering that the set needs.
  std::set<std::tuple<float, float, float>> points;
  for (const vec3& p : rifle->lastShotPoints) points.insert({p.x, p.y, p.z});
  EXPECT_EQ(points.size(), 8u);
}

TEST_F(WeaponWorld, HitsDamageByLayerAndZone) {
  Build(false);
  Settle();
  rifle->damage = 30;
  kit_test::Soldier enemy = MakeSoldier("Enemy", 2, {0, 0, 10});
  kit_test::Soldier friendly = MakeSoldier("Friend", 1, {5, 0, 10});
  GameObject* crate = world.CreateObject("Crate");
  crate->layer = 1;
  crate->transform().setPosition({-5, 1, 10});
  crate->AddComponent<eng::BoxCollider>();
  auto* breakable = crate->AddComponent<game::BreakableObject>();
  breakable->hitPoints = 50;
  GameObject* barrel = world.CreateObject("Barrel");
  barrel->transform().setPosition({-10, 1, 10});
  barrel->AddComponent<eng::BoxCollider>();
  auto* explosive = barrel->AddComponent<game::ExplosiveObject>();
  explosive->hitPoints = 100;
  explosive->explosionDamage = 0;
  phys->SyncTransforms();
  // Fires one ray straight ahead from z 0 and hands the hit to the rifle, past the shot rhythm and
  // the spread. Only x and y of the argument count; the targets stand 5 apart in x, so each ray
  // meets one of them.
  auto shoot = [&](vec3 at) {
    vec3 from{at.x, at.y, 0};
    eng::RaycastHit hit;
    ASSERT_TRUE(eng::Physics::Raycast(from, {0, 0, 1}, hit, 50, rifle->bulletMask));
    rifle->HitObject(hit, {0, 0, 1}, false);
  };
  float bodyBefore = enemy.body->hitPoints;
  shoot({0, 1.6f, 0});  // head zone: × 2 and a head shot
  EXPECT_FLOAT_EQ(enemy.body->hitPoints, bodyBefore - 60);
  float friendBefore = friendly.body->hitPoints;
  shoot({5, 1.6f, 0});  // a friend's zone passes nothing on
  EXPECT_FLOAT_EQ(friendly.body->hitPoints, friendBefore);
  // Neither target is destroyed by its hit, so the remaining points can be read: 50 - 30 = 20 for
  // the crate and 100 - 30 = 70 for the barrel.
  shoot({-5, 1, 0});
  EXPECT_FLOAT_EQ(breakable->hitPoints, 20);
  shoot({-10, 1, 0});
  EXPECT_FLOAT_EQ(explosive->hitPoints, 70);
}

TEST_F(WeaponWorld, AShotIntoWaterDamagesWhatLiesBeneath) {
  Build(false);
  GameObject* water = world.CreateObject("Water");
  water->tag = "Water";
  water->layer = game::WeaponBehavior::kWaterLayer;
  water->transform().setPosition({0, 0.9f, 5});
  auto* box = water->AddComponent<eng::BoxCollider>();
  // The box is 0.2 deep around z 5, so the shot meets its surface at 4.9, the depth expected of
  // the shot's point below.
  box->size = {10, 10, 0.2f};
  box->isTrigger = true;
  GameObject* crate = world.CreateObject("Sunken crate");
  crate->layer = 1;
  crate->transform().setPosition({0, 0.9f, 8});
  crate->AddComponent<eng::BoxCollider>();
  auto* breakable = crate->AddComponent<game::BreakableObject>();
  breakable->hitPoints = 500;
  phys->SyncTransforms();
  Settle();
  auto* fx = weapons->gameObject()->AddComponent<game::WeaponEffects>();
  player->WeaponEffectsComponent = rifle->WeaponEffectsComponent = fx;
  rifle->damage = 30;
  rifle->semiAuto = true;
  Hold(true);
  Run(2);
  Hold(false);
  // One pellet records one point, the one on the water. The hit on the crate beneath shows only in
  // the crate's damage, 500 - 30 = 470.
  ASSERT_EQ(rifle->lastShotPoints.size(), 1u);
  EXPECT_NEAR(rifle->lastShotPoints[0].z, 4.9f, 0.05f);  // the surface was hit first
  EXPECT_FLOAT_EQ(breakable->hitPoints, 470);
  EXPECT_EQ(fx->impactRequests, 1);  // the splash; the crate beneath gets none
}

}  // namespace
}  // namespace weapons_test

namespace weapons_test {
namespace {

TEST_F(WeaponWorld, ABowPulledHalfItsHoldTimeLaunchesAtHalfPower) {
  Build(false);
  GameObject* arrowObj = world.CreateObject("Arrow");
  auto* body = arrowObj->AddComponent<eng::Rigidbody>();
  body->useGravity = false;
  arrowObj->AddComponent<eng::BoxCollider>()->size = {0.05f, 0.05f, 0.6f};
  auto* arrow = arrowObj->AddComponent<game::ArrowObject>();
  arrow->damageAdd = 40;
  // The arrow waits in the pool switched off; the launch is expected to switch it on, which is how
  // the test sees that it was used.
  arrowObj->SetActive(false);
  game::OrvObjectPool* pool = game::OrvObjectPool::instance;
  ASSERT_NE(pool, nullptr);
  // Two entries are made so that index 1 exists. Entry 0 stays unfilled because the bow does not
  // draw on it.
  pool->objRegistry.resize(2);
  pool->objRegistry[1].pooledObjs = {arrowObj};
  Settle();
  rifle->fireOnRelease = true;
  rifle->doReload = false;
  rifle->ammo = 5;
  rifle->projectilePoolIndex = 1;
  rifle->pullProjectileForce = true;
  rifle->projectileForce = 10;
  rifle->maxHoldTime = 3;
  rifle->damage = 55;  // the arrow's own 40 would hide a launch that forgets the bow's
  Hold(true);
  RunSeconds(1.5f);
  Hold(false);
  // Read before another frame runs, since the launch resets it. Held 1.5 s of 3 gives 0.5, and the
  // tolerance is one frame's share: 1/60 s of 3 s is 1/180.
  EXPECT_NEAR(rifle->fireHoldMult, 0.5f, 1.0f / 180);
  RunSeconds(1);
  EXPECT_EQ(rifle->ammo, 4);
  EXPECT_TRUE(arrowObj->activeSelf());
  EXPECT_NEAR(arrow->velFactor, 0.5f, 1.0f / 180);
  // The arrow's extra damage grows with the pull: 40 × 0.5 = 20. An error of one frame would shift
  // it by 40 / 180, about 0.22, which the tolerance covers.
  EXPECT_NEAR(arrow->damageAddAmt, 20, 0.3f);
  EXPECT_FLOAT_EQ(arrow->damage, 55);
  // The minimum force is added on top of the scaled one and is not a lower limit. With the default
  // of 1.5 this comes to 10 × 0.5 + 1.5 = 6.5.
  EXPECT_NEAR(rifle->projectileForceAmt, 10 * 0.5f + rifle->minimumProjForce, 0.06f);
  EXPECT_FLOAT_EQ(rifle->fireHoldMult, 0);  // spent by the launch

  // A pull abandoned half way (a switch, a ladder) launches nothing on release.
  arrowObj->SetActive(false);
  Hold(true);
  RunSeconds(1);
  ASSERT_TRUE(rifle->fireOnReleaseState);
  // Cancelled while the button is still down, and released with no frame between, so the release
  // finds no pull to launch.
  rifle->CancelWeaponPull(false);
  Hold(false);
  EXPECT_FALSE(rifle->fireOnReleaseState);
  EXPECT_FLOAT_EQ(rifle->fireHoldMult, 0);
  // Twice the time the launch above was given, so a late one would show up in the ammunition or
  // the arrow.
  RunSeconds(2);
  EXPECT_EQ(rifle->ammo, 4);
  EXPECT_FALSE(arrowObj->activeSelf());
}

}  // namespace
}  // namespace weapons_test

namespace weapons_test {
namespace {

TEST_F(WeaponWorld, AFireModePressEarlyInTheWeaponsAnimationIsIgnored) {
  // Only this test needs the animation system here: without it the animator's state would not
  // advance. It is added before the animator is made.
  world.AddSystem(std::make_unique<eng::anim::AnimSystem>(
      std::filesystem::path(STRIKELINE_SOURCE_DIR_PATH) / "content"));
  Build(false);
  GameObject* animObj = world.CreateObject("Sprint pose");
  animObj->SetActive(false);  // so the animator wakes with its controller
  auto* anim = animObj->AddComponent<eng::Animator>();
  anim->controller = "WeaponSprint";
  animObj->SetActive(true);
  Settle();
  rifle->fireModeSelectable = true;
  rifle->AnimatorComponent = anim;
  ASSERT_TRUE(anim->isInitialized());
  struct Case {
    float into;  // seconds into the 0.35 s state
    bool changes;
  };
  // Of the 0.35 s, 0.1 s is about 29 percent of the state and 0.3 s about 86 percent, so the two
  // presses lie clearly on either side of the limit.
  const Case cases[] = {{0.1f, false}, {0.3f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.into);
    rifle->semiAuto = false;
    // Starts the state afresh for each case, so that the time into it is counted from here.
    anim->Play("Sprinting");
    RunSeconds(c.into);
    input->fireModePress = true;
    Run(1);
    input->fireModePress = false;
    Run(1);
    EXPECT_EQ(rifle->semiAuto, c.changes);
  }
}

}  // namespace
}  // namespace weapons_test

namespace weapons_test {
namespace {

TEST_F(WeaponWorld, EachPelletIsItsOwnHit) {
  Build(false);
  Settle();  // before the soldier: auto fire would take him
  kit_test::Soldier s = MakeSoldier("Enemy", 2, {0, 0, 6});
  // Enough to live through all eight pellets. A soldier who died part way could not show the full
  // sum.
  s.body->hitPoints = 1000;
  auto* fx = weapons->gameObject()->AddComponent<game::WeaponEffects>();
  player->WeaponEffectsComponent = rifle->WeaponEffectsComponent = fx;
  rifle->projectileCount = 8;
  rifle->shotSpread = 0.002f;  // all into the body zone
  rifle->damage = 10;
  rifle->semiAuto = true;
  Hold(true);
  Run(2);
  Hold(false);
  EXPECT_EQ(rifle->hitCount, 8);
  EXPECT_FLOAT_EQ(s.body->hitPoints, 1000 - 8 * 10);
  // The pellets are counted apart from their effects: eight hits take 80 points, but ask for three
  // impact effects.
  EXPECT_EQ(fx->impactRequests, 3);  // one body does not stack eight puffs
}

}  // namespace
}  // namespace weapons_test

namespace weapons_test {
namespace {

TEST_F(WeaponWorld, TheLightControlTogglesOnlyAWeaponWithALight) {
  Build(false);
  Settle();
  GameObject* spot = world.CreateObject("Spot");
  spot->SetActive(false);
  rifle->spot = spot;
  // The order matters. The weapon without a light goes first, while the light is still off; the
  // other way round it would begin with the light on and the expected false would not hold.
  for (bool useLight : {false, true}) {
    SCOPED_TRACE(useLight);
    rifle->useLight = useLight;
    input->flashlightPress = true;
    Run(1);
    input->flashlightPress = false;
    Run(1);
    EXPECT_EQ(rifle->lightOn, useLight);
    EXPECT_EQ(spot->activeSelf(), useLight);
  }
}

TEST_F(WeaponWorld, AtTimeScaleZeroTheCrosshairStillEasesAndTheSoundsStop) {
  Build(false);
  Settle();
  rifle->restingSize = 40;
  rifle->maxSize = 90;
  rifle->speed = 5;
  rifle->currentSize = 40;
  eng::Time::setTimeScale(0);
  input->moveY = 1;  // running widens it
  Run(10);
  // Game time stands still, so the easing has to take its step from real frame time. From 40 it
  // must pass 50 within ten frames on its way towards the wider size.
  EXPECT_GT(rifle->currentSize, 50);
  EXPECT_FLOAT_EQ(rifle->otherfx->pitch, 0);
  EXPECT_FLOAT_EQ(rifle->firefx->pitch, 0);
  // The time scale is shared by the whole program, so it is put back for the tests that follow.
  eng::Time::setTimeScale(1);
}

}  // namespace
}  // namespace weapons_test
