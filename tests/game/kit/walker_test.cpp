// The walker on a small course built in code: a floor and whatever block, wall, deck or
// ceiling a case needs, with the player's input record driven by hand.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "engine/anim/anim_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/audio/audio_system.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/movement_pieces.hpp"
#include "kit_fixture.hpp"

namespace kit_test {
namespace {

// Holds plain pointers into the world that the base fixture runs. SetUp builds the level and tunes
// the walker; a case then adds its blocks, calls Begin, writes input fields, runs frames and reads
// positions or the walker's own counters. The counters matter because they tell a real jump, step
// or landing from a body that merely moved.
class WalkerWorld : public KitWorld {
 protected:
  game::FPSRigidBodyWalker* walker = nullptr;
  eng::Rigidbody* body = nullptr;
  GameObject* floor = nullptr;
  // This and the next two stay null until HearAndWatch has run, so Played and the animator checks
  // are only for cases that call it.
  eng::audio::AudioSystem* audio = nullptr;
  eng::Animator* camAnim = nullptr;
  game::Footsteps* footsteps = nullptr;

  void SetUp() override {
    BuildLevel();
    walker = player->GetComponent<game::FPSRigidBodyWalker>();
    body = player->GetComponent<eng::Rigidbody>();
    body->useGravity = true;
    body->mass = 80;
    player->GetComponent<eng::CapsuleCollider>()->radius = 0.4f;
    // The test drives the record's fields itself.
    input->SetEnabled(false);
    walker->allowJumping = walker->allowCrouch = true;
    // With these two values a drop of 4 is past the threshold and costs 4 * 5 = 20 hit points,
    // while a drop of 1.5 costs nothing.
    walker->fallDamageThreshold = 3;
    walker->fallDamageMultiplier = 5;
    // One unit thick and centred half a unit down, so its top is at y 0 and the heights in the
    // cases count from there.
    floor = Box({0, -0.5f, 0}, {80, 1, 80});
  }

  // Sound on, one-shot players in the pool, the footstep player and the game's camera
  // animator on the camera: what the walker plays and triggers can be read back. Before
  // the first frame, so the walker links them.
  void HearAndWatch() {
    const std::filesystem::path content =
        std::filesystem::path(STRIKELINE_SOURCE_DIR_PATH) / "content";
    eng::audio::AudioOptions options;
    options.contentDir = content.string();
    audio = world.AddSystem(std::make_unique<eng::audio::AudioSystem>(world, options));
    world.AddSystem(std::make_unique<eng::anim::AnimSystem>(content));
    GameObject* manager = world.CreateObject("Sound Manager");
    for (int i = 0; i < 2; ++i) manager->AddComponent<eng::AudioSource>()->playOnAwake = false;
    manager->AddComponent<game::ZarvoSoundManager>();
    game::PoolEntry sounds;
    for (int i = 0; i < 6; ++i) {
      GameObject* one = world.CreateObject("One Shot");
      one->AddComponent<eng::AudioSource>()->playOnAwake = false;
      one->AddComponent<game::TempAudioTimer>();
      one->SetActive(false);
      sounds.pooledObjs.emplace_back(one);
    }
    game::OrvObjectPool::instance->objRegistry = {sounds};
    // Off while it is added, so it wakes with its controller named.
    look->gameObject()->SetActive(false);
    camAnim = look->gameObject()->AddComponent<eng::Animator>();
    camAnim->controller = "Camera";
    look->gameObject()->SetActive(true);
    footsteps = look->gameObject()->AddComponent<game::Footsteps>();
  }
  // How often a clip has started.
  int Played(const std::string& clip) const {
    return static_cast<int>(std::count_if(audio->history().begin(), audio->history().end(),
                                          [&](const auto& r) { return r.clip == clip; }));
  }

