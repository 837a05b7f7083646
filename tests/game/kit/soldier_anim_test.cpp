// The soldier's animation as the content builds it: the templates' animator driven by the
// brain (the gait by ground speed, arms firing over running legs, reload,
// hit, taunt) and the death clip that lays the skinned body on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/module.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/npc.hpp"
#include "tests/support/test_support.hpp"

namespace {

using eng::vec3;

const std::filesystem::path kSource = STRIKELINE_SOURCE_DIR_PATH;
constexpr float kDt = 1.0f / 60;

class SoldierAnim : public ::testing::Test {
 protected:
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::World world;
  eng::EngineOptions options;
  eng::EngineContext ctx{world, options, {}, nullptr};
  std::unique_ptr<eng::SceneLibrary> library;

  void SetUp() override {
    eng::Prefs::SetCurrent(store.get());
    options.contentDir = (kSource / "content").string();  // the model and its clips
    app::InstallModules(ctx);
    library = std::make_unique<eng::SceneLibrary>(world, kSource / "content");
    world.SetSceneLoader(library.get());
  }
  void TearDown() override {
    world.SetSceneLoader(nullptr);
    eng::Prefs::SetCurrent(nullptr);
  }

  // A template's copy standing at `at` (no navigation mesh: its brain idles).
  eng::GameObject* Spawn(const char* prefab, vec3 at) {
    std::vector<std::string> errors;
    eng::GameObject* tmpl = library->Prefab(prefab, &errors);
    EXPECT_NE(tmpl, nullptr) << (errors.empty() ? "" : errors[0]);
    if (!tmpl) return nullptr;
    eng::GameObject* s = world.Instantiate(tmpl, at, eng::math::Identity());
    return s;
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kDt) world.Frame(kDt);
  }
  static eng::Animator* Anim(eng::GameObject* s) { return s->GetComponent<eng::Animator>(); }
  static eng::Transform* Joint(eng::GameObject* s, const std::string& path) {
    return s->transform().Find("Model/" + path);
  }
};

const char* const kChest = "Hips/Spine/Chest";
const char* const kLeg = "Hips/UpperLeg.L";

// The chest follows the upper layer alone and the legs the base layer alone: a soldier
// running while hit keeps the running legs and has the flinching chest of one hit standing.
TEST_F(SoldierAnim, UpperLayerActsOnTheChestWhileTheLegsRun) {
  eng::GameObject* run = Spawn("SoldierEnemy", {0, 0, 0});
  eng::GameObject* runHit = Spawn("SoldierEnemy", {3, 0, 0});
  eng::GameObject* standHit = Spawn("SoldierEnemy", {6, 0, 0});
  eng::GameObject* runFire = Spawn("SoldierEnemy", {9, 0, 0});
  ASSERT_TRUE(run && runHit && standHit && runFire);
  world.Frame(kDt);
  // Drive the animators directly, as the brain would: no agent moves these bodies.
  for (auto* s : {run, runHit, standHit, runFire}) s->GetComponent<game::AI>()->SetEnabled(false);
  for (auto* s : {run, runHit, runFire}) {
    Anim(s)->SetInteger("AnimState", 2);
    Anim(s)->SetFloat("Speed", 4.5f);
    Anim(s)->SetBool("Alert", true);
  }
  Run(0.5f);
  Anim(runHit)->SetTrigger("Hit");
  Anim(standHit)->SetTrigger("Hit");
  Anim(runFire)->SetTrigger("Attack");
  Run(0.2f);

  EXPECT_EQ(Anim(runFire)->currentStateName(0), "Run");
  EXPECT_EQ(Anim(runFire)->currentStateName(1), "Attack");
  EXPECT_EQ(Anim(runHit)->currentStateName(0), "Run");
  EXPECT_EQ(Anim(runHit)->currentStateName(1), "Hit");
  EXPECT_EQ(Anim(standHit)->currentStateName(0), "Idle");

  auto angle = [](eng::Transform* a, eng::Transform* b) {
    return glm::degrees(glm::angle(a->localRotation() * glm::inverse(b->localRotation())));
  };
  EXPECT_LT(angle(Joint(runHit, kLeg), Joint(run, kLeg)), 0.5f);
  EXPECT_GT(angle(Joint(runHit, kLeg), Joint(standHit, kLeg)), 2.0f);
  EXPECT_LT(angle(Joint(runHit, kChest), Joint(standHit, kChest)), 0.5f);
  EXPECT_GT(angle(Joint(runHit, kChest), Joint(run, kChest)), 2.0f);
}

