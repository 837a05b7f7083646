/*
 * Turns shots, hits and explosions into what the player sees and hears, and handles breakable
 * props, weapon pickups and the ammunition text. WeaponEffects names the surface of a struck
 * collider, looks up its entry and takes a burst, mark or tracer from the shared object pool. Each
 * pooled object is started by its own call (Burst, Mark, Launch, InitializeShell), which must
 * reset what the previous use left behind; its Update later hands it back through BackToPool.
 * Explosive props leave the physics world first and then call Blast, which spreads damage to NPCs
 * and the player. A content check reports pool indices and references that don't fit.
 */
#include "game/kit/effects.hpp"

#include <algorithm>
#include <set>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/collision.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/weapons/anim_hooks.hpp"
#include "game/weapons/rocket_launcher.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

// ---- effects ----

void WeaponEffects::Reflect(eng::Reflector<WeaponEffects>& r) {
  r.Field("surfaces", &WeaponEffects::surfaces)
      .Field("defaultSurface", &WeaponEffects::defaultSurface)
      .Field("bulletMarkPoolIndex", &WeaponEffects::bulletMarkPoolIndex)
      .Field("meleeMarkPoolIndex", &WeaponEffects::meleeMarkPoolIndex)
      .Field("tracerPoolIndex", &WeaponEffects::tracerPoolIndex)
      .Field("impactVolume", &WeaponEffects::impactVolume)
      .Field("meleeScale", &WeaponEffects::meleeScale)
      .Field("npcTracerDist", &WeaponEffects::npcTracerDist);
}

// Remembers each message per component, so a missing pool entry doesn't fill the log during
// automatic fire.
void WeaponEffects::LogOnce(const std::string& what) {
  if (std::find(logged_.begin(), logged_.end(), what) != logged_.end()) return;
  logged_.push_back(what);
  eng::Debug::LogWarning(gameObject()->name + ": WeaponEffects: " + what);
}

namespace {

// Folds the material types into the fewer surface names used by the impact table. The return after
// the switch covers a stored number that matches no listed type.
const char* SurfaceOfMaterial(MaterialType::MaterialTypeEnum m) {
  using M = MaterialType::MaterialTypeEnum;
  switch (m) {
    case M::Metall:
      return "Metal";
    case M::Wood:
      return "Wood";
    case M::Dirt:
    case M::Folliage:
      return "Dirt";
    case M::Glass:
      return "Glass";
    case M::Water:
      return "Water";
    case M::Plaster:
    case M::Rock:
    case M::Brick:
    case M::Concrete:
      return "Stone";
  }
  return "Stone";
}

bool IsFlesh(const eng::GameObject* go) {
  return go && (go->CompareTag("Flesh") || go->CompareTag("Companion"));
}

}  // namespace

// The most specific source wins: a MaterialType on the object or above it, even on something
// tagged as flesh, then the object's own tags, then defaultSurface.
std::string WeaponEffects::SurfaceOf(const eng::Collider* c) const {
  if (!c) return defaultSurface;
  eng::GameObject* go = c->gameObject();
  if (auto* m = go->GetComponentInParent<MaterialType>())
    return SurfaceOfMaterial(m->TypeOfMaterial);
  if (IsFlesh(go)) return "Flesh";
  for (const char* tag : {"Water", "Dirt", "Wood", "Metal", "Stone"})
    if (go->CompareTag(tag)) return tag;
  return defaultSurface;
}

// Tries the exact name first, then the default entry; with duplicates the first one wins. The
// result points into the surfaces vector, so it must not be kept across a change to that vector.
// Null means that the default has no entry either.
const ImpactSurface* WeaponEffects::FindSurface(const std::string& surface) const {
  for (const ImpactSurface& s : surfaces)
    if (s.surface == surface) return &s;
  for (const ImpactSurface& s : surfaces)
    if (s.surface == defaultSurface) return &s;
  return nullptr;
}