  // Size is the full extent, so the top of a level box is at center.y + size.y / 2. A negative
  // tilt lifts the +z end. The box has no rigid body of its own; the sync lets physics see it
  // before the next step.
  eng::GameObject* Box(vec3 center, vec3 size, float tiltX = 0) {
    GameObject* go = world.CreateObject("Box");
    go->transform().setPosition(center);
    if (tiltX != 0) go->transform().setRotation(eng::math::Euler(tiltX, 0, 0));
    go->AddComponent<eng::BoxCollider>()->size = size;
    phys->SyncTransforms();
    return go;
  }
  // Leaves the velocity as it is, so a case that needs him at rest clears it itself. The position
  // is near the body's middle: standing on the floor, it reads about 1.
  void Place(vec3 at) {
    player->transform().setPosition(at);
    phys->SyncTransforms();
  }
  vec3 Pos() const { return player->transform().position(); }
  // A press of jump as the record has it: down this frame, then held.
  void PressJump() {
    // Leaves jumpHold on when it returns. The caller clears it to let the button go, and a case
    // that plays a button kept down simply does not.
    input->jumpPress = input->jumpHold = true;
    Run(1);
    input->jumpPress = false;
  }
  // Runs until the jump under way has landed.
  void Land() {
    // Gives up after 300 frames, so a walker that never lands cannot hang the run; a case that
    // depends on the landing asserts it afterwards. With no jump under way it returns at once.
    for (int i = 0; i < 300 && walker->jumping; ++i) Run(1);
  }
  float Now() const { return eng::Time::time(); }
  void RunUntil(float t) {
    while (Now() < t) Run(1);
  }
};

// Every mode must sprint while the button is down; they differ only after the release. One walker
// plays all the cases, so its sprint flags, place and velocity are set back each time.
TEST_F(WalkerWorld, SprintModesActOnHoldLength) {
  struct Case {
    game::sprintType mode;
    float holdSeconds;
    bool runningAfterRelease;
  };
  const Case cases[] = {
      {game::sprintType::both, 0.3f, true},   // a tap toggles on
      {game::sprintType::both, 1.0f, false},  // a long hold sprints only while held
      {game::sprintType::hold, 0.3f, false},
      {game::sprintType::toggle, 1.0f, true},
  };
  Begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    walker->sprintMode = c.mode;
    // The delay parts a tap from a hold. In the both mode 0.3 s is under 0.4 and toggles, while
    // 1.0 s is over it and ends with the release. A delay of 0 makes every press a long one, and
    // 999 makes each press here a tap.
    walker->sprintDelay = c.mode == game::sprintType::hold     ? 0
                          : c.mode == game::sprintType::toggle ? 999
                                                               : 0.4f;
    walker->sprintActive = walker->canRun = false;
    Place({0, 1, 0});
    body->setVelocity(vec3(0));
    input->moveY = 1;
    RunSeconds(0.3f);
    input->sprintHold = true;
    RunSeconds(c.holdSeconds);
    EXPECT_TRUE(walker->canRun);
    input->sprintHold = false;
    RunSeconds(0.3f);
    EXPECT_EQ(walker->canRun, c.runningAfterRelease);
    // Pulling back always ends it.
    input->moveY = -1;
    RunSeconds(0.2f);
    EXPECT_FALSE(walker->canRun);
    input->moveY = 0;
    RunSeconds(0.3f);
  }
}

TEST_F(WalkerWorld, SidewaysNeverSprintsAndStaminaEmptiesAndRefills) {
  walker->limitedSprint = true;
  walker->staminaForSprint = 2;  // runs out well inside the floor
  Begin();
  input->moveX = 1;
  input->sprintHold = true;
  RunSeconds(0.5f);
  EXPECT_FALSE(walker->canRun);
  input->moveX = 0;
  input->moveY = 1;
  // The button is let go before he walks forward, so the next sprint comes from a fresh press and
  // not from the sideways hold carried over.
  input->sprintHold = false;
  RunSeconds(0.1f);
  input->sprintHold = true;
  RunSeconds(0.2f);
  input->sprintHold = false;  // a tap: stays on
  // At the first check he has sprinted for about 0.2 + 1 = 1.2 s of the 2 s, at the second for
  // about 2.4 s, so the stamina must run out between them.
  RunSeconds(1);
  EXPECT_TRUE(walker->canRun);
  RunSeconds(1.2f);
  EXPECT_FALSE(walker->canRun);
  EXPECT_TRUE(walker->staminaDepleted);
  input->moveY = 0;
  RunSeconds(2.5f);
  EXPECT_FLOAT_EQ(walker->staminaForSprintAmt, walker->staminaForSprint);
}

// Up to the threshold there is neither damage nor a counted landing. Past it the whole height
// counts, not just the part above: 4 * 5 = 20, where (4 - 3) * 5 would give 5. The tolerance of 1
// hit point allows 0.2 units of error in the measured height.
TEST_F(WalkerWorld, FallsHurtByHeightTimesMultiplierPastTheThreshold) {
  struct Case {
    float height;
    float damage;
    int landings;  // the landing sound and camera trigger
  };
  const Case cases[] = {{1.5f, 0, 0}, {4, 20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    walker->landings = 0;
    player->hitPoints = 100;
    GameObject* deck = Box({0, c.height / 2, 0}, {4, c.height, 4});
    Place({0, c.height + 1, 0});
    Begin();
    RunSeconds(0.5f);
    input->moveY = 1;
    RunSeconds(1.5f);
    input->moveY = 0;
    RunSeconds(1);
    EXPECT_LT(Pos().y, 1.2f);
    EXPECT_NEAR(100 - player->hitPoints, c.damage, 1);
    EXPECT_EQ(walker->landings, c.landings);
    world.Destroy(deck);
    Run(1);
  }
}

// The rises lie on either side of the default step height of 0.5, and the block's front is at z 6
// - 4 = 2. The checks compare for equality with the expected outcome, so the high block must keep
// him down and in front of it just as the low one must lift him.
TEST_F(WalkerWorld, ClimbsALowStepButNotAHighBlock) {
  struct Case {
    float rise;
    bool climbed;
  };
  const Case cases[] = {{0.4f, true}, {0.7f, false}};
  Begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rise);
    GameObject* block = Box({0, c.rise / 2, 6}, {4, c.rise, 8});
    Place({0, 1, 0});
    body->setVelocity(vec3(0));
    walker->stepsClimbed = 0;
    RunSeconds(0.3f);
    input->moveY = 1;
    RunSeconds(2);
    // The capsule's round bottom alone may ride up an edge; the lift must be the walker's.
    EXPECT_EQ(walker->stepsClimbed > 0, c.climbed);
    input->moveY = 0;
    RunSeconds(0.5f);
    EXPECT_EQ(Pos().y > 1 + c.rise * 0.8f, c.climbed) << Pos().y;
    EXPECT_EQ(Pos().z > 2.2f, c.climbed) << Pos().z;
    world.Destroy(block);
    Run(1);
  }
}

