// The sprint pose: the model in view lowers and turns in while the player sprints, and comes
// back when the sprint ends, also for a weapon drawn in the middle of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/anim_system.hpp"
#include "engine/anim/animator.hpp"
#include "weapon_fixture.hpp"

namespace weapons_test {
namespace {

class SprintWorld : public WeaponWorld {
 protected:
  eng::Animator* model = nullptr;

  void SetUp() override {
    world.AddSystem(std::make_unique<eng::anim::AnimSystem>(
        std::filesystem::path(STRIKELINE_SOURCE_DIR_PATH) / "content"));
    Build(false);
    GameObject* m = world.CreateObject("Model", &rifle->transform());
    m->SetActive(false);  // so the animator wakes with its controller
    model = m->AddComponent<eng::Animator>();
    model->controller = "WeaponRifle";
    m->SetActive(true);
    rifle->weaponMesh = m;
    rifle->WeaponAnimatorComponent = model;
    Settle();
    ASSERT_TRUE(model->isInitialized());
  }

  void Sprint(bool on) {
    input->moveY = on ? 1.0f : 0.0f;
    input->sprintHold = on;
  }
  float Drop() const { return -model->transform().localPosition().y; }
  // How far the muzzle is turned away from straight ahead, in degrees.
  float Turn() const {
    eng::vec3 f = model->transform().localRotation() * eng::vec3(0, 0, 1);
    return glm::degrees(std::acos(std::clamp(f.z, -1.0f, 1.0f)));
  }
};

TEST_F(SprintWorld, SprintingLowersAndTurnsTheModelAndStoppingBringsItBack) {
  Sprint(true);
  RunSeconds(0.6f);
  ASSERT_TRUE(rifle->sprintAnimState) << "the player is not sprinting in this level";
  EXPECT_EQ(model->currentStateName(), "Sprinting");
  EXPECT_GT(Drop(), 0.03f);
  EXPECT_GT(Turn(), 20.0f);
  // The pose bobs with the stride rather than freezing.
  float low = Drop(), high = Drop();
  for (int i = 0; i < 40; ++i) {
    Run(1);
    low = std::min(low, Drop());
    high = std::max(high, Drop());
  }
  EXPECT_GT(high - low, 0.005f);

  Sprint(false);
  RunSeconds(0.8f);
  EXPECT_FALSE(rifle->sprintAnimState);
  EXPECT_EQ(model->currentStateName(), "Idle");
  EXPECT_LT(std::abs(Drop()), 1e-3f);
  EXPECT_LT(Turn(), 1.0f);
}

// A switch during a run marks the new weapon as sprinting without the "Sprinting" edge, and
// its model wakes at rest; the draw plays out before the pose.
TEST_F(SprintWorld, AWeaponDrawnMidRunTakesThePoseAfterItsDraw) {
  Sprint(true);
  RunSeconds(0.6f);
  ASSERT_TRUE(rifle->sprintAnimState);
  model->Play("Ready");
  Run(1);
  EXPECT_EQ(model->currentStateName(), "Ready");
  RunSeconds(1.0f);
  EXPECT_TRUE(rifle->sprintAnimState);
  EXPECT_EQ(model->currentStateName(), "Sprinting");
  EXPECT_GT(Drop(), 0.03f);
}

}  // namespace
}  // namespace weapons_test
