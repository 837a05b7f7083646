// The rocket launcher: one press, one rocket, one missile; the cool-down and its buttons;
// the missile's single explosion, its lifetime and its blast.
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/particles.hpp"
#include "game/kit/effects.hpp"
#include "game/weapons/rocket_launcher.hpp"
#include "weapon_fixture.hpp"

namespace weapons_test {
namespace {

// Counts the times its object is switched on.
class EnableCounter : public eng::Behaviour {
  SL_COMPONENT(EnableCounter)
 public:
  int count = 0;
  void OnEnable() override { ++count; }
  static void Reflect(eng::Reflector<EnableCounter>&) {}
};

class RocketWorld : public WeaponWorld {
 protected:
  game::WeaponBehavior* tube = nullptr;
  game::RocketLauncher* launcher = nullptr;
  eng::ParticleSystem* dust = nullptr;
  GameObject* button = nullptr;
  GameObject* missile = nullptr;
  int launched0 = 0, exploded0 = 0, spent0 = 0;

  void BuildLauncher(float flightTime = 10) {
    Build(false);
    missile = world.CreateObject("Missile");
    missile->SetActive(false);
    auto* rb = missile->AddComponent<eng::Rigidbody>();
    rb->useGravity = false;
    missile->AddComponent<eng::SphereCollider>()->radius = 0.1f;
    auto* boom = missile->AddComponent<game::ExplosiveObject>();
    boom->hitPoints = 1;
    boom->radius = 5;
    boom->explosionDamage = 300;
    auto* m = missile->AddComponent<game::MissileAddForce>();
    m->velocity = 1200;  // 20 units a second at 60 steps
    m->flightTime = flightTime;
    m->missileModel = world.CreateObject("Body", &missile->transform());
    m->particleEffect = world.CreateObject("Explosion", &missile->transform());
    m->particleEffect->SetActive(false);

    button = world.CreateObject("FireButton");
    GameObject* gun = world.CreateObject("Launcher", &weapons->transform());
    gun->SetActive(false);
    tube = gun->AddComponent<game::WeaponBehavior>();
    tube->weaponNumber = 10;
    tube->haveWeapon = true;
    tube->doReload = false;
    tube->nonReloadWeapon = true;
    tube->semiAuto = true;
    tube->ammo = 5;
    tube->damage = 0;
    tube->range = 1;
    tube->fireRate = 0.5f;
    tube->useTracers = false;
    launcher = gun->AddComponent<game::RocketLauncher>();
    launcher->missile = missile;
    launcher->nextFireTime = 1.5f;
    launcher->fireButton = {button};
    GameObject* point = world.CreateObject("LaunchPoint", &gun->transform());
    point->transform().setLocalPosition({0, 0, 0.6f});
    point->transform().setLocalEulerAngles({-90, 0, 0});  // the missile's own turn makes it forward
    launcher->spawnPoint = point;
    dust = world.CreateObject("Dust", &gun->transform())->AddComponent<eng::ParticleSystem>();
    dust->Stop(true);
    launcher->dustParticleSystem = dust->gameObject();
    weapons->weaponOrder.resize(11);
    weapons->weaponOrder[10] = gun;
    gun->SetActive(true);
    Settle();
    weapons->SelectWeaponByDov(10);
    RunSeconds(1.2f);
    ASSERT_EQ(weapons->currentWeapon, 10);
    launched0 = game::RocketLauncher::launched;
    exploded0 = game::MissileAddForce::exploded;
    spent0 = game::RocketLauncher::spent;
  }