TEST_F(WalkerWorld, AWallStopsForwardInputAtOnceAndBackingAwayWorks) {
  Box({0, 1.5f, 1.2f}, {4, 3, 0.4f});
  Begin();
  input->moveY = 1;
  RunSeconds(1);
  // The record still says 1 here. The walker has to cut its own input to exactly 0, so no leftover
  // push remains to wear off before he can back away.
  EXPECT_EQ(walker->inputY, 0);
  EXPECT_LT(Pos().z, 1.0f);
  float z = Pos().z;
  input->moveY = -1;
  RunSeconds(0.5f);
  EXPECT_LT(Pos().z, z - 0.5f);
}

// The factor is 1 / sqrt(2): with that share of the speed on each of the two axes, the combined
// velocity is as long as the straight one. Only the z part is read.
TEST_F(WalkerWorld, DiagonalMovesAtTheDiagonalFactorOfStraight) {
  Begin();
  input->moveY = 1;
  RunSeconds(1.5f);
  float straight = body->velocity().z;
  input->moveX = 1;
  RunSeconds(1.5f);
  EXPECT_GT(straight, 3.5f);
  EXPECT_NEAR(body->velocity().z / straight, 0.7071f, 0.02f);
}

// He crouches in the open, walks under and then asks to stand with each button in turn. The
// ceiling's underside is at 1.95 - 0.5 = 1.45, below his standing top of about 2, and it begins at
// z 1.5, so past z 2 his whole 0.4 radius is covered.
TEST_F(WalkerWorld, UnderALowCeilingCrouchAndJumpCannotStandHimUp) {
  Box({0, 1.45f + 0.5f, 3}, {4, 1, 3});
  Begin();
  RunSeconds(0.6f);
  input->crouchHold = true;
  RunSeconds(0.2f);
  input->crouchHold = false;
  RunSeconds(0.8f);
  ASSERT_TRUE(walker->crouched);
  input->moveY = 1;
  RunSeconds(1.2f);
  input->moveY = 0;
  RunSeconds(0.5f);
  ASSERT_GT(Pos().z, 2.0f);
  input->crouchHold = true;
  RunSeconds(0.2f);
  input->crouchHold = false;
  input->jumpHold = input->jumpPress = true;
  RunSeconds(0.2f);
  input->jumpHold = input->jumpPress = false;
  RunSeconds(0.5f);
  EXPECT_TRUE(walker->crouched);
  EXPECT_EQ(walker->jumps, 0);
}

