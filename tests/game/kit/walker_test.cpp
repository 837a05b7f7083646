// The walker on a small course built in code: a floor and whatever block, wall, deck or
// ceiling a case needs, with the player's input record driven by hand.
#include <cmath>

#include "kit_fixture.hpp"

namespace kit_test {
namespace {

class WalkerWorld : public KitWorld {
 protected:
  game::FPSRigidBodyWalker* walker = nullptr;
  eng::Rigidbody* body = nullptr;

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
    walker->fallDamageThreshold = 3;
    walker->fallDamageMultiplier = 5;
    Box({0, -0.5f, 0}, {80, 1, 80});
  }

  eng::GameObject* Box(vec3 center, vec3 size, float tiltX = 0) {
    GameObject* go = world.CreateObject("Box");
    go->transform().setPosition(center);
    if (tiltX != 0) go->transform().setRotation(eng::math::Euler(tiltX, 0, 0));
    go->AddComponent<eng::BoxCollider>()->size = size;
    phys->SyncTransforms();
    return go;
  }
  void Place(vec3 at) {
    player->transform().setPosition(at);
    phys->SyncTransforms();
  }
  vec3 Pos() const { return player->transform().position(); }
};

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
  input->sprintHold = false;
  RunSeconds(0.1f);
  input->sprintHold = true;
  RunSeconds(0.2f);
  input->sprintHold = false;  // a tap: stays on
  RunSeconds(1);
  EXPECT_TRUE(walker->canRun);
  RunSeconds(1.2f);
  EXPECT_FALSE(walker->canRun);
  EXPECT_TRUE(walker->staminaDepleted);
  input->moveY = 0;
  RunSeconds(2.5f);
  EXPECT_FLOAT_EQ(walker->staminaForSprintAmt, walker->staminaForSprint);
}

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
  EXPECT_EQ(walker->inputY, 0);
  EXPECT_LT(Pos().z, 1.0f);
  float z = Pos().z;
  input->moveY = -1;
  RunSeconds(0.5f);
  EXPECT_LT(Pos().z, z - 0.5f);
}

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

TEST_F(WalkerWorld, OnExactlyOneHitPointHeStillWalks) {
  player->hitPoints = 1;
  Begin();
  input->moveY = 1;
  RunSeconds(1);
  EXPECT_GT(Pos().z, 1.5f);
}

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

}  // namespace
}  // namespace kit_test
