#include "game/kit/effects.hpp"

#include <algorithm>
#include <set>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

// ---- effects ----

void WeaponEffects::Reflect(eng::Reflector<WeaponEffects>&) {}

eng::GameObject* WeaponEffects::Next(std::vector<Shown>& ring, int& next, bool tracer) {
  if (static_cast<int>(ring.size()) < kRing) {
    eng::GameObject* go = world().CreateObject(tracer ? "Tracer" : "Impact Puff");
    if (tracer) {
      auto* line = go->AddComponent<eng::LineRenderer>();
      line->setPositionCount(2);
      line->startWidth = 0.03f;
      line->endWidth = 0.015f;
      line->startColor = eng::Color(1, 0.9f, 0.55f, 1);
      line->endColor = eng::Color(1, 0.75f, 0.3f, 0.6f);
      line->material().shader = eng::render::Shader::Additive;
    } else {
      go->AddComponent<eng::MeshFilter>()->mesh = "Sphere";
      auto* r = go->AddComponent<eng::MeshRenderer>();
      r->material().shader = eng::render::Shader::Unlit;
      r->material().color = eng::Color(0.62f, 0.6f, 0.56f, 1);
      go->transform().setLocalScale(eng::vec3(0.18f));
    }
    ring.push_back({go, 0});
    next = static_cast<int>(ring.size()) - 1;
  } else {
    next = (next + 1) % kRing;
  }
  Shown& s = ring[static_cast<size_t>(next)];
  if (!s.obj) {
    // Lost with a scene change: make it again in place.
    std::vector<Shown> fresh;
    ring.swap(fresh);
    return Next(ring, next, tracer);
  }
  if (!s.obj->activeSelf()) ++showing_;
  s.obj->SetActive(true);
  return s.obj.get();
}

void WeaponEffects::ImpactEffects(eng::Collider*, eng::vec3 hitPoint, bool NpcAttack,
                                  bool meleeAttack, eng::vec3 rayNormal) {
  if (!NpcAttack) ++impactRequests;
  if (meleeAttack) return;
  eng::GameObject* puff = Next(puffs_, nextPuff_, false);
  puff->transform().setPosition(hitPoint + rayNormal * 0.05f);
  puffs_[static_cast<size_t>(nextPuff_)].until = eng::Time::time() + kPuffTime;
}

void WeaponEffects::BulletMarks(const eng::RaycastHit&, bool) {}

void WeaponEffects::BulletTracers(eng::vec3 direction, eng::vec3 position, float tracerDist, float,
                                  bool) {
  float len = glm::length(direction);
  if (len < 1e-5f) return;
  direction /= len;
  eng::vec3 from = position + direction * std::min(tracerDist, 0.0f) * 0.1f;
  eng::GameObject* go = Next(tracers_, nextTracer_, true);
  auto* line = go->GetComponent<eng::LineRenderer>();
  line->SetPosition(0, from);
  line->SetPosition(1, from + direction * kTracerLength);
  tracers_[static_cast<size_t>(nextTracer_)].until = eng::Time::time() + kTracerTime;
}

int WeaponEffects::tracersShown() const {
  int n = 0;
  for (const Shown& s : tracers_) n += s.obj && s.obj->activeSelf();
  return n;
}

int WeaponEffects::puffsShown() const {
  int n = 0;
  for (const Shown& s : puffs_) n += s.obj && s.obj->activeSelf();
  return n;
}

void WeaponEffects::Update() {
  if (showing_ <= 0) return;
  const float now = eng::Time::time();
  for (std::vector<Shown>* ring : {&tracers_, &puffs_}) {
    for (Shown& s : *ring) {
      if (s.obj && s.obj->activeSelf() && now >= s.until) {
        s.obj->SetActive(false);
        --showing_;
      }
    }
  }
  if (showing_ < 0) showing_ = 0;
}

// ---- shells ----

void ShellEjection::Reflect(eng::Reflector<ShellEjection>& r) {
  r.Field("RBPoolIndex", &ShellEjection::RBPoolIndex);
}

void ShellEjection::InitializeShell() {}

