/*
 * Turns a weapon's shots into missiles and flies each missile to its explosion. The launcher never
 * reads the trigger: LateUpdate watches the weapon's shot counter, and a rise spawns a missile,
 * hides the fire buttons and starts the cool-down coroutine. isFire marks the cool-down and is
 * mirrored into the weapon's holdFire, so the two must be cleared together. The missile then works
 * on its own, driven along its forward axis in FixedUpdate until a collision or the flight time
 * ends it, with hit_ letting only one of these happen.
 */
#include "game/weapons/rocket_launcher.hpp"

#include <algorithm>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/collision.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/particles.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/match/game_stat.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

// ---- launcher ----

void RocketLauncher::Reflect(eng::Reflector<RocketLauncher>& r) {
  r.Field("fireButton", &RocketLauncher::fireButton)
      .Field("AutoFireBtn", &RocketLauncher::AutoFireBtn)
      .Field("dustParticleSystem", &RocketLauncher::dustParticleSystem)
      .Field("missile", &RocketLauncher::missile)
      .Field("spawnPoint", &RocketLauncher::spawnPoint)
      .Field("rocketLauncherWeaponBehaviour", &RocketLauncher::rocketLauncherWeaponBehaviour)
      .Field("rocketLauncherAnim", &RocketLauncher::rocketLauncherAnim)
      .Field("nextFireTime", &RocketLauncher::nextFireTime)
      .Method("RocketLauncherFire", &RocketLauncher::RocketLauncherFire);
}

// Messages are compared by address and kept as bare pointers, so pass string literals: a temporary
// buffer would leave a dangling entry. The list belongs to one launcher, so two launchers can log
// the same warning.
void RocketLauncher::LogOnce(const char* what) {
  if (std::find(logged_.begin(), logged_.end(), what) != logged_.end()) return;
  logged_.push_back(what);
  eng::Debug::LogWarning(gameObject()->name + ": RocketLauncher: " + what);
}

namespace {
eng::ParticleSystem* Dust(const eng::Ref<eng::GameObject>& obj) {
  return obj ? obj->GetComponent<eng::ParticleSystem>() : nullptr;
}
}  // namespace

void RocketLauncher::Awake() {
  if (!rocketLauncherWeaponBehaviour)
    rocketLauncherWeaponBehaviour = GetComponent<WeaponBehavior>();
}

void RocketLauncher::OnEnable() {
  // Shots fired while switched away are not ours to launch.
  if (WeaponBehavior* w = rocketLauncherWeaponBehaviour) {
    seenShots_ = w->shotsFired;
    seenAmmo_ = w->ammo;
  }
}

void RocketLauncher::FireBtnState(bool status) {
  // Without its own list it works the match's fire buttons.
  if (fireButton.empty() && GameStat::instance) fireButton = GameStat::instance->fireBtns;
  for (auto& b : fireButton)
    if (b) b->SetActive(status);
}

bool RocketLauncher::HoldsFireButtons() const {
  if (!isActiveAndEnabled()) return false;
  const WeaponBehavior* w = rocketLauncherWeaponBehaviour.get();
  return isFire || (w && w->ammo <= 0);
}

void RocketLauncher::RocketLauncherFire() {
  WeaponBehavior* w = rocketLauncherWeaponBehaviour;
  // Refused during the cool-down or without ammo. No missile starts here: LateUpdate launches it
  // once the weapon has counted the shot, so a shot the weapon does not count sends nothing.
  if (!w || isFire || w->ammo <= 0) return;
  w->Fire();
}

void RocketLauncher::LateUpdate() {
  WeaponBehavior* w = rocketLauncherWeaponBehaviour;
  if (!w) {
    LogOnce("no launcher weapon");
    return;
  }
  // The weapon holds its trigger while a rocket cools down, so nothing is spent then.
  w->holdFire = isFire;
  // With seenShots_ at 4 and the weapon at 5, spent grows by 1 and one missile leaves. Storing the
  // new count keeps the same shot from launching again next frame.
  if (w->shotsFired != seenShots_) {
    spent += w->shotsFired - seenShots_;
    seenShots_ = w->shotsFired;
    Launch();
  }
  int ammo = w->ammo;
  if (ammo == 0) {
    hiddenForAmmo_ = true;
    FireBtnState(false);
  } else if (isFire) {
    // Anything that showed them during the frame is undone before it is drawn.
    FireBtnState(false);
  } else if (hiddenForAmmo_ && ammo > seenAmmo_) {
    // Only a rise in ammo ends the empty state, for example from 0 to 1 between two frames;
    // seenAmmo_ holds the last frame's count for that test.
    hiddenForAmmo_ = false;
    FireBtnState(true);
    if (GameStat* stat = GameStat::instance) stat->FireBtnDisable(true);
  }
  seenAmmo_ = ammo;
}

