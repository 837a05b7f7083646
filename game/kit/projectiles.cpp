/*
 * Carries pooled arrows and grenades through one launch at a time and turns their hits into
 * damage. An arrow is reset by InitializeProjectile, casts its path in FixedUpdate, and hands the
 * first hit to Strike, which deals the damage through DamageByLayer and fixes the arrow to its
 * target. Update then keeps the arrow on that target until its time is up and gives it back to the
 * pool. A grenade starts its fuse whenever it is enabled and ends in Explode, which puts it away
 * before the blast.
 */
#include "game/kit/projectiles.hpp"

#include <cmath>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/renderers.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/object_pool.hpp"

namespace game {

bool DamageByLayer(eng::GameObject* go, float damage, eng::vec3 attackDir, eng::vec3 attackerPos,
                   eng::Transform* attacker) {
  if (!go) return false;
  bool damaged = false;
  switch (go->layer) {
    case 13: {
      auto* zone = go->GetComponent<LocationDamage>();
      // A zone without an enabled AI, or with a friend's, does not take the hit; the body below
      // then gets its turn, and that test asks just for an enabled AI.
      bool zoneTakes =
          zone && zone->AIComponent && zone->AIComponent->enabled() && !zone->AIComponent->IsFriend;
      auto* body = go->GetComponent<CharacterDamage>();
      AI* bodyAI = body ? body->AIComponent.get() : nullptr;
      if (zoneTakes) {
        zone->ApplyDamage(damage, attackDir, attackerPos, attacker, true, false);
        damaged = true;
      } else if (body && bodyAI && bodyAI->enabled()) {
        body->ApplyDamage(damage, attackDir, attackerPos, attacker, true, false, nullptr, 0, false);
        damaged = true;
      }
      break;
    }
    case 1:
      if (auto* b = go->GetComponent<BreakableObject>()) {
        b->ApplyDamage(damage);
        damaged = true;
      }
      break;
    case 0:
      // Stands apart from the chain below, so an object that is both a falling prop and a
      // breakable takes the damage through both.
      if (auto* apple = go->GetComponent<AppleFall>()) {
        apple->ApplyDamage(damage);
        damaged = true;
      }
      if (auto* b = go->GetComponent<BreakableObject>()) {
        b->ApplyDamage(damage);
        damaged = true;
      } else if (auto* e = go->GetComponent<ExplosiveObject>()) {
        e->ApplyDamage(damage);
        damaged = true;
      } else if (auto* m = go->GetComponent<MineExplosion>()) {
        m->ApplyDamage(damage);
        damaged = true;
      }
      break;
    default:
      break;
  }
  return damaged;
}

// ---- arrows ----

void ArrowObject::Reflect(eng::Reflector<ArrowObject>& r) {
  r.Field("damage", &ArrowObject::damage)
      .Field("damageAdd", &ArrowObject::damageAdd)
      .Field("objectPoolIndex", &ArrowObject::objectPoolIndex)
      .Field("stickTime", &ArrowObject::stickTime)
      .Field("tipOffset", &ArrowObject::tipOffset)
      .Field("hitMask", &ArrowObject::hitMask)
      .Field("myRigidbody", &ArrowObject::myRigidbody)
      .Field("myBoxCol", &ArrowObject::myBoxCol);
}

void ArrowObject::Awake() {
  if (!myRigidbody) myRigidbody = GetComponent<eng::Rigidbody>();
  if (!myBoxCol) myBoxCol = GetComponent<eng::BoxCollider>();
}

void ArrowObject::InitializeProjectile() {
  falling = false;
  stuck_ = false;
  hits_ = 0;
  // The bonus is wiped here, so the launching code has to set it after this call.
  damageAddAmt = 0;
  stuckTo_.reset();
  // Back under the pool in case it stuck to something last time.
  if (OrvObjectPool* pool = OrvObjectPool::instance;
      pool && transform().parent() != &pool->transform())
    transform().SetParent(&pool->transform(), true);
  // The first cast starts from here and Strike reports this point as the attacker's position, so
  // the arrow must already be at its launch place.
  prevPos_ = launchPos_ = transform().position();
  launchTime_ = eng::Time::time();
  // Its own collider only marks it: the flight casts its path instead, so a fast arrow
  // neither tunnels through a thin target nor bounces off it.
  if (eng::BoxCollider* col = myBoxCol) col->isTrigger = true;
  if (eng::Rigidbody* rb = myRigidbody) {
    // Strike left the body kinematic; without this a reused arrow would hang in the air.
    rb->isKinematic = false;
    rb->useGravity = true;
    rb->setVelocity({0, 0, 0});
    rb->setAngularVelocity({0, 0, 0});
  }
  ShowModel(true);
}

void ArrowObject::ShowModel(bool on) {
  if (shown_ == on) return;
  shown_ = on;
  for (eng::Renderer* r : gameObject()->GetComponentsInChildren<eng::Renderer>(true))
    r->SetEnabled(on);
}

// Casts from the last position over the distance flown plus the distance of the coming step plus
// the tip. At 60 m/s and a 0.02 s step that is 1.2 + 1.2 + 0.35 = 2.75 m, so consecutive casts
// overlap and leave no gap.
void ArrowObject::FixedUpdate() {
  if (stuck_) return;
  eng::vec3 pos = transform().position();
  eng::vec3 step = pos - prevPos_;
  float len = glm::length(step);
  // A broken position cannot give a direction: skip this cast and start again from here.
  if (!std::isfinite(len)) {
    prevPos_ = pos;
    return;
  }
  if (eng::Rigidbody* rb = myRigidbody) {
    eng::vec3 v = rb->velocity();
    // Nose first: the shaft turns with its flight path.
    if (glm::length(v) > 0.5f) transform().setRotation(eng::math::LookRotation(glm::normalize(v)));
    // The next step's path is cast now, so the arrow stops at the surface, not inside it.
    eng::vec3 ahead = v * eng::Time::fixedDeltaTime();
    step += ahead;
    len = glm::length(step);
  }
  if (len > 1e-5f) {
    eng::vec3 dir = step / len;
    eng::RaycastHit hit;
    if (eng::Physics::Raycast(prevPos_, dir, hit, len + tipOffset, hitMask,
                              eng::QueryTriggerInteraction::Ignore))
      Strike(hit.gameObject(), hit.point, dir, hit.collider);
  }
  if (!stuck_) prevPos_ = pos;
}

// Runs once per launch, as stuck_ blocks a second hit. The push on the target must come before the
// arrow's velocity is cleared, since it is taken from that velocity.
void ArrowObject::Strike(eng::GameObject* hitObj, eng::vec3 point, eng::vec3 dir,
                         eng::Collider* col) {
  if (stuck_ || !hitObj) return;
  ++hits_;
  FPSPlayer* player = FPSPlayer::Find();
  eng::Transform* attacker = player ? &player->transform() : &transform();
  if (eng::Rigidbody* body = col ? col->attachedRigidbody() : nullptr;
      body && body->useGravity && !body->isKinematic && myRigidbody)
    body->AddForceAtPosition(myRigidbody->velocity() * 0.05f, point, eng::ForceMode::Impulse);
  if (DamageByLayer(hitObj, damage + damageAddAmt, dir, launchPos_, attacker) && player)
    player->UpdateHitTime();
  if (player && player->WeaponEffectsComponent)
    player->WeaponEffectsComponent->ImpactEffects(col, point, false, false, -dir);

  // Stick: the tip at the surface, kept there relative to what was hit.
  stuck_ = true;
  stuckTime_ = eng::Time::time();
  if (eng::Rigidbody* rb = myRigidbody) {
    rb->setVelocity({0, 0, 0});
    rb->setAngularVelocity({0, 0, 0});
    rb->isKinematic = true;
  }
  transform().setRotation(eng::math::LookRotation(dir));
  // The origin is set back along the flight by tipOffset, so the tip and not the middle of the
  // shaft sits at the hit point.
  transform().setPosition(point - dir * tipOffset);
  stuckTo_ = hitObj;
  eng::Transform& t = hitObj->transform();
  // The pose is kept in the target's own space and read after the arrow was placed; Update turns
  // it back into a world pose as the target moves.
  stuckLocalPos_ = t.InverseTransformPoint(transform().position());
  stuckLocalRot_ = glm::inverse(t.rotation()) * transform().rotation();
}

void ArrowObject::Update() {
  // With visibleDelay 0.1 the model is hidden on the first frame after the launch and comes back
  // 0.1 s after it.
  if (!shown_ || visibleDelay > 0) ShowModel(eng::Time::time() - launchTime_ >= visibleDelay);
  if (!stuck_) return;
  // When the target is destroyed or inactive the arrow stays at its last place until stickTime is
  // over.
  if (eng::GameObject* on = stuckTo_.get(); on && on->activeInHierarchy()) {
    eng::Transform& t = on->transform();
    transform().setPosition(t.TransformPoint(stuckLocalPos_));
    transform().setRotation(t.rotation() * stuckLocalRot_);
  }
  if (eng::Time::time() - stuckTime_ < stickTime) return;
  stuck_ = false;
  stuckTo_.reset();
  if (OrvObjectPool* pool = OrvObjectPool::instance)
    pool->RecyclePooledObj(objectPoolIndex, gameObject());
  else
    gameObject()->SetActive(false);
}

// ---- grenades ----

void GrenadeObject::Reflect(eng::Reflector<GrenadeObject>& r) {
  r.Field("fuseTimeAmt", &GrenadeObject::fuseTimeAmt)
      .Field("radius", &GrenadeObject::radius)
      .Field("explosionDamage", &GrenadeObject::explosionDamage)
      .Field("explosionSound", &GrenadeObject::explosionSound)
      .Field("explosionEffect", &GrenadeObject::explosionEffect);
}

void GrenadeObject::OnEnable() {
  thrownTime_ = eng::Time::time();
  exploded_ = false;
}

void GrenadeObject::Update() {
  if (exploded_) return;
  // A fuse of NaN would fail the comparison below forever; as 0 it sets the grenade off at the
  // next Update.
  float fuse = std::isfinite(fuseTimeAmt) ? fuseTimeAmt : 0;
  if (eng::Time::time() - thrownTime_ >= fuse) Explode();
}

void GrenadeObject::Explode() {
  if (exploded_) return;
  // Set before anything else, so a call from outside and the fuse cannot both cause a blast.
  exploded_ = true;
  eng::Transform& t = transform();
  eng::vec3 at = t.position();
  if (!explosionSound.empty() && kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(explosionSound, at, 1, 1, 1, 2, 150);
  if (explosionEffect) world().Instantiate(explosionEffect.get(), at, eng::math::Identity());
  // Put away first, so the blast does not find the grenade's own collider; the blast goes
  // through each soldier's body, never a hit zone, so it scores no head shot.
  gameObject()->SetActive(false);
  // The blast is credited to the player; without one the grenade's own transform stands as the
  // attacker.
  FPSPlayer* player = FPSPlayer::Find();
  Blast(at, radius, explosionDamage, player ? &player->transform() : &t, true);
}

}  // namespace game
