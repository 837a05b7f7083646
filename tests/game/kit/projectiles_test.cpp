// Pooled projectiles and the quick grenade throw in a small level built in code.
#include "game/kit/projectiles.hpp"

#include "engine/input/input_system.hpp"
#include "engine/physics/rigidbody.hpp"
#include "kit_fixture.hpp"

namespace kit_test {
namespace {

class ProjectileWorld : public KitWorld {
 protected:
  static constexpr int kArrows = 1, kGrenades = 2;

  // The player's auto fire would shoot the soldiers standing in view.
  ProjectileWorld() { game::GameConfiguration::SetAutoFire(0); }

  // Pool entries 1 (arrows) and 2 (grenades) beside the sound entry 0.
  void AddPoolEntries(int size = 2) {
    game::OrvObjectPool* pool = game::OrvObjectPool::instance;
    ASSERT_NE(pool, nullptr);
    pool->objRegistry.resize(3);
    for (int i = 0; i < size; ++i) {
      GameObject* arrow = world.CreateObject("Arrow", &pool->transform());
      arrow->SetActive(false);
      arrow->AddComponent<eng::Rigidbody>();
      arrow->AddComponent<eng::BoxCollider>()->size = {0.05f, 0.05f, 0.7f};
      auto* a = arrow->AddComponent<game::ArrowObject>();
      a->damage = 30;
      a->damageAdd = 20;
      pool->objRegistry[kArrows].pooledObjs.emplace_back(arrow);

      GameObject* grenade = world.CreateObject("Grenade", &pool->transform());
      grenade->SetActive(false);
      grenade->AddComponent<eng::Rigidbody>();
      grenade->AddComponent<eng::SphereCollider>()->radius = 0.06f;
      grenade->AddComponent<game::GrenadeObject>();
      pool->objRegistry[kGrenades].pooledObjs.emplace_back(grenade);
    }
  }

  // As the bow launches one: placed by the pool, reset, then pushed.
  game::ArrowObject* Shoot(vec3 from, vec3 velocity, float pull) {
    GameObject* go = game::OrvObjectPool::instance->SpawnPooledObj(
        kArrows, from, eng::math::LookRotation(glm::normalize(velocity)));
    auto* arrow = go->GetComponent<game::ArrowObject>();
    arrow->InitializeProjectile();
    arrow->damageAddAmt = arrow->damageAdd * pull;
    arrow->velFactor = pull;
    arrow->objectPoolIndex = kArrows;
    go->GetComponent<eng::Rigidbody>()->AddForce(velocity, eng::ForceMode::VelocityChange);
    return arrow;
  }