// ---- props ----

void Blast(eng::vec3 center, float radius, float damage, eng::Transform* source, bool byPlayer) {
  if (radius <= 0 || damage <= 0) return;
  std::set<const void*> done;
  auto amountAt = [&](eng::vec3 p) { return damage * (1 - glm::distance(center, p) / radius); };
  for (eng::Collider* c : eng::Physics::OverlapSphere(center, radius, eng::LayerMask::Everything(),
                                                      eng::QueryTriggerInteraction::Ignore)) {
    eng::GameObject* go = c->gameObject();
    if (auto* body = go->GetComponentInParent<CharacterDamage>()) {
      if (!done.insert(body).second) continue;
      float amount = amountAt(body->transform().position());
      if (amount > 0) {
        eng::vec3 dir = body->transform().position() - center;
        body->ApplyDamage(amount, dir, center, source, byPlayer, true, nullptr, 0, false);
      }
    } else if (auto* player = go->GetComponentInParent<FPSPlayer>()) {
      if (!done.insert(player).second) continue;
      float amount = amountAt(player->transform().position());
      if (amount > 0) player->ApplyDamage(amount, source, false);
    }
  }
}

void BreakableObject::Reflect(eng::Reflector<BreakableObject>& r) {
  r.Field("hitPoints", &BreakableObject::hitPoints)
      .Field("brokenObject", &BreakableObject::brokenObject)
      .Field("breakSound", &BreakableObject::breakSound);
}