// A killed soldier lets go of his colliders at once and plays the fall that fits the shot:
// backwards when shot from the front, forwards from behind. The object itself stays upright
// where it died; the skinned body ends on the floor, not under it.
TEST_F(SoldierAnim, DeathClipLaysTheBodyOnTheGroundWithCollidersOff) {
  struct Case {
    const char* name;
    vec3 shotTravel;  // the soldier faces +Z
    const char* state;
  } cases[] = {
      {"shot from the front", {0, 0, -1}, "DeathA"},
      {"shot from behind", {0, 0, 1}, "DeathB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::GameObject* s = Spawn("SoldierEnemy", {0, 0, 0});
    ASSERT_TRUE(s);
    world.Frame(kDt);
    auto* body = s->GetComponent<game::CharacterDamage>();
    body->ApplyDamage(500, c.shotTravel, {}, nullptr, false, false, nullptr, 0, false);
    ASSERT_TRUE(body->isDead);
    for (eng::Collider* col : s->GetComponentsInChildren<eng::Collider>(true)) {
      if (col->isTrigger) continue;
      EXPECT_FALSE(col->enabled()) << col->gameObject()->name;
    }
    Run(0.3f);
    EXPECT_EQ(Anim(s)->currentStateName(0), c.state);
    EXPECT_GT(Joint(s, "Hips/Spine/Chest/Neck/Head")->position().y, 0.8f);  // mid-fall
    Run(2.5f);
    EXPECT_EQ(Anim(s)->currentStateName(0), c.state);
    EXPECT_EQ(Anim(s)->currentStateName(1), "Empty");  // the arms let go of the aim
    EXPECT_LT(glm::degrees(glm::angle(s->transform().rotation())), 0.01f);
    EXPECT_NEAR(s->transform().position().y, 0, 1e-4f);
    for (const char* j : {"Hips", "Hips/Spine/Chest", "Hips/Spine/Chest/Neck/Head"}) {
      SCOPED_TRACE(j);
      float y = Joint(s, j)->position().y;
      EXPECT_LT(y, 0.45f);   // lying
      EXPECT_GT(y, -0.02f);  // not sunk into the floor
    }
    world.Destroy(s);
    world.Frame(kDt);
  }
}

// Reloads come from the shots the soldier fired, taunts from his target going down, a
// flinch from a hit he lives through.
TEST_F(SoldierAnim, ReloadTauntAndHitFollowTheFight) {
  eng::GameObject* shooter = Spawn("SoldierEnemy", {0, 0, 0});
  eng::GameObject* victim = Spawn("SoldierTeam", {0, 0, 8});
  ASSERT_TRUE(shooter && victim);
  world.Frame(kDt);
  auto* ai = shooter->GetComponent<game::AI>();
  auto* gun = shooter->GetComponent<game::NPCAttack>();
  gun->SetEnabled(false);  // the test plays its bursts: nothing else ends them
  eng::Animator* a = Anim(shooter);
  a->SetInteger("AnimState", 3);  // aiming, as Shoot sets it
  Run(0.3f);
  ASSERT_EQ(a->currentStateName(1), "Aim");

  // Bursts: each frame one shot while the burst runs, then the burst ends.
  auto burst = [&](int shots) {
    for (int i = 0; i < shots; ++i) {
      gun->doneShooting = false;
      gun->shootStartTime = eng::Time::time();
      world.Frame(kDt);
    }
    gun->doneShooting = true;
    gun->shooting = false;
    world.Frame(kDt);
    world.Frame(kDt);
  };
  burst(game::AI::kAnimMagazine - 1);
  EXPECT_NE(a->currentStateName(1), "Reload");
  Run(0.5f);
  burst(1);  // the magazine is out
  EXPECT_EQ(a->currentStateName(1), "Reload");
  Run(1.5f);
  EXPECT_EQ(a->currentStateName(1), "Aim");

  shooter->GetComponent<game::CharacterDamage>()->ApplyDamage(10, {0, 0, -1}, {}, nullptr, false,
                                                              false, nullptr, 0, false);
  world.Frame(kDt);
  EXPECT_EQ(a->currentStateName(1), "Hit");

  a->SetInteger("AnimState", 0);
  Run(1.0f);
  ai->target = victim;
  ai->TargetAIComponent = victim->GetComponent<game::AI>();
  world.Frame(kDt);
  EXPECT_NE(a->currentStateName(1), "Taunt");
  victim->GetComponent<game::CharacterDamage>()->ApplyDamage(500, {0, 0, 1}, {}, nullptr, false,
                                                             false, nullptr, 0, false);
  Run(0.3f);
  EXPECT_EQ(a->currentStateName(1), "Taunt");
}

// In the arena, with the player out of the fight. Patrols travel at the run speed, so the
// patroller must run (his stride sped up to his speed), never walk with sliding feet; an
// enemy sent to hunt the player runs too.
TEST_F(SoldierAnim, InTheArenaTheGaitFollowsTheGroundSpeed) {
  std::vector<std::string> errors;
  ASSERT_TRUE(world.LoadSceneNow("Arena", library->IndexOf("Arena"), &errors))
      << (errors.empty() ? "" : errors[0]);
  eng::GameObject* patrol = world.Find("Enemy 2");
  eng::GameObject* hunter = world.Find("Enemy 3");
  ASSERT_TRUE(patrol && hunter);
  hunter->GetComponent<game::AI>()->huntPlayer = true;
  bool patrolRan = false, fastWalk = false, hunterRan = false;
  float patrolRate = 0;
  for (float t = 0; t < 6; t += kDt) {
    world.Frame(kDt);
    eng::Animator* a = Anim(patrol);
    const bool alert = patrol->GetComponent<game::AI>()->attacking();
    const std::string p = a->currentStateName(0);
    const bool settled = !a->IsInTransition(0);
    if (!alert && settled && p == "Run") {
      patrolRan = true;
      patrolRate = std::max(patrolRate, a->GetFloat("RunRate"));
    }
    fastWalk = fastWalk || (settled && p == "Walk" && a->GetFloat("Speed") > 2.1f);
    hunterRan = hunterRan || Anim(hunter)->currentStateName(0) == "Run";
  }
  EXPECT_TRUE(patrolRan);
  EXPECT_GT(patrolRate, 1.2f);
  EXPECT_FALSE(fastWalk);
  EXPECT_TRUE(hunterRan);
}

}  // namespace