void RocketLauncher::Launch() {
  isFire = true;
  // LateUpdate copied isFire into the weapon before this launch, so the hold is set again here;
  // otherwise it would start a frame late.
  if (WeaponBehavior* w = rocketLauncherWeaponBehaviour) w->holdFire = true;
  FireBtnState(false);
  if (eng::ParticleSystem* d = Dust(dustParticleSystem)) d->Play();
  if (!missile || !spawnPoint) {
    LogOnce(!missile ? "no missile" : "no launch point");
  } else if (eng::GameObject* m = world().Instantiate(missile.get(), &spawnPoint->transform())) {
    // Placed in the launch point's space, then detached with its world pose kept, so a moving
    // launcher no longer carries it. The quarter turn about x also sets the course, since the
    // missile flies along its own forward.
    m->transform().setLocalPosition(eng::vec3(0));
    m->transform().setLocalEulerAngles(eng::vec3(90, 0, 0));
    m->transform().SetParent(nullptr, true);
    m->SetActive(true);
    // Clear of the one who fired it.
    if (WeaponBehavior* w = rocketLauncherWeaponBehaviour; w && w->playerObj) {
      std::vector<eng::Collider*> mine = m->GetComponentsInChildren<eng::Collider>(true);
      for (eng::Collider* p : w->playerObj->GetComponentsInChildren<eng::Collider>(true))
        for (eng::Collider* c : mine) eng::Physics::IgnoreCollision(c, p);
    }
    last_ = m;
    ++launched;
  }
  if (eng::Animator* a = rocketLauncherAnim) a->SetTrigger("Reload");
  StopCoroutine("Wait");
  StartCoroutine(Wait(), "Wait");
}

eng::Routine RocketLauncher::Wait() {
  co_await eng::WaitForSeconds(nextFireTime);
  isFire = false;
  if (WeaponBehavior* w = rocketLauncherWeaponBehaviour) w->holdFire = false;
  if (GameStat* stat = GameStat::instance) stat->FireBtnDisable(true);
  if (eng::ParticleSystem* d = Dust(dustParticleSystem)) d->Stop();
}

// Stops Wait, so what Wait would have undone is undone here; left set, isFire would keep the
// weapon's trigger held when the launcher comes back.
void RocketLauncher::OnDisable() {
  StopCoroutine("Wait");
  isFire = false;
  if (WeaponBehavior* w = rocketLauncherWeaponBehaviour) w->holdFire = false;
  hiddenForAmmo_ = false;
  FireBtnState(true);
  if (eng::ParticleSystem* d = Dust(dustParticleSystem)) d->Stop();
}

// ---- missile ----

void MissileAddForce::Reflect(eng::Reflector<MissileAddForce>& r) {
  r.Field("particleEffect", &MissileAddForce::particleEffect)
      .Field("missileModel", &MissileAddForce::missileModel)
      .Field("velocity", &MissileAddForce::velocity)
      .Field("isDisableMissile", &MissileAddForce::isDisableMissile)
      .Field("flightTime", &MissileAddForce::flightTime);
}

void MissileAddForce::Awake() {
  rb = GetComponent<eng::Rigidbody>();
  ExplosiveObjectComponent = GetComponent<ExplosiveObject>();
  missileDestroySound = GetComponent<eng::AudioSource>();
  // Its blast must outlive the explosion: the explosive leaves this object alone.
  if (ExplosiveObject* e = ExplosiveObjectComponent) {
    e->keepObject = true;
    e->isMissile = true;
  }
}

void MissileAddForce::Start() {
  launched_ = eng::Time::time();
  // There are two ways to expire: with isDisableMissile set, FixedUpdate drives the missile and
  // times it by flightTime; without it, FixedUpdate does nothing and this timer removes the object
  // after 5 seconds.
  if (!isDisableMissile) StartCoroutine(RemoveLater(5), "RemoveLater");
}

eng::Routine MissileAddForce::RemoveLater(float seconds) {
  co_await eng::WaitForSeconds(seconds);
  world().Destroy(gameObject());
}

void MissileAddForce::FixedUpdate() {
  if (!isDisableMissile || hit_) return;
  if (eng::Time::time() - launched_ > flightTime) {
    // Marked as hit so that a collision arriving before the object is gone cannot set off the
    // explosion.
    hit_ = true;
    world().Destroy(gameObject());
    return;
  }
  if (eng::Rigidbody* body = rb)
    body->setVelocity(transform().forward() * velocity * eng::Time::fixedDeltaTime());
}

void MissileAddForce::OnCollisionEnter(const eng::Collision&) {
  // One explosion a missile: it stops where it struck.
  if (hit_) return;
  hit_ = true;
  if (eng::Rigidbody* body = rb) {
    body->setVelocity(eng::vec3(0));
    body->isKinematic = true;
  }
  for (eng::Collider* c : gameObject()->GetComponentsInChildren<eng::Collider>(true))
    c->SetEnabled(false);
  if (missileModel) missileModel->SetActive(false);
  if (eng::AudioSource* s = missileDestroySound; s && kit::SoundOn()) s->Play();
  if (ExplosiveObject* e = ExplosiveObjectComponent) {
    e->ApplyDamage(e->hitPoints + 1);
    ++exploded;
  } else {
    eng::Debug::LogWarning(gameObject()->name + ": MissileAddForce: no explosive");
  }
  if (particleEffect) particleEffect->SetActive(true);
  StartCoroutine(Effect(), "Effect");
}

// Removes the missile 4.25 seconds after impact: the effect shows for 2.25, then 2 more pass. The
// coroutine runs on the missile itself, so the object has to outlast its own explosion.
eng::Routine MissileAddForce::Effect() {
  co_await eng::WaitForSeconds(2.25f);
  if (particleEffect) particleEffect->SetActive(false);
  co_await eng::WaitForSeconds(2);
  world().Destroy(gameObject());
}

}  // namespace game