// Crouching where he stands lowers the whole body, so low cover hides him; a body left at
// rest must not keep its standing top.
TEST_F(WalkerWorld, CrouchingInPlaceLowersTheBodysTop) {
  Begin();
  RunSeconds(3.0f);  // settled and still: the body may be asleep
  auto* cap = player->GetComponent<eng::CapsuleCollider>();
  // The top is the position plus the capsule's offset plus half its height. All three are read,
  // because shortening the capsule is not enough if its middle stays up.
  float standingTop = Pos().y + cap->center.y + 0.5f * cap->height;
  input->crouchHold = true;
  RunSeconds(0.2f);
  input->crouchHold = false;
  RunSeconds(1.5f);
  ASSERT_TRUE(walker->crouched);
  float top = Pos().y + cap->center.y + 0.5f * cap->height;
  EXPECT_NEAR(standingTop, 2.0f, 0.05f);
  EXPECT_NEAR(top, walker->crouchingCapsuleHeight, 0.05f);
}

TEST_F(WalkerWorld, OnExactlyOneHitPointHeStillWalks) {
  player->hitPoints = 1;
  Begin();
  input->moveY = 1;
  RunSeconds(1);
  EXPECT_GT(Pos().z, 1.5f);
}

// The values go in before Begin, and the defaults must be there right after it. NaN compares false
// with every number, so a plain test such as value <= 0 would let it through; from there it would
// spread into the position, which is why the last check asks for a finite one.
TEST_F(WalkerWorld, UnworkableValuesFallBackToTheirDefaults) {
  walker->walkSpeed = NAN;
  walker->crouchingCapsuleHeight = 3;
  walker->maxStepHeight = 0;
  walker->backwardSpeedPercentage = 1.5f;
  Begin();
  EXPECT_EQ(walker->walkSpeed, 4);
  EXPECT_LT(walker->crouchingCapsuleHeight, walker->standingCapsuleheight);
  EXPECT_EQ(walker->maxStepHeight, 0.5f);
  EXPECT_EQ(walker->backwardSpeedPercentage, 0.6f);
  input->moveY = 1;
  RunSeconds(0.5f);
  EXPECT_TRUE(std::isfinite(Pos().z));
}

