// The look camera and its target assist on the kit's small level: the player at the origin
// looking along +Z, the camera 0.9 above the body.
#include <cmath>
#include <limits>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_system.hpp"
#include "tests/game/kit/kit_fixture.hpp"

namespace kit_test {
namespace {

using game::GameConfiguration;
using game::SmoothMouseLook;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Tests drive the camera through virtual input axes and read the resulting angles back. Recentre
// lets the cases of one test share a level without inheriting each other's view or target.
class LookCamera : public KitWorld {
 protected:
  eng::input::InputSystem* keys = world.AddSystem(std::make_unique<eng::input::InputSystem>(world));
  GameObject* marker = nullptr;

  // Hand aiming only: auto fire would shoot whatever the assist pulls onto.
  void Build(bool assist = false) {
    GameConfiguration::SetAutoFire(0);
    GameConfiguration::SetTargetAssist(assist ? 1 : 0);
    BuildLevel();
    marker = world.CreateObject("Look Target");
    look->lookAtTransform = marker;
    Begin();
  }
  // The axes keep their values until the next call, so a test that wants a single frame of turning
  // must call Look(0) after it.
  void Look(float x, float y = 0) {
    keys->SetVirtualAxis("Mouse X", 1, x);
    keys->SetVirtualAxis("Mouse Y", 1, y);
  }
  // Euler angles may come back as 350 for a small turn to the left. DeltaAngle makes that -10, so
  // it can be compared with signed values.
  float Yaw() const { return eng::math::DeltaAngle(0, look->transform().eulerAngles().y); }
  // Looking up is a negative turn about the x axis, so the sign is reversed and up counts as
  // positive.
  float Pitch() const { return -eng::math::DeltaAngle(0, look->transform().eulerAngles().x); }
  // Level, straight ahead, nothing held.
  void Recentre() {
    // The base rotation, the collected input and the recoil all feed the view, so they are cleared
    // together with the transform. The distance goes back to infinity so that any enemy counts as
    // nearer than the remembered one.
    look->originalRotation = eng::quat(1, 0, 0, 0);
    look->rotationX = look->rotationY = look->recoilX = look->recoilY = 0;
    look->transform().setRotation(eng::quat(1, 0, 0, 0));
    look->closestEnemy.reset();
    look->canSeeEnemy = false;
    look->closestDistanceToEnemy = std::numeric_limits<float>::infinity();
  }
  // A point `distance` ahead of the player, `degrees` to the right.
  static vec3 Ahead(float degrees, float distance, float height = 0) {
    // For 15 degrees and a distance of 10 this gives about 2.6 to the right and 9.7 ahead.
    float r = glm::radians(degrees);
    return {distance * std::sin(r), height, distance * std::cos(r)};
  }
  GameObject* Box(const std::string& name, vec3 at, bool trigger) {
    GameObject* go = world.CreateObject(name);
    go->transform().setPosition(at);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = {3, 3, 0.2f};
    box->isTrigger = trigger;
    // The new box must reach the physics scene now, or a sight check before the next sync would
    // not meet it.
    phys->SyncTransforms();
    return go;
  }
};

TEST_F(LookCamera, APausedGameFreezesTheViewAndFreesTheCursor) {
  Build();
  // The input is held throughout, so only the time scale decides whether the view turns.
  Look(1);
  struct Step {
    float timeScale;
    bool turns, locked;
  };
  // The running step lies between two paused ones, so both the release and the repeated capture of
  // the cursor are covered.
  for (Step s : {Step{0, false, false}, Step{1, true, true}, Step{0, false, false}}) {
    SCOPED_TRACE(s.timeScale);
    eng::Time::setTimeScale(s.timeScale);
    eng::quat before = look->transform().rotation();
    Run(5);
    EXPECT_EQ(eng::math::Angle(before, look->transform().rotation()) > 1, s.turns);
    EXPECT_EQ(eng::Cursor::lockState() == eng::CursorLockMode::Locked, s.locked);
    EXPECT_EQ(eng::Cursor::visible(), !s.locked);
  }
}

TEST_F(LookCamera, PitchStopsAtTheLimitLessRecoilAndInvertTurnsItOver) {
  Build();
  // The limit of 85 applies to the sum of input and recoil: with 5 of recoil, rotationY stops at
  // 80 while inputY still reaches 85.
  struct Case {
    const char* what;
    float recoilY;
    bool invert;
    float lookY;
    float rotationY, inputY;
  };
  const Case cases[] = {
      {"up to the limit", 0, false, 1, 85, 85},
      {"recoil counts against it", 5, false, 1, 80, 85},
      {"down to the limit", 0, false, -1, -85, -85},
      {"inverted, up is down", 0, true, 1, -85, -85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recentre();
    look->recoilY = c.recoilY;
    look->invertVerticalLook = c.invert;
    Look(0, c.lookY);
    Run(40);  // 160 degrees of input at 4 a frame
    EXPECT_FLOAT_EQ(look->rotationY, c.rotationY);
    EXPECT_FLOAT_EQ(look->inputY, c.inputY);
    EXPECT_NEAR(Pitch(), c.inputY, 0.5f);
  }
}

TEST_F(LookCamera, ClampAngleTakesTheRemainderThenTheLimits) {
  struct Case {
    float angle, min, max, expected;
  };
  // The remainder of 360 keeps the sign of the angle, so -370 becomes -10 and not 350. Only then
  // do the limits apply, which turn -100 into -85.
  for (Case c : {Case{370, -360, 360, 10}, Case{-370, -360, 360, -10}, Case{-100, -85, 85, -85},
                 Case{100, -85, 85, 85}, Case{30, -85, 85, 30}}) {
    EXPECT_FLOAT_EQ(SmoothMouseLook::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
  }
}

TEST_F(LookCamera, RightAfterTheViewIsMovedTheCameraSnapsInsteadOfEasing) {
  Build();
  Look(1);
  // Storing the present time opens a window of 0.1 s in which the camera follows the input
  // directly. The first check falls inside it and the second well after it.
  look->playerMovedTime = eng::Time::time();
  Run(3);  // 0.05 s: still snapping
  EXPECT_NEAR(Yaw(), look->rotationX, 1e-3);
  Run(10);  // past 0.1 s: easing lags behind the input
  EXPECT_GT(look->rotationX - Yaw(), 1);
}

TEST_F(LookCamera, TheStoredSettingSetsTheSensitivityFromTheFirstFrame) {
  struct Case {
    const char* what;
    bool stored;
    float value, reads, sensitivity;
  };
  // The sensitivity is the setting divided by 0.6 and multiplied by 4: 1.2 gives 8 and 3 gives 20.
  // Values are held between 0 and 3 first. At 0 a minimum replaces the product, because otherwise
  // the view could not be turned at all.
  const Case cases[] = {
      {"absent: the default", false, 0, 0.6f, 4},
      {"the default", true, 0.6f, 0.6f, 4},
      {"twice the default", true, 1.2f, 1.2f, 8},
      {"the top", true, 3, 3, 20},
      {"the bottom still turns", true, 0, 0, SmoothMouseLook::kMinimumSensitivity},
      {"above the range", true, 7, 3, 20},
      {"below the range", true, -2, 0, SmoothMouseLook::kMinimumSensitivity},
      {"not a number reads as absent", true, kNaN, 0.6f, 4},
      {"infinite reads as absent", true, std::numeric_limits<float>::infinity(), 0.6f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored)
      store->SetFloat("touchsmooths", c.value);
    else
      store->DeleteKey("touchsmooths");
    EXPECT_FLOAT_EQ(GameConfiguration::GetTouchSmooths(), c.reads);
    // Each row makes a new camera, since the stored setting is taken up when the component starts.
    // One frame must be enough.
    GameObject* cam = world.CreateObject("Camera");
    auto* fresh = cam->AddComponent<SmoothMouseLook>();
    Run();
    EXPECT_FLOAT_EQ(fresh->sensitivity, c.sensitivity);
    EXPECT_FLOAT_EQ(fresh->sensitivityAmt, c.sensitivity);
    world.Destroy(cam);
  }
}

TEST_F(LookCamera, TheSliderUsesTheSameMappingAndNeverMovesTheView) {
  Build();
  Look(0.5f);
  Run(30);
  Look(0);
  Run(120);  // settled
  // The rows depend on their order: the one that is not a number expects 10 only because 1.5 came
  // before it. A stored value of that kind falls back to the default instead.
  struct Case {
    float stored, sensitivity;
  };
  const float kMin = SmoothMouseLook::kMinimumSensitivity;
  // A value that is not a number keeps the last one.
  for (Case c : {Case{0.6f, 4}, Case{1.5f, 10}, Case{kNaN, 10}, Case{0, kMin}, Case{3, 20},
                 Case{7, 20}, Case{-1, kMin}}) {
    SCOPED_TRACE(c.stored);
    // The view is compared across the change with no input. The new rate may apply only to later
    // input and must not rescale the angle already collected.
    float yaw = Yaw();
    look->SetTouchSmoothing(c.stored);
    EXPECT_FLOAT_EQ(look->sensitivity, c.sensitivity);
    Run();
    EXPECT_NEAR(Yaw(), yaw, 1e-3);
    // The next frame turns at the new rate.
    float x = look->rotationX;
    // One frame of input at 0.25 turns by a quarter of the sensitivity, which is 2.5 degrees at
    // 10.
    Look(0.25f);
    Run();
    Look(0);
    EXPECT_NEAR(look->rotationX - x, 0.25f * c.sensitivity, 1e-3);
    // The easing of this turn has to run out, or the next row would take it for a movement caused
    // by the slider.
    Run(120);
  }
}

TEST_F(LookCamera, ThroughTheSightsTheViewTurnsAtTheWeaponsZoomFactor) {
  Build();
  RunSeconds(2.5f);  // the rifle is in hand
  ASSERT_EQ(weapons->currentWeapon, 1);
  rifle->zoomSensitivity = 0.25f;
  keys->SetVirtualButton("Zoom", 1, true);
  RunSeconds(0.2f);
  keys->SetVirtualButton("Zoom", 1, false);  // a tap toggles the sights on
  Run(2);
  ASSERT_TRUE(player->zoomed);
  // The normal 4 is multiplied by the weapon's 0.25, so a full axis turns the view 1 degree a
  // frame.
  EXPECT_FLOAT_EQ(look->sensitivityAmt, 4 * 0.25f);
  float x = look->rotationX;
  Look(1);
  Run();
  EXPECT_FLOAT_EQ(look->rotationX - x, 1);
}

// ---- target assist ----

TEST_F(LookCamera, AssistPullsOnlyOntoAVisibleEnemyInsideTheCone) {
  Build(true);
  Soldier s = MakeSoldier("Enemy", 2, Ahead(15, 10));
  // The wall and the zone stand halfway to the enemy in the same place and differ only in being
  // solid or a trigger, which shows that triggers do not block the sight.
  GameObject* wall = Box("Wall", Ahead(15, 5, 1.1f), false);
  GameObject* zone = Box("Pickup Zone", Ahead(15, 5, 1.1f), true);
  // Something the player carries, in front of the eye.
  GameObject* gear = Box("Gear", Ahead(15, 0.6f, 0.9f), false);
  // As a child of the player the gear has to be ignored by the sight check, although it is solid
  // and right in front of the eye.
  gear->transform().SetParent(&player->transform());
  struct Case {
    const char* what;
    float degrees;
    int faction;
    bool wall, trigger, gear, marker;
    bool pulls;
  };
  const Case cases[] = {
      {"an enemy 15 degrees off", 15, 2, false, false, false, true, true},
      {"an enemy 25 degrees off", 25, 2, false, false, false, true, false},
      {"a friend", 15, 1, false, false, false, true, false},
      {"a faction hostile to all", 15, 3, false, false, false, true, false},
      {"behind a wall", 15, 2, true, false, false, true, false},
      {"behind a pickup zone", 15, 2, false, true, false, true, true},
      {"past the player's own gear", 15, 2, false, false, true, true, true},
      {"no marker to aim at", 15, 2, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case may have pulled the view 15 degrees aside, which would change which enemies
    // fall inside the cone.
    Recentre();
    s.root->transform().setPosition(Ahead(c.degrees, 10));
    s.ai->factionNum = c.faction;
    wall->SetActive(c.wall);
    zone->SetActive(c.trigger);
    gear->SetActive(c.gear);
    look->lookAtTransform = c.marker ? marker : nullptr;
    // Moved and toggled colliders must be known to the physics before the frame that looks for a
    // target.
    phys->SyncTransforms();
    // One frame is enough to choose a target, but the view needs the longer run below to arrive at
    // it.
    Run();
    EXPECT_EQ(look->closestEnemy.get() == s.ai, c.pulls);
    EXPECT_EQ(look->isAutoAiming, c.pulls);
    Run(90);
    EXPECT_NEAR(Yaw(), c.pulls ? c.degrees : 0, 0.5f);
  }
}

TEST_F(LookCamera, AssistLetsGoOfATargetAtOnce) {
  Build(true);
  Soldier s = MakeSoldier("Enemy", 2, Ahead(15, 10));
  GameObject* wall = Box("Wall", Ahead(15, 5, 1.1f), false);
  struct Case {
    const char* what;
    float lookX;
    bool wall, died;
    bool keeps;
  };
  // The limit is a turn of 2 degrees in a frame: 0.49 times 4 is 1.96 and keeps the target, and
  // the direction of the turn makes no difference.
  const Case cases[] = {
      {"a slow turn keeps it", 0.49f, false, false, true},
      {"a fast turn", 0.5f, false, false, false},  // 0.5 x 4 = 2
      {"a fast turn the other way", -0.5f, false, false, false},
      {"a wall in between", 0, true, false, false},
      {"a death in the level", 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recentre();
    // Every case first takes the target again with the way clear. Without the assertion below, a
    // release would seem to work even if nothing had been held.
    wall->SetActive(false);
    Look(0);
    Run(3);
    ASSERT_EQ(look->closestEnemy.get(), s.ai);
    wall->SetActive(c.wall);
    phys->SyncTransforms();
    // A death anywhere in the level drops the target, even though this enemy is alive. The camera
    // clears the flag within the frame, so one death causes one release.
    registry->isEnemyDead = c.died;
    Look(c.lookX);
    Run();
    EXPECT_EQ(look->closestEnemy.get() == s.ai, c.keeps);
    EXPECT_FALSE(registry->isEnemyDead);
  }
}

TEST_F(LookCamera, AfterAPullTheViewStaysPutAndPitchCountsFromLevel) {
  Build(true);
  struct Case {
    const char* what;
    float startPitch;
    vec3 at;
    float pitch;
  };
  // The marker is 0.3 above the eye at a distance of 10, which is an angle of about 1.7 degrees.
  const Case cases[] = {
      {"level, off to the right", 0, Ahead(15, 10), 1.7f},  // the marker 0.3 above the eye
      // Almost straight up: the pull stops at the limit.
      {"overhead", 80, vec3(0, 20, 0.3f), 85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Soldier s = MakeSoldier("Enemy", 2, c.at);
    Recentre();
    // The collected input and the actual rotation are set to the same pitch, so the case starts
    // with nothing left to ease.
    look->rotationY = c.startPitch;
    look->transform().setRotation(eng::math::AngleAxis(c.startPitch, -eng::math::kRight));
    Run(120);
    ASSERT_EQ(look->closestEnemy.get(), s.ai);
    EXPECT_LE(Pitch(), 85.01f);
    EXPECT_LE(look->inputY, 85.01f);
    EXPECT_NEAR(Pitch(), c.pitch, 0.5f);
    // Assist off: the camera eases towards its own target, which is where it already is.
    GameConfiguration::SetTargetAssist(0);
    // The pull has to be carried over into the camera's own angles. If it moved only the
    // transform, the view would swing back to the old input as soon as the assist ended.
    eng::quat pulled = look->transform().rotation();
    Run(30);
    EXPECT_LT(eng::math::Angle(pulled, look->transform().rotation()), 0.01f);
    GameConfiguration::SetTargetAssist(1);
    // The soldier goes before the next case, so that only the new one can be picked as the
    // closest.
    world.Destroy(s.root);
    Run();
  }
}

}  // namespace
}  // namespace kit_test