// Returns null when there is no pool or it hands out nothing, so callers must check. The reason is
// logged once per index and purpose.
eng::GameObject* WeaponEffects::Take(int poolIndex, eng::vec3 at, eng::quat rot, const char* what) {
  OrvObjectPool* pool = OrvObjectPool::instance;
  eng::GameObject* obj = pool ? pool->SpawnPooledObj(poolIndex, at, rot) : nullptr;
  if (!obj) {
    std::string msg = "no pool entry ";
    msg += std::to_string(poolIndex);
    msg += " for ";
    msg += what;
    LogOnce(msg);
  }
  return obj;
}

// Makes the burst and the sound for one hit. The two are independent: a surface with a negative
// burst index can still be heard, and a burst still appears with sound off.
void WeaponEffects::ImpactEffects(eng::Collider* hitcol, eng::vec3 hitPoint, bool NpcAttack,
                                  bool meleeAttack, eng::vec3 rayNormal) {
  // Counts requests from non-NPC attacks only, whereas impactsMade rises for every burst taken
  // from the pool.
  if (!NpcAttack) ++impactRequests;
  std::string surface = SurfaceOf(hitcol);
  const ImpactSurface* s = FindSurface(surface);
  // Holds the name found for the collider, even when FindSurface falls back to the default entry.
  lastSurface = surface;
  if (!s) {
    LogOnce("no impact surface for " + surface);
    return;
  }
  // Normalising a zero vector would give NaN, so a missing normal is taken as pointing up.
  eng::vec3 n = glm::length(rayNormal) > 1e-5f ? glm::normalize(rayNormal) : eng::vec3(0, 1, 0);
  if (s->burstPoolIndex >= 0) {
    // Starting slightly off the surface keeps the burst from beginning inside it.
    if (eng::GameObject* obj =
            Take(s->burstPoolIndex, hitPoint + n * 0.02f, eng::math::LookRotation(n), "impacts")) {
      if (auto* burst = obj->GetComponent<ImpactBurst>())
        burst->Burst(meleeAttack ? meleeScale : 1);
      ++impactsMade;
    }
  }
  if (!s->clip.empty() && kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(s->clip, hitPoint, meleeAttack ? impactVolume * 0.6f : impactVolume,
                               1, eng::Random::Range(0.94f, 1.06f), 1, 40);
}

// Leaves a decal on solid surfaces. Triggers, flesh and water get none, and a negative pool index
// turns the marks off for that kind of attack.
void WeaponEffects::BulletMarks(const eng::RaycastHit& hit, bool meleeAttack) {
  if (!hit.collider || hit.collider->isTrigger || IsFlesh(hit.collider->gameObject())) return;
  if (SurfaceOf(hit.collider) == "Water") return;
  int index = meleeAttack ? meleeMarkPoolIndex : bulletMarkPoolIndex;
  if (index < 0) return;
  // The same fallback as for impacts. For the rotation below, a floor or ceiling normal is nearly
  // parallel to the usual up vector, so above 0.99 the z axis serves as up instead.
  eng::vec3 n = glm::length(hit.normal) > 1e-5f ? glm::normalize(hit.normal) : eng::vec3(0, 1, 0);
  // The decal faces along its forward axis: point it out of the surface, spun at random.
  eng::quat rot =
      eng::math::LookRotation(n, std::abs(n.y) > 0.99f ? eng::vec3(0, 0, 1) : eng::vec3(0, 1, 0)) *
      eng::math::AngleAxis(eng::Random::Range(0.0f, 360.0f), eng::vec3(0, 0, 1));
  // The small lift keeps the decal from lying in exactly the same plane as the surface.
  eng::GameObject* obj = Take(index, hit.point + n * 0.005f, rot, "marks");
  if (!obj) return;
  // Passing the struck transform lets the mark move along with a door or a vehicle.
  if (auto* mark = obj->GetComponent<FadeOutDecals>()) mark->Mark(&hit.collider->transform());
  ++marksMade;
}

// Launches one streak along the shot. The direction may have any length, since it is normalised
// here; a nearly zero one is dropped before the division.
void WeaponEffects::BulletTracers(eng::vec3 direction, eng::vec3 position, float tracerDist,
                                  float tracerDistSwim, bool isPlayer) {
  float len = glm::length(direction);
  if (len < 1e-5f || tracerPoolIndex < 0) return;
  direction /= len;
  // A caller without a distance of its own passes zero or less and gets npcTracerDist.
  float dist = tracerDist > 0 ? tracerDist : npcTracerDist;
  if (isPlayer) {
    FPSPlayer* p = FPSPlayer::Find();
    FPSRigidBodyWalker* w = p ? p->FPSWalkerComponent.get() : nullptr;
    // While the player holds their breath the swimming distance replaces whatever was chosen
    // above; if it is zero, the shot has no tracer.
    if (w && w->holdingBreath) dist = tracerDistSwim;
  }
  if (dist <= 0) return;
  eng::GameObject* obj =
      Take(tracerPoolIndex, position, eng::math::LookRotation(direction), "tracers");
  if (!obj) return;
  if (auto* t = obj->GetComponent<TracerStreak>()) t->Launch(position, direction, dist);
  ++tracersMade;
}

namespace {

// Without a pool the object is merely switched off, so it stays in the scene but stops showing and
// updating.
void BackToPool(eng::GameObject* obj, int poolIndex) {
  if (OrvObjectPool* pool = OrvObjectPool::instance)
    pool->RecyclePooledObj(poolIndex, obj);
  else
    obj->SetActive(false);
}

}  // namespace

// ---- bursts ----

void ImpactBurst::Reflect(eng::Reflector<ImpactBurst>& r) {
  r.Field("count", &ImpactBurst::count)
      .Field("lifetime", &ImpactBurst::lifetime)
      .Field("poolIndex", &ImpactBurst::poolIndex);
}

void ImpactBurst::Awake() {
  // The original size is kept so that each Burst scales from it. Scaling the current size would
  // compound over reuses: 0.5 twice would leave a quarter.
  if (auto* ps = GetComponent<eng::ParticleSystem>()) baseSize_ = ps->startSize;
}

void ImpactBurst::Burst(float scale) {
  // Set before the particle system check, so that an object without one still goes back to the
  // pool on time.
  until_ = eng::Time::time() + lifetime;
  auto* ps = GetComponent<eng::ParticleSystem>();
  if (!ps) return;
  // Particles from the previous use would otherwise show up again at the new place.
  ps->Clear();
  ps->startSize = baseSize_ * scale;
  // At least one particle is emitted however small the scale: a count of 3 at 0.1 rounds to 0 and
  // becomes 1.
  ps->Emit(std::max(1, static_cast<int>(std::lround(static_cast<float>(count) * scale))));
}

bool ImpactBurst::live() const {
  return gameObject()->activeSelf() && eng::Time::time() < until_;
}

// The object must outlive its particles, so lifetime has to be at least as long as theirs; going
// back to the pool cuts off whatever is left.
void ImpactBurst::Update() {
  if (eng::Time::time() >= until_) BackToPool(gameObject(), poolIndex);
}

// ---- marks ----

namespace {

// Accepts differences of up to a thousandth of the largest axis, to absorb rounding. A scale of
// (30, 5, 1) fails, and so does any zero or negative axis.
bool EvenScale(eng::vec3 s) {
  float lo = std::min({s.x, s.y, s.z}), hi = std::max({s.x, s.y, s.z});
  return lo > 0 && hi - lo <= 1e-3f * hi;
}

}  // namespace

void FadeOutDecals::Reflect(eng::Reflector<FadeOutDecals>& r) {
  r.Field("parentObj", &FadeOutDecals::parentObj)
      .Field("stayTime", &FadeOutDecals::stayTime)
      .Field("fadeTime", &FadeOutDecals::fadeTime)
      .Field("poolIndex", &FadeOutDecals::poolIndex);
}

void FadeOutDecals::Awake() {
  // Fading overwrites the decal's alpha, so the original must be saved before the first fade.
  if (auto* d = GetComponent<eng::Decal>()) baseAlpha_ = d->color.a;
}

// Restarts a reused mark at full strength on the given transform; null leaves it without a parent.
void FadeOutDecals::Mark(eng::Transform* on) {
  placed_ = eng::Time::time();
  alpha_ = 1;
  if (auto* d = GetComponent<eng::Decal>()) d->color.a = baseAlpha_;
  // Records the object that was struck, which may differ from the transform the mark is attached
  // to below.
  parentObj = on ? on->gameObject() : nullptr;
  parentObjTransform = on;
  // A spun square under a stretched parent (a wall scaled 30 by 5) turns into a long sliver:
  // ride on the nearest transform that scales evenly instead.
  eng::Transform* carrier = on;
  while (carrier && !EvenScale(carrier->lossyScale())) carrier = carrier->parent();
  // Keeps the mark's place in the world while the parent changes. If no ancestor scales evenly,
  // carrier ends as null and the mark stays unparented.
  transform().SetParent(carrier, true);
}

void FadeOutDecals::Update() {
  float age = eng::Time::time() - placed_;
  if (age < stayTime) return;
  // With a stay of 10 and a fade of 2, age 11 gives 0.5. A fade time of zero skips the division
  // and removes the mark as soon as its stay ends.
  alpha_ = fadeTime > 0 ? std::max(0.0f, 1 - (age - stayTime) / fadeTime) : 0;
  if (auto* d = GetComponent<eng::Decal>()) d->color.a = baseAlpha_ * alpha_;
  if (alpha_ > 0) return;
  // The references are dropped before the return to the pool, so an idle mark doesn't hold on to
  // the object it was on.
  parentObj.reset();
  parentObjTransform = nullptr;
  BackToPool(gameObject(), poolIndex);
}

// ---- tracers ----

void TracerStreak::Reflect(eng::Reflector<TracerStreak>& r) {
  r.Field("speed", &TracerStreak::speed)
      .Field("streakLength", &TracerStreak::streakLength)
      .Field("poolIndex", &TracerStreak::poolIndex);
}

// Expects dir to have length 1, because Update measures distance along it; BulletTracers takes
// care of that.
void TracerStreak::Launch(eng::vec3 from, eng::vec3 dir, float distance) {
  from_ = from;
  dir_ = dir;
  distance_ = distance;
  travelled_ = 0;
  if (auto* line = GetComponent<eng::LineRenderer>()) {
    line->useWorldSpace = true;
    line->setPositionCount(2);
    // Both ends start at the muzzle, so the line left from the previous shot never shows.
    line->SetPosition(0, from);
    line->SetPosition(1, from);
  }
}

void TracerStreak::Update() {
  // The streak trails the round: it grows out of the muzzle, so the player sees it leave the
  // gun, and runs on until its tail has covered the distance too.
  travelled_ += speed * eng::Time::deltaTime();
  // The tail follows streakLength behind the head, which stops at the full distance. For a length
  // of 4 over a distance of 10, 12 travelled gives a tail at 8 and a head at 10; at 14 the tail
  // arrives and the streak is recycled.
  float tail = std::max(0.0f, travelled_ - streakLength);
  if (tail >= distance_) {
    BackToPool(gameObject(), poolIndex);
    return;
  }
  if (auto* line = GetComponent<eng::LineRenderer>()) {
    line->SetPosition(0, from_ + dir_ * tail);
    line->SetPosition(1, from_ + dir_ * std::min(travelled_, distance_));
  }
}

// ---- shells ----

void ShellEjection::Reflect(eng::Reflector<ShellEjection>& r) {
  r.Field("RBPoolIndex", &ShellEjection::RBPoolIndex)
      .Field("clinkSound", &ShellEjection::clinkSound)
      .Field("clinkVolume", &ShellEjection::clinkVolume);
}

// Starts one flight and has to run for each ejection, since it clears the clink and restarts the
// timer. WeaponBehaviorComponent and playerObj should be set before the call, because both are
// read here.
void ShellEjection::InitializeShell() {
  start_ = eng::Time::time();
  duration_ =
      WeaponBehaviorComponent ? static_cast<float>(WeaponBehaviorComponent->shellDuration) : 5;
  clinked_ = false;
  flying_ = true;
  if (!RigidbodyComponent) RigidbodyComponent = GetComponent<eng::Rigidbody>();
  // Out of the weapon: it would otherwise turn with the view.
  transform().SetParent(nullptr, true);
  if (playerObj) {
    std::vector<eng::Collider*> mine = gameObject()->GetComponentsInChildren<eng::Collider>(true);
    // Each shell collider is paired with each of the player's, inactive ones included, so that the
    // shell doesn't bounce off the player's body or push it.
    for (eng::Collider* p : playerObj->GetComponentsInChildren<eng::Collider>(true))
      for (eng::Collider* c : mine) eng::Physics::IgnoreCollision(c, p);
  }
}

void ShellEjection::Update() {
  if (!flying_) return;
  if (eng::Time::time() - start_ < duration_) return;
  // Cleared first, so a later Update can't hand the same shell back twice.
  flying_ = false;
  BackToPool(gameObject(), RBPoolIndex);
}

// One clink per flight, on the first contact with something other than the player. The counter
// rises even with sound off.
void ShellEjection::OnCollisionEnter(const eng::Collision& c) {
  if (!flying_ || clinked_) return;
  if (playerObj && c.gameObject() && c.transform()->IsChildOf(&playerObj->transform())) return;
  clinked_ = true;
  ++clinks_;
  if (!clinkSound.empty() && kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(clinkSound, transform().position(), clinkVolume, 1,
                               eng::Random::Range(0.9f, 1.1f), 0.5f, 15);
}

// ---- content check ----

namespace {

// Appends one line per problem found in a single file's object trees; it changes nothing in them.
void CheckEffectsObjects(const std::filesystem::path& file,
                         const std::vector<eng::GameObject*>& roots, bool scene,
                         std::vector<std::string>& out) {
  auto report = [&](const eng::GameObject* go, const char* field, const std::string& why) {
    std::string line = file.string();
    line += ": object \"";
    line += eng::PathOf(go);
    line += "\": ";
    line += field;
    line += ": ";
    line += why;
    out.push_back(line);
  };
  // Stays at -1 when no pool is found, which makes the index check below pass everything. With
  // several pools the last one visited counts.
  int entries = -1;  // no pool in this file
  for (eng::GameObject* root : roots)
    for (OrvObjectPool* pool : root->GetComponentsInChildren<OrvObjectPool>(true))
      entries = static_cast<int>(pool->objRegistry.size());
  auto index = [&](const eng::GameObject* go, const char* field, int i) {
    // A negative index means that the effect is not used, and a file that isn't a scene has no
    // pool to compare with. With 12 entries, 11 passes and 12 is reported.
    if (i < 0 || !scene || entries < 0 || i < entries) return;
    std::string why = "pool entry ";
    why += std::to_string(i);
    why += " is not in the scene's pool (";
    why += std::to_string(entries);
    why += " entries)";
    report(go, field, why);
  };
  for (eng::GameObject* root : roots) {
    for (MissileAddForce* m : root->GetComponentsInChildren<MissileAddForce>(true)) {
      if (!m->GetComponent<eng::Rigidbody>())
        report(m->gameObject(), "MissileAddForce.rb",
               "the missile needs a Rigidbody on its object");
      if (!m->GetComponent<ExplosiveObject>())
        report(m->gameObject(), "MissileAddForce.ExplosiveObjectComponent",
               "the missile needs an ExplosiveObject on its object");
    }
    for (RocketLauncher* l : root->GetComponentsInChildren<RocketLauncher>(true)) {
      if (!l->spawnPoint) report(l->gameObject(), "RocketLauncher.spawnPoint", "no launch point");
      if (!l->missile) report(l->gameObject(), "RocketLauncher.missile", "no missile");
    }
    for (WeaponEffects* fx : root->GetComponentsInChildren<WeaponEffects>(true)) {
      for (const ImpactSurface& s : fx->surfaces)
        index(fx->gameObject(), "WeaponEffects.surfaces.burstPoolIndex", s.burstPoolIndex);
      index(fx->gameObject(), "WeaponEffects.bulletMarkPoolIndex", fx->bulletMarkPoolIndex);
      index(fx->gameObject(), "WeaponEffects.meleeMarkPoolIndex", fx->meleeMarkPoolIndex);
      index(fx->gameObject(), "WeaponEffects.tracerPoolIndex", fx->tracerPoolIndex);
    }
    for (WeaponBehavior* w : root->GetComponentsInChildren<WeaponBehavior>(true)) {
      // The shell index matters only for weapons that eject shells.
      if (w->spawnShell)
        index(w->gameObject(), "WeaponBehavior.shellRBPoolIndex", w->shellRBPoolIndex);
      eng::GameObject* flash = w->muzzleFlash.get();
      // Weapons without an assigned flash are looked up by the child path under their mesh; one
      // that has neither is not reported.
      if (!flash && w->weaponMesh)
        if (eng::Transform* t = w->weaponMesh->transform().Find("Muzzle/Flash"))
          flash = t->gameObject();
      eng::Renderer* r = flash ? flash->GetComponent<eng::Renderer>() : nullptr;
      // Only a flash that has a renderer is judged; a missing material is reported like a missing
      // property.
      if (r && !(r->sharedMaterial && r->sharedMaterial->HasColor("_TintColor")))
        report(flash, "Renderer.material", "the flash material has no \"_TintColor\"");
    }
  }
}

}  // namespace

// Runs the check over every content tree the library visits and returns the collected lines; an
// empty list means nothing was reported.
std::vector<std::string> CheckEffectsContent(const std::filesystem::path& contentDir) {
  std::vector<std::string> out;
  eng::SceneLibrary::ForEachContentTree(
      contentDir, [&](const std::filesystem::path& f, const std::vector<eng::GameObject*>& roots,
                      bool scene) { CheckEffectsObjects(f, roots, scene, out); });
  return out;
}

// ---- props ----

void Blast(eng::vec3 center, float radius, float damage, eng::Transform* source, bool byPlayer,
           bool isMissile) {
  // A zero radius would be a division by zero in the falloff below.
  if (radius <= 0 || damage <= 0) return;
  // One body usually has several colliders in range; remembering its address makes sure it is hurt
  // once, not once per collider.
  std::set<const void*> done;
  // Falls off in a straight line: 100 damage with radius 5 gives 60 at distance 2 and 0 at the
  // rim. Beyond it the value is negative, which happens when a collider reaches into the sphere
  // but its owner's origin lies outside, so callers test for more than zero.
  auto amountAt = [&](eng::vec3 p) { return damage * (1 - glm::distance(center, p) / radius); };
  for (eng::Collider* c : eng::Physics::OverlapSphere(center, radius, eng::LayerMask::Everything(),
                                                      eng::QueryTriggerInteraction::Ignore)) {
    eng::GameObject* go = c->gameObject();
    if (auto* body = go->GetComponentInParent<CharacterDamage>()) {
      if (!done.insert(body).second) continue;
      float amount = amountAt(body->transform().position());
      if (amount > 0) {
        eng::vec3 dir = body->transform().position() - center;
        // Goes straight to the body and not through a zone, so there is no multiplier and no head
        // shot. The missile flag is what lets a helicopter take the full amount.
        body->ApplyDamage(amount, dir, center, source, byPlayer, true, nullptr, 0, isMissile);
      }
    } else if (auto* player = go->GetComponentInParent<FPSPlayer>()) {
      if (!done.insert(player).second) continue;
      float amount = amountAt(player->transform().position());
      // The player is hurt regardless of byPlayer, so their own explosions count too.
      if (amount > 0) player->ApplyDamage(amount, source, false);
    }
  }
}

void BreakableObject::Reflect(eng::Reflector<BreakableObject>& r) {
  r.Field("hitPoints", &BreakableObject::hitPoints)
      .Field("brokenObject", &BreakableObject::brokenObject)
      .Field("breakSound", &BreakableObject::breakSound);
}

// Hits add up until the health is used up; after that the object ignores everything.
void BreakableObject::ApplyDamage(float damage) {
  if (broken) return;
  hitPoints -= damage;
  if (hitPoints > 0) return;
  broken = true;
  eng::Transform& t = transform();
  if (!breakSound.empty() && kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(breakSound, t.position(), 1, 1, 1, 1, 60);
  // The broken version takes over the exact place and rotation before the whole one is hidden.
  if (brokenObject) world().Instantiate(brokenObject.get(), t.position(), t.rotation());
  gameObject()->SetActive(false);
}

void ExplosiveObject::Reflect(eng::Reflector<ExplosiveObject>& r) {
  r.Field("hitPoints", &ExplosiveObject::hitPoints)
      .Field("radius", &ExplosiveObject::radius)
      .Field("explosionDamage", &ExplosiveObject::explosionDamage)
      .Field("explosionSound", &ExplosiveObject::explosionSound)
      .Field("explosionEffect", &ExplosiveObject::explosionEffect)
      .Field("keepObject", &ExplosiveObject::keepObject)
      .Field("isMissile", &ExplosiveObject::isMissile)
      .Method("Explode", &ExplosiveObject::Explode);
}

void ExplosiveObject::ApplyDamage(float damage) {
  // Stops hits that arrive after the explosion from lowering hitPoints any further.
  if (detonated) return;
  hitPoints -= damage;
  if (hitPoints <= 0) Explode();
}

// Can be called directly as well as through damage, so it has its own guard. The flag is set
// before anything else, so that a call coming back during the blast does nothing.
void ExplosiveObject::Explode() {
  if (detonated) return;
  detonated = true;
  eng::Transform& t = transform();
  eng::vec3 at = t.position();
  if (!explosionSound.empty() && kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(explosionSound, at, 1, 1, 1, 2, 120);
  if (explosionEffect) world().Instantiate(explosionEffect.get(), at, eng::math::Identity());
  // Out of the world first, so the blast does not find the barrel itself.
  if (keepObject) {
    // The object stays active, so its other components keep running, but without colliders nothing
    // can hit it.
    for (eng::Collider* c : gameObject()->GetComponentsInChildren<eng::Collider>(true))
      c->SetEnabled(false);
  } else {
    gameObject()->SetActive(false);
  }
  // The object is only switched off, not destroyed, so its transform is still valid as the source.
  // The blast counts as the player's, and its kills add to the player's points.
  Blast(at, radius, explosionDamage, &t, true, isMissile);
}

void MineExplosion::Reflect(eng::Reflector<MineExplosion>& r) {
  r.Field("radius", &MineExplosion::radius)
      .Field("explosionDamage", &MineExplosion::explosionDamage)
      .Field("explosionSound", &MineExplosion::explosionSound);
}

// Any hit sets the mine off, whatever its damage.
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
    // Until the first hit the body is kinematic and hangs in place. It has to be released, given
    // gravity and woken, since a sleeping body would not start to fall.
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

// Finds the matching weapon in the player's inventory when the scene hasn't assigned one. The
// first weapon with the same number wins; with no match weaponObj stays null, and GunPickup then
// skips the selection and the ammunition.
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

// Walking in only offers the weapon by registering this pickup and showing the button; taking it
// is left to GunPickup. If two pickups overlap, the one entered last is registered.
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
  // The reference is cleared only if it is still this pickup, as another one may have been entered
  // in the meantime.
  if (ccc->weaponToPickup.get() == this) ccc->weaponToPickup.reset();
  if (ccc->pickUpWeaponBtn) ccc->pickUpWeaponBtn->SetActive(false);
}

void WeaponPickup::GunPickup() {
  if (EnemyCounter* counter = EnemyCounter::instance) {
    counter->isPickUpGun = true;
    if (weaponNumber == kPickupWeapon) {
      if (WeaponBehavior* w = counter->pdrPickup_Weapon) {
        // This weapon must be unlocked and loaded before SelectWeapon is started on the inventory
        // below.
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
    // Started on the inventory because this pickup is destroyed at the end of the method.
    inv->StartCoroutine(inv->SelectWeapon(w->weaponNumber, false, false), "SelectWeapon");
    // Adds one clip to the reserve, up to the limit: 80 plus 30 with a maximum of 100 gives 100.
    w->ammo = std::min(w->ammo + w->bulletsPerClip, w->maxAmmo);
  }
  world().Destroy(gameObject());
}

// Removes a dropped weapon once waitTime has passed in game time. If it is on offer at that
// moment, the offer and its button are withdrawn first, so the controller isn't left with a pickup
// that is gone.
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
  // A text assigned in the scene takes precedence over the one on this object.
  if (!text) text = kit::TextOn(gameObject());
}

// Runs late in the frame, so counts changed during Update show up in the same frame.
void AmmoText::LateUpdate() {
  std::string s = std::to_string(ammoGui);
  if (showMags) s += " / " + std::to_string(ammoGui2);
  // The text is written only when it differs, which saves needless work on frames where no count
  // has changed.
  if (kit::GetText(text) != s) kit::SetText(text, s);
}

}  // namespace game