// The delay counts from the first press. A second press held 0.1 s is over at 0.35 s, inside the
// delay, and is lost. Held 0.6 s it lasts until 0.85 s, past the delay, and stands him up.
TEST_F(WalkerWorld, ASecondCrouchPressInsideTheDelayActsOnlyIfHeldUntilItEnds) {
  struct Case {
    float secondHold;  // the second press comes 0.25 s after the first
    bool crouchedAfter;
  };
  const Case cases[] = {{0.1f, true}, {0.6f, false}};
  Begin();
  RunSeconds(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondHold);
    walker->crouched = false;
    // Far enough in the past that the delay from the case before cannot hold back this first
    // press.
    walker->lastCrouchTime = -16;
    float first = Now();
    input->crouchHold = true;
    RunSeconds(0.1f);
    input->crouchHold = false;
    RunUntil(first + 0.25f);
    ASSERT_TRUE(walker->crouched);
    input->crouchHold = true;
    // Caps the first look at 0.25 + 0.27 = 0.52 s after the first press, still inside the delay.
    // The short press ends before the cap, so the next RunUntil has nothing left to run.
    RunUntil(first + 0.25f + std::min(c.secondHold, 0.27f));
    EXPECT_TRUE(walker->crouched);  // inside the delay nothing changes
    RunUntil(first + 0.25f + c.secondHold);
    input->crouchHold = false;
    RunSeconds(0.5f);
    EXPECT_EQ(walker->crouched, c.crouchedAfter);
  }
}

// The two conditions are tried apart: the first case breaks only the release, the second only the
// wait, and the third meets both.
TEST_F(WalkerWorld, ASecondJumpWaitsForReleaseAndTheHopDelayAfterLanding) {
  struct Case {
    const char* what;
    bool released;  // let go between landing and the second press
    float pressAfterLanding;
    int jumps;
  };
  const Case cases[] = {
      {"pressed again while still held", false, 0.6f, 1},
      {"too soon after landing", true, 0.15f, 1},
      {"released, after the delay", true, 0.6f, 2},
  };
  Begin();
  RunSeconds(0.6f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    walker->jumps = 0;
    // Lets the button go and waits, so neither a held button nor the delay after the last landing
    // blocks this case's first jump.
    input->jumpHold = false;
    RunSeconds(0.6f);
    PressJump();
    ASSERT_TRUE(walker->jumping);
    Land();
    ASSERT_FALSE(walker->jumping);
    float landed = Now();
    if (c.released) input->jumpHold = false;
    RunUntil(landed + c.pressAfterLanding);
    PressJump();
    input->jumpHold = false;
    RunSeconds(1.5f);
    EXPECT_EQ(walker->jumps, c.jumps);
  }
}

TEST_F(WalkerWorld, AJumpAndItsLandingPlayTheirClipsAndMoveTheCamera) {
  floor->tag = "Metal";
  HearAndWatch();
  player->jumpfx = "jump";
  Begin();
  RunSeconds(0.6f);
  // The camera states may pass quickly, so the current one is noted after each of the 120 frames
  // and looked up at the end.
  std::set<std::string> states;
  PressJump();
  input->jumpHold = false;
  for (int i = 0; i < 120; ++i) {
    Run(1);
    states.insert(camAnim->currentStateName());
  }
  EXPECT_EQ(walker->jumps, 1);
  EXPECT_EQ(walker->landings, 1);
  EXPECT_EQ(Played("jump"), 1);
  EXPECT_EQ(Played("land_metal"), 1);  // the ground's own landing clip
  EXPECT_EQ(states.count("CamJump"), 1u);
  EXPECT_EQ(states.count("CamLand"), 1u);
}

