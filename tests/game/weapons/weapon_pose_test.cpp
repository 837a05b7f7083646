// The model in view: its sprint pose (lowered and turned in while the player sprints, back
// when the sprint ends, also for a weapon drawn mid-run), and out of the scope's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/anim_system.hpp"
#include "engine/anim/animator.hpp"
#include "game/match/game_stat.hpp"
#include "game/weapons/anim_hooks.hpp"
#include "weapon_fixture.hpp"

namespace weapons_test {
namespace {

class PoseWorld : public WeaponWorld {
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

TEST_F(PoseWorld, SprintingLowersAndTurnsTheModelAndStoppingBringsItBack) {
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
TEST_F(PoseWorld, AWeaponDrawnMidRunTakesThePoseAfterItsDraw) {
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

// The scope picture covers the view: the model and the hands would only block its lens.
TEST_F(PoseWorld, TheScopePictureShrinksTheModelAndHandsAwayUntilItGoes) {
  GameObject* scope = world.CreateObject("Scope");
  scope->SetActive(false);
  stat->zoomImage = scope;
  GameObject* arms = world.CreateObject("Arms");
  weapons->handsIK = arms->AddComponent<game::AnimatorIK>();
  const eng::vec3 rest = model->transform().localScale();
  input->zoomHold = true;
  scope->SetActive(true);
  Run(2);
  EXPECT_EQ(model->transform().localScale(), rest) << "gone before the scope reached the eye";
  RunSeconds(0.6f);
  ASSERT_TRUE(player->zoomed);
  EXPECT_FLOAT_EQ(model->transform().localScale().x, 0.001f);
  EXPECT_FLOAT_EQ(arms->transform().localScale().x, 0.001f);
  scope->SetActive(false);
  Run(1);
  EXPECT_EQ(model->transform().localScale(), rest);
  EXPECT_FLOAT_EQ(arms->transform().localScale().x, 1.0f);
  // Put away under the scope, the weapon leaves its model at its own size.
  scope->SetActive(true);
  Run(1);
  EXPECT_FLOAT_EQ(model->transform().localScale().x, 0.001f);
  rifle->gameObject()->SetActive(false);
  EXPECT_EQ(model->transform().localScale(), rest);
  EXPECT_FLOAT_EQ(arms->transform().localScale().x, 1.0f);
}

}  // namespace
}  // namespace weapons_test