  void Press() {
    Hold(true);
    Run(1);
    Hold(false);
    Run(1);
  }
  int Launched() const { return game::RocketLauncher::launched - launched0; }
  int Exploded() const { return game::MissileAddForce::exploded - exploded0; }
  int Spent() const { return game::RocketLauncher::spent - spent0; }
};

TEST_F(RocketWorld, TwoPressesInsideTheCoolDownGiveOneMissileAndSpendOneRocket) {
  BuildLauncher();
  Press();
  EXPECT_EQ(Launched(), 1);
  EXPECT_EQ(tube->ammo, 4);
  EXPECT_TRUE(launcher->isFire);
  EXPECT_FALSE(button->activeSelf());
  EXPECT_TRUE(dust->isPlaying());
  RunSeconds(0.6f);  // past the weapon's own rate, inside the cool-down
  Press();
  launcher->RocketLauncherFire();
  Run(1);
  EXPECT_EQ(Launched(), 1);
  EXPECT_EQ(Spent(), 1);
  EXPECT_EQ(tube->ammo, 4);
  RunSeconds(1.0f);  // the cool-down is over: buttons back, dust stopped
  EXPECT_FALSE(launcher->isFire);
  EXPECT_FALSE(dust->isPlaying());
  launcher->RocketLauncherFire();
  Run(1);
  EXPECT_EQ(Launched(), 2);
  EXPECT_EQ(tube->ammo, 3);
}

// The tube holds no magazine: the read-out counts the rockets left, without a reserve.
TEST_F(RocketWorld, TheReadOutCountsTheRocketsLeft) {
  BuildLauncher();
  auto* readOut = world.CreateObject("Ammo")->AddComponent<game::AmmoText>();
  tube->AmmoText1 = readOut;
  Run(1);
  EXPECT_EQ(readOut->ammoGui, 5);
  EXPECT_FALSE(readOut->showMags);
  Press();
  EXPECT_EQ(readOut->ammoGui, 4);
}

TEST_F(RocketWorld, APressTheWeaponRefusesLaunchesNothing) {
  BuildLauncher();
  weapons->SelectWeaponByDov(10);  // switching again: not ready
  Run(2);
  ASSERT_TRUE(weapons->switching);
  Press();
  EXPECT_EQ(Launched(), 0);
  EXPECT_EQ(tube->ammo, 5);
}

TEST_F(RocketWorld, AMissileIntoAWallExplodesOnceStaysForItsEffectAndIsGone) {
  BuildLauncher();
  // A springy wall throws the missile back each time its velocity rule drives it in, so an
  // unguarded missile would touch it again and again.
  GameObject* wall = world.CreateObject("Wall");
  wall->transform().setPosition({0, 0.9f, 8});
  auto* face = wall->AddComponent<eng::BoxCollider>();
  face->size = {30, 30, 1};
  face->material.bounciness = 1;
  face->material.bounceCombine = eng::PhysicMaterialCombine::Maximum;
  kit_test::Soldier s = MakeSoldier("Enemy", 2, {1.5f, 0, 6.5f});
  phys->SyncTransforms();
  Press();
  eng::Ref<GameObject> flying = launcher->lastMissile();
  ASSERT_TRUE(flying);
  float launchedAt = eng::Time::time();
  while (flying && !flying->GetComponent<game::MissileAddForce>()->hit() &&
         eng::Time::time() < launchedAt + 2)
    Run(1);
  ASSERT_TRUE(flying);
  float hitAt = eng::Time::time();
  EXPECT_EQ(Exploded(), 1);
  // Its blast: the player's kill, as an explosion, so no head shot.
  EXPECT_TRUE(s.body->isDead);
  EXPECT_EQ(counter->HeadSHotCOunter, 0);
  // Pressed against the wall for 4 s it does not explode again, even with its collider back on
  // (a missile model whose collider the blast does not reach).
  for (eng::Collider* c : flying->GetComponentsInChildren<eng::Collider>(true)) c->SetEnabled(true);
  RunSeconds(4);
  EXPECT_EQ(Exploded(), 1);
  EXPECT_TRUE(flying);
  while (flying && eng::Time::time() < hitAt + 5) Run(1);
  EXPECT_FALSE(flying);
  EXPECT_NEAR(eng::Time::time() - hitAt, 4.25f, 0.05f);
}

TEST_F(RocketWorld, AMissileIntoTheSkyIsGoneAfterItsFlightTime) {
  BuildLauncher(2);
  Press();
  eng::Ref<GameObject> flying = launcher->lastMissile();
  ASSERT_TRUE(flying);
  RunSeconds(1.9f);
  EXPECT_TRUE(flying);
  RunSeconds(0.2f);
  EXPECT_FALSE(flying);
  EXPECT_EQ(Exploded(), 0);
}

TEST_F(RocketWorld, SwitchingAwayDuringTheCoolDownShowsTheButtonsAndStopsTheDust) {
  BuildLauncher();
  Press();
  ASSERT_TRUE(launcher->isFire);
  weapons->SelectWeaponByDov(1);
  RunSeconds(0.5f);
  EXPECT_FALSE(launcher->isFire);
  EXPECT_TRUE(button->activeSelf());
  EXPECT_FALSE(dust->isPlaying());
}

TEST_F(RocketWorld, WithoutRocketsTheButtonsStayHiddenUntilRocketsAreBack) {
  BuildLauncher();
  tube->ammo = 1;
  Press();
  RunSeconds(1.6f);  // past the cool-down
  EXPECT_EQ(tube->ammo, 0);
  EXPECT_FALSE(button->activeSelf());
  Press();
  EXPECT_EQ(Launched(), 1);
  tube->ammo = 2;
  Run(2);
  EXPECT_TRUE(button->activeSelf());
}

// The camera rig shows the match's fire buttons whenever the crosshair is off flesh; while
// a rocket cools down nothing may switch them on, not even for part of a frame, and they come
// back at the cool-down's end.
TEST_F(RocketWorld, NothingShowsTheButtonsBeforeTheCoolDownsEnd) {
  BuildLauncher();
  stat->fireBtns = {button};
  GameObject* wall = world.CreateObject("Wall");
  wall->transform().setPosition({0, 0.9f, 60});
  wall->AddComponent<eng::BoxCollider>()->size = {60, 30, 1};
  phys->SyncTransforms();
  auto* enables = button->AddComponent<EnableCounter>();
  button->SetActive(false);
  Run(1);
  ASSERT_TRUE(button->activeSelf()) << "the rig shows them off flesh";
  Press();
  ASSERT_TRUE(launcher->isFire);
  int before = enables->count;
  float launchedAt = eng::Time::time();
  while (eng::Time::time() < launchedAt + 1.4f) {
    Run(1);
    ASSERT_FALSE(button->activeSelf()) << eng::Time::time() - launchedAt << " s into the cool-down";
  }
  EXPECT_EQ(enables->count, before) << "switched on and off again inside frames of the cool-down";
  RunSeconds(0.2f);
  EXPECT_TRUE(button->activeSelf());
}

}  // namespace
}  // namespace weapons_test