TEST_F(WalkerWorld, TheSteepSlopeCannotBeWalkedUpOrJumpedFromAndSlidesHimDown) {
  // 50 degrees, rising along +z from its foot at z 2.
  Box({0, 2.1f, 4}, {4, 0.4f, 6}, -50);
  Begin();
  input->moveY = 1;
  RunSeconds(2.5f);
  EXPECT_LT(Pos().y, 1.6f);
  input->moveY = 0;
  Place({0, 4.2f, 4});  // over its middle
  RunSeconds(0.3f);
  // Taken once he has dropped onto the slope, so that fall is not counted as sliding. He must then
  // lose height and also move back along z, which a fall straight down would not do.
  vec3 on = Pos();
  PressJump();
  input->jumpHold = false;
  RunSeconds(1);
  EXPECT_EQ(walker->jumps, 0);
  EXPECT_LT(Pos().y, on.y - 0.3f);
  EXPECT_LT(Pos().z, on.z - 0.2f);
}

// Carrying works by parenting him to the deck, so the parent is checked along with the position.
// The deck's top is at 1.9 + 0.1 = 2. He walks off along z, across its travel, so that any later
// change in x would come from the deck.
TEST_F(WalkerWorld, APlatformCarriesHimAndSteppingOffLetsGo) {
  GameObject* deck = Box({0, 1.9f, 0}, {3, 0.2f, 3});
  auto* mover = deck->AddComponent<game::MovingPlatform>();
  mover->pointA = {0, 1.9f, 0};
  mover->pointB = {6, 1.9f, 0};
  mover->speed = 2;
  mover->pauseTime = 0.5f;
  Place({0, 3.1f, 0});
  Begin();
  RunSeconds(0.4f);
  EXPECT_EQ(player->transform().parent(), &deck->transform());
  float x = Pos().x;
  RunSeconds(1);
  EXPECT_GT(Pos().x - x, 1.2f);  // the deck's 2 units a second, less the pause
  EXPECT_NEAR(Pos().x, deck->transform().position().x, 0.1f);
  input->moveY = 1;
  RunSeconds(1.2f);
  input->moveY = 0;
  RunSeconds(0.5f);
  EXPECT_EQ(player->transform().parent(), nullptr);
  EXPECT_EQ(look->transform().parent(), nullptr);
  EXPECT_LT(Pos().y, 1.2f);
  float left = Pos().x;
  RunSeconds(1);
  EXPECT_NEAR(Pos().x, left, 0.05f);  // no longer carried
}

// With 3 s of breath the hits fall at 3, 4.75 and 6.5 s after the dive. The table looks shortly
// before and after each of them, so both the size and the time of a hit are pinned down.
TEST_F(WalkerWorld, UnderWaterDrowningTicksEveryOneAndThreeQuarterSecondsAndSurfacingGasps) {
  HearAndWatch();
  player->gasp = "gasp";
  player->hitPoints = player->maximumHitPoints = 100;
  walker->holdBreathDuration = 3;
  walker->drownDamage = 10;
  GameObject* pool = world.CreateObject("Pool");
  pool->transform().setPosition({0, 2, 0});
  auto* water = pool->AddComponent<eng::BoxCollider>();
  water->size = {6, 4, 6};
  water->isTrigger = true;
  pool->AddComponent<game::WaterZone>();
  Begin();
  RunSeconds(0.3f);
  ASSERT_TRUE(walker->holdingBreath);
  // Times count from the walker's own dive time and not from Begin, so a late entry into the water
  // does not shift the checks.
  const float dive = walker->diveStartTime;
  struct Tick {
    float afterDive, damage;
  };
  const Tick ticks[] = {{2.9f, 0}, {3.1f, 10}, {4.6f, 10}, {4.9f, 20}, {6.4f, 20}, {6.7f, 30}};
  for (const Tick& t : ticks) {
    RunUntil(dive + t.afterDive);
    EXPECT_FLOAT_EQ(100 - player->hitPoints, t.damage) << t.afterDive;
  }
  EXPECT_EQ(Played("gasp"), 0);
  Place({10, 1, 0});  // out on the floor
  RunSeconds(2);
  EXPECT_EQ(Played("gasp"), 1);
  EXPECT_FLOAT_EQ(100 - player->hitPoints, 30);
}