void BreakableObject::ApplyDamage(float damage) {
  if (broken) return;
  hitPoints -= damage;
  if (hitPoints > 0) return;
  broken = true;
  eng::Transform& t = transform();
  if (!breakSound.empty() && kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(breakSound, t.position(), 1, 1, 1, 1, 60);
  if (brokenObject) world().Instantiate(brokenObject.get(), t.position(), t.rotation());
  gameObject()->SetActive(false);
}

void ExplosiveObject::Reflect(eng::Reflector<ExplosiveObject>& r) {
  r.Field("hitPoints", &ExplosiveObject::hitPoints)
      .Field("radius", &ExplosiveObject::radius)
      .Field("explosionDamage", &ExplosiveObject::explosionDamage)
      .Field("explosionSound", &ExplosiveObject::explosionSound)
      .Field("explosionEffect", &ExplosiveObject::explosionEffect)
      .Method("Explode", &ExplosiveObject::Explode);
}

void ExplosiveObject::ApplyDamage(float damage) {
  if (detonated) return;
  hitPoints -= damage;
  if (hitPoints <= 0) Explode();
}

void ExplosiveObject::Explode() {
  if (detonated) return;
  detonated = true;
  eng::Transform& t = transform();
  eng::vec3 at = t.position();
  if (!explosionSound.empty() && kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(explosionSound, at, 1, 1, 1, 2, 120);
  if (explosionEffect) world().Instantiate(explosionEffect.get(), at, eng::math::Identity());
  // Out of the world first, so the blast does not find the barrel itself.
  gameObject()->SetActive(false);
  Blast(at, radius, explosionDamage, &t, true);
}

void MineExplosion::Reflect(eng::Reflector<MineExplosion>& r) {
  r.Field("radius", &MineExplosion::radius)
      .Field("explosionDamage", &MineExplosion::explosionDamage)
      .Field("explosionSound", &MineExplosion::explosionSound);
}

void MineExplosion::ApplyDamage(float) {
  if (detonated) return;
  detonated = true;
  eng::Transform& t = transform();
  eng::vec3 at = t.position();
  if (!explosionSound.empty() && kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(explosionSound, at, 1, 1, 1, 2, 120);
  gameObject()->SetActive(false);
  Blast(at, radius, explosionDamage, &t, true);
}

void AppleFall::Reflect(eng::Reflector<AppleFall>& r) {
  r.Field("fallen", &AppleFall::fallen);
}

void AppleFall::ApplyDamage(float) {
  if (fallen) return;
  fallen = true;
  if (auto* body = GetComponent<eng::Rigidbody>()) {
    body->isKinematic = false;
    body->useGravity = true;
    body->WakeUp();
  }
}

// ---- weapon pickup ----

void WeaponPickup::Reflect(eng::Reflector<WeaponPickup>& r) {
  r.Field("weaponNumber", &WeaponPickup::weaponNumber)
      .Field("weaponObj", &WeaponPickup::weaponObj)
      .Field("removeOnUse", &WeaponPickup::removeOnUse)
      .Method("GunPickup", &WeaponPickup::GunPickup);
}

void WeaponPickup::Start() {
  if (weaponObj) return;
  CameraControl* rig = CameraControl::Main();
  PlayerWeapons* inv =
      rig && rig->weaponObj ? rig->weaponObj->GetComponent<PlayerWeapons>() : nullptr;
  if (!inv) return;
  for (auto& obj : inv->weaponOrder) {
    auto* w = obj ? obj->GetComponent<WeaponBehavior>() : nullptr;
    if (w && w->weaponNumber == weaponNumber) {
      weaponObj = obj;
      return;
    }
  }
}

void WeaponPickup::OnTriggerEnter(eng::Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  CustomCharacterController* ccc = CustomCharacterController::instance;
  if (!ccc) return;
  ccc->weaponToPickup = this;
  ccc->toDestroyPickup = gameObject();
  if (ccc->pickUpWeaponBtn) ccc->pickUpWeaponBtn->SetActive(true);
}

void WeaponPickup::OnTriggerExit(eng::Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  CustomCharacterController* ccc = CustomCharacterController::instance;
  if (!ccc) return;
  if (ccc->weaponToPickup.get() == this) ccc->weaponToPickup.reset();
  if (ccc->pickUpWeaponBtn) ccc->pickUpWeaponBtn->SetActive(false);
}

void WeaponPickup::GunPickup() {
  if (EnemyCounter* counter = EnemyCounter::instance) {
    counter->isPickUpGun = true;
    if (weaponNumber == kPickupWeapon) {
      if (WeaponBehavior* w = counter->pdrPickup_Weapon) {
        w->haveWeapon = true;
        w->cycleSelect = true;
        w->bulletsLeft = kPickupMagazine;
      }
    }
  }
  if (weaponNumber == kPickupWeapon && GameStat::instance && GameStat::instance->zoomImage)
    GameStat::instance->zoomImage->SetActive(false);
  WeaponBehavior* w = weaponObj ? weaponObj->GetComponent<WeaponBehavior>() : nullptr;
  CameraControl* rig = CameraControl::Main();
  PlayerWeapons* inv =
      rig && rig->weaponObj ? rig->weaponObj->GetComponent<PlayerWeapons>() : nullptr;
  if (w && inv) {
    inv->StartCoroutine(inv->SelectWeapon(w->weaponNumber, false, false), "SelectWeapon");
    w->ammo = std::min(w->ammo + w->bulletsPerClip, w->maxAmmo);
  }
  world().Destroy(gameObject());
}

eng::Routine WeaponPickup::DestroyWeapon(float waitTime) {
  float start = eng::Time::time();
  while (eng::Time::time() <= start + waitTime) co_await eng::NextFrame{};
  CustomCharacterController* ccc = CustomCharacterController::instance;
  if (ccc && ccc->weaponToPickup.get() == this) {
    ccc->weaponToPickup.reset();
    if (ccc->pickUpWeaponBtn) ccc->pickUpWeaponBtn->SetActive(false);
  }
  world().Destroy(gameObject());
}

// ---- ammunition read-out ----

void AmmoText::Reflect(eng::Reflector<AmmoText>& r) {
  r.Field("showMags", &AmmoText::showMags).Field("text", &AmmoText::text);
}

void AmmoText::Awake() {
  if (!text) text = kit::TextOn(gameObject());
}

void AmmoText::LateUpdate() {
  std::string s = std::to_string(ammoGui);
  if (showMags) s += " / " + std::to_string(ammoGui2);
  if (kit::GetText(text) != s) kit::SetText(text, s);
}

}  // namespace game