  game::GrenadeObject* Throw(vec3 at, float fuse) {
    GameObject* go = game::OrvObjectPool::instance->SpawnPooledObj(kGrenades, at, {1, 0, 0, 0});
    auto* g = go->GetComponent<game::GrenadeObject>();
    g->fuseTimeAmt = fuse;
    return g;
  }
};

TEST_F(ProjectileWorld, AnArrowFliesNoseFirstStrikesOnceThroughTheZoneAndSticksUntilItGoesBack) {
  BuildLevel();
  AddPoolEntries();
  Soldier s = MakeSoldier("Enemy", 2, {0, 0, 10});
  Begin();
  game::ArrowObject* arrow = Shoot({0, 1.1f, 0.5f}, {0, 0, 45}, 0.5f);
  auto* body = arrow->GetComponent<eng::Rigidbody>();
  Run(5);
  ASSERT_FALSE(arrow->stuck());
  eng::vec3 v = body->velocity();
  EXPECT_GT(glm::dot(arrow->transform().forward(), glm::normalize(v)), 0.9999f);
  EXPECT_LT(v.y, 0);  // it drops, and the nose with it
  RunSeconds(0.5f);
  ASSERT_TRUE(arrow->stuck());
  EXPECT_EQ(arrow->hits(), 1);
  // 30 and half the pull bonus of 20, once, through the body zone (multiplier 1).
  EXPECT_FLOAT_EQ(s.body->hitPoints, 60);
  eng::vec3 tip = arrow->transform().position() + arrow->transform().forward() * arrow->tipOffset;
  EXPECT_NEAR(glm::distance(tip, s.torso->transform().position()), 0.45f, 0.05f);
  // It rides along with the soldier and strikes nothing more.
  eng::vec3 offset = arrow->transform().position() - s.root->transform().position();
  s.root->transform().setPosition({1, 0, 10});
  RunSeconds(2);
  EXPECT_FLOAT_EQ(s.body->hitPoints, 60);
  EXPECT_EQ(arrow->hits(), 1);
  EXPECT_LT(glm::distance(arrow->transform().position() - s.root->transform().position(), offset),
            1e-3f);
  RunSeconds(arrow->stickTime);
  EXPECT_FALSE(arrow->gameObject()->activeSelf());
  EXPECT_EQ(arrow->transform().parent(), &game::OrvObjectPool::instance->transform());
}

TEST_F(ProjectileWorld, ArrowsFollowTheShotsRulesOnZonesAndFriends) {
  BuildLevel();
  AddPoolEntries(3);
  Soldier foe = MakeSoldier("Enemy", 2, {-3, 0, 8});
  Soldier friendly = MakeSoldier("Friend", 1, {3, 0, 8});
  Begin();
  struct Case {
    const char* what;
    Soldier* target;
    float y;  // height aimed at
    float hitPointsAfter;
  } cases[] = {
      // A friend's zone passes nothing.
      {"friend's body zone", &friendly, 0.9f, 100},
      // The head zone doubles it; 60 does not kill, so no head shot.
      {"enemy's head", &foe, 1.6f, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vec3 at = c.target->root->transform().position() + vec3(0, c.y, 0);
    vec3 from = at - vec3(0, 0, 4);
    game::ArrowObject* arrow = Shoot(from, {0, 0, 60}, 0);
    RunSeconds(0.3f);
    EXPECT_TRUE(arrow->stuck());
    EXPECT_EQ(arrow->hits(), 1);
    EXPECT_FLOAT_EQ(c.target->body->hitPoints, c.hitPointsAfter);
  }
  EXPECT_EQ(counter->HeadSHotCOunter, 0);
}

TEST_F(ProjectileWorld, AGrenadeExplodesOnceAfterItsFuseAndNeverScoresAHeadShot) {
  BuildLevel();
  AddPoolEntries(1);
  GameObject* ground = world.CreateObject("Ground");
  ground->transform().setPosition({0, -0.5f, 10});
  ground->AddComponent<eng::BoxCollider>()->size = {40, 1, 40};
  Soldier near = MakeSoldier("Near", 2, {0, 0, 12});
  Soldier far = MakeSoldier("Far", 2, {0, 0, 15});
  far.body->hitPoints = 1000;
  Begin();
  game::GrenadeObject* g = Throw({0, 0.1f, 12.5f}, 1.2f);
  RunSeconds(1.1f);
  EXPECT_FALSE(g->exploded());
  EXPECT_FLOAT_EQ(far.body->hitPoints, 1000);
  RunSeconds(0.2f);
  EXPECT_TRUE(g->exploded());
  EXPECT_FALSE(g->gameObject()->activeSelf());
  EXPECT_TRUE(near.body->isDead);
  float farAfter = far.body->hitPoints;
  // Falling off with the distance: 2.5 of the 6 units' radius away.
  EXPECT_NEAR(farAfter, 1000 - 250 * (1 - 2.5f / 6), 10);
  RunSeconds(3);
  EXPECT_FLOAT_EQ(far.body->hitPoints, farAfter);  // once
  // The killing blast reached the head zone from close by, yet it was an explosion.
  EXPECT_FALSE(near.head->headShotState);
  EXPECT_EQ(counter->HeadSHotCOunter, 0);
  EXPECT_EQ(Cash(), 0);
  // The pool hands the same grenade out again with a fresh fuse.
  game::GrenadeObject* again = Throw({0, 0.1f, 14.5f}, 0.5f);
  EXPECT_EQ(again, g);
  EXPECT_FALSE(again->exploded());
  RunSeconds(0.6f);
  EXPECT_TRUE(again->exploded());
  EXPECT_LT(far.body->hitPoints, farAfter);
}

TEST_F(ProjectileWorld, TheQuickThrowDrawsTheGrenadeWhileHeldAndBringsTheGunBack) {
  auto* keys = world.AddSystem(std::make_unique<eng::input::InputSystem>(world));
  BuildLevel();
  GameObject* grenadeObj = world.CreateObject("Grenade", &weapons->transform());
  auto* grenade = grenadeObj->AddComponent<game::WeaponBehavior>();
  grenade->weaponNumber = game::PlayerWeapons::kGrenadeWeapon;
  grenade->cycleSelect = false;
  grenade->doReload = false;
  weapons->weaponOrder.resize(12);
  weapons->weaponOrder[11] = grenadeObj;
  ASSERT_EQ(weapons->grenadeWeapon, 11);
  Begin();
  RunSeconds(2.5f);  // past the level's first seconds, where switches skip their pause
  ASSERT_EQ(weapons->currentWeapon, 1);

  struct Case {
    const char* what;
    int grenades;
    bool reported;  // the grenade's controller reports the throw after the release
    bool draws;
    float backAfter;  // seconds from the release until the gun is back
  } cases[] = {
      {"no grenade left: nothing happens", 0, false, false, 0},
      {"thrown: back at once", 2, true, true, 0.1f},
      {"never thrown: back after the timeout", 2, false, true,
       game::PlayerWeapons::kThrowTimeout + 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grenade->ammo = c.grenades;
    keys->SetVirtualButton("Throw Grenade", 1, true);
    RunSeconds(0.4f);
    EXPECT_EQ(weapons->currentWeapon, c.draws ? 11 : 1);
    EXPECT_EQ(weapons->offhandThrowActive, c.draws);
    EXPECT_EQ(weapons->pullGrenadeState, c.draws);
    EXPECT_EQ(grenadeObj->activeSelf(), c.draws);
    RunSeconds(1);  // held: still pulling
    EXPECT_EQ(weapons->pullGrenadeState, c.draws);
    keys->SetVirtualButton("Throw Grenade", 1, false);
    if (c.reported) {
      Run(3);
      weapons->pullGrenadeState = false;  // as the grenade does on release
      weapons->grenadeThrownState = true;
    }
    Run(1);
    if (c.draws) {
      EXPECT_EQ(weapons->currentWeapon, 11);
    }
    RunSeconds(c.backAfter + 0.3f);
    EXPECT_EQ(weapons->currentWeapon, 1);
    EXPECT_TRUE(rifle->gameObject()->activeSelf());
    EXPECT_FALSE(grenadeObj->activeSelf());
    EXPECT_FALSE(weapons->offhandThrowActive);
    EXPECT_FALSE(weapons->pullGrenadeState);
    EXPECT_FALSE(weapons->grenadeThrownState);
    RunSeconds(1);
  }
}

}  // namespace
}  // namespace kit_test