// He starts on stone and reaches the board at z 7 - 3 = 4. Exactly two entries means that no step
// was booked under another tag or under none.
TEST_F(WalkerWorld, FootstepsFollowTheGroundsTag) {
  floor->tag = "Stone";
  Box({0, -0.49f, 7}, {4, 1, 6})->tag = "Wood";  // a board 1 cm proud of the floor
  HearAndWatch();
  Begin();
  input->moveY = 1;
  RunSeconds(3);
  EXPECT_GT(footsteps->stepsByTag["Stone"], 0);
  EXPECT_GT(footsteps->stepsByTag["Wood"], 0);
  EXPECT_EQ(footsteps->stepsByTag.size(), 2u);
  EXPECT_GT(Played("footstep_wood_1") + Played("footstep_wood_2"), 0);
}

TEST_F(WalkerWorld, TheCameraSmoothsQuickerForAMomentAfterAStep) {
  Box({0, 0.2f, 6}, {4, 0.4f, 8});
  Begin();
  const float usual = rig->camSmoothSpeed;
  ASSERT_NE(usual, 0.12f);
  input->moveY = 1;
  // Stops on the frame of the climb, so the times below count from it: the quick value still holds
  // 0.2 s later and the usual one is back by 0.7 s.
  for (int i = 0; i < 240 && walker->stepsClimbed == 0; ++i) Run(1);
  ASSERT_GT(walker->stepsClimbed, 0);
  EXPECT_FLOAT_EQ(rig->camSmoothSpeed, 0.12f);
  RunSeconds(0.2f);
  EXPECT_FLOAT_EQ(rig->camSmoothSpeed, 0.12f);
  input->moveY = 0;
  RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(rig->camSmoothSpeed, usual);
}

TEST_F(WalkerWorld, LeaningCarriesTheHeadTheViewAndAShotOnlyColliderSideways) {
  walker->allowLeaning = true;
  walker->leanDistance = 0.6f;
  GameObject* head = world.CreateObject("LeanHead", &player->transform());
  GameObject* upper = world.CreateObject("LeanCollider", &player->transform());
  upper->layer = 20;
  upper->AddComponent<eng::CapsuleCollider>();
  walker->leanObj = head;
  walker->leanCol = upper;
  // A crate the movement checks do not see, just where the leaned upper body goes.
  GameObject* crate = Box({1.1f, 1.2f, 0}, {0.6f, 0.6f, 0.6f});
  crate->layer = 5;
  // Light and free to move, so the crate would shift if the lean collider pushed against it.
  crate->AddComponent<eng::Rigidbody>()->mass = 5;
  Begin();
  RunSeconds(0.6f);
  EXPECT_FALSE(upper->activeSelf());
  const vec3 crateAt = crate->transform().position();
  input->leanRightHold = true;
  RunSeconds(0.8f);
  // Offsets are projected on his right vector, so they read as lean distance whichever way he
  // faces, with height left out.
  const vec3 right = player->transform().right();
  EXPECT_NEAR(walker->leanPos, 0.6f, 0.02f);
  EXPECT_TRUE(upper->activeSelf());
  EXPECT_NEAR(glm::dot(head->transform().position() - Pos(), right), walker->leanPos, 1e-3f);
  EXPECT_NEAR(glm::dot(rig->transform().position() - Pos(), right), walker->leanPos, 1e-3f);
  EXPECT_NEAR(glm::dot(upper->transform().position() - Pos(), right), walker->leanPos, 1e-3f);
  EXPECT_NEAR(Pos().x, 0, 0.01f);  // the body stays
  EXPECT_LT(glm::length(crate->transform().position() - crateAt), 0.01f);
  input->leanRightHold = false;
  RunSeconds(0.8f);
  EXPECT_FALSE(upper->activeSelf());
  EXPECT_NEAR(walker->leanPos, 0, 0.02f);
  EXPECT_NEAR(glm::dot(rig->transform().position() - Pos(), right), 0, 0.02f);
}

}  // namespace
}  // namespace kit_test
