// Shot effects, projectiles, shells, damageable props, the weapon pickup and the
// ammunition read-out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "game/kit/projectiles.hpp"

namespace eng {
class Collider;
class Rigidbody;
class BoxCollider;
struct RaycastHit;
struct Collision;
namespace ui {
class Text;
}
}  // namespace eng

namespace game {

class WeaponBehavior;
class FPSPlayer;

// What a hit surface shows and sounds like: its pooled burst and its impact clip.
struct ImpactSurface {
  std::string surface;      // "Dirt", "Stone", "Wood", "Metal", "Water", "Flesh", ...
  int burstPoolIndex = -1;  // pool entry of the burst
  std::string clip;         // played at the hit

  static void Reflect(eng::Reflector<ImpactSurface>& r) {
    r.Field("surface", &ImpactSurface::surface)
        .Field("burstPoolIndex", &ImpactSurface::burstPoolIndex)
        .Field("clip", &ImpactSurface::clip);
  }
};

// Impact bursts by surface, bullet marks and tracers, all taken in turn from the level's
// object pool: after warm-up a shot creates nothing.
class WeaponEffects : public eng::Behaviour {
  SL_COMPONENT(WeaponEffects)
 public:
  std::vector<ImpactSurface> surfaces;
  std::string defaultSurface = "Dirt";  // dust, for anything without a known surface
  int bulletMarkPoolIndex = -1;
  int meleeMarkPoolIndex = -1;  // scratches
  int tracerPoolIndex = -1;
  float impactVolume = 0.7f;
  float meleeScale = 0.5f;   // a melee impact's burst against a shot's
  float npcTracerDist = 60;  // soldiers' tracers (they pass no length)

  // Counters for tests and the summary.
  int impactsMade = 0, marksMade = 0, tracersMade = 0;
  // ImpactEffects calls for the player's shots since the level began, drawn or not.
  int impactRequests = 0;
  std::string lastSurface;

  // The surface a collider shows: its MaterialType (on it or a parent), else its tag,
  // else `defaultSurface`.
  std::string SurfaceOf(const eng::Collider* c) const;
  const ImpactSurface* FindSurface(const std::string& surface) const;

  void ImpactEffects(eng::Collider* hitcol, eng::vec3 hitPoint, bool NpcAttack, bool meleeAttack,
                     eng::vec3 rayNormal);
  void BulletMarks(const eng::RaycastHit& hit, bool meleeAttack);
  // A streak from `position` along `direction` over `tracerDist` (`tracerDistSwim` when the
  // player is under water); a distance of 0 or less takes `npcTracerDist`.
  void BulletTracers(eng::vec3 direction, eng::vec3 position, float tracerDist,
                     float tracerDistSwim, bool isPlayer);

  static void Reflect(eng::Reflector<WeaponEffects>& r);

 private:
  eng::GameObject* Take(int poolIndex, eng::vec3 at, eng::quat rot, const char* what);
  void LogOnce(const std::string& what);
  std::vector<std::string> logged_;
};

// A pooled particle burst: emits once when placed and goes back to the pool after
// `lifetime`.
class ImpactBurst : public eng::Behaviour {
  SL_COMPONENT(ImpactBurst)
 public:
  int count = 12;
  float lifetime = 0.8f;
  int poolIndex = 0;

  void Burst(float scale);
  bool live() const;

  void Awake() override;
  void Update() override;

  static void Reflect(eng::Reflector<ImpactBurst>& r);

 private:
  float baseSize_ = 0;
  float until_ = 0;
};

// A pooled bullet mark: lies on what was hit (parented to it, so it moves with it), fades
// out after `stayTime` and goes back to the pool.
class FadeOutDecals : public eng::Behaviour {
  SL_COMPONENT(FadeOutDecals)
 public:
  eng::Ref<eng::GameObject> parentObj;  // what the mark lies on
  eng::Transform* parentObjTransform = nullptr;
  float stayTime = 8;
  float fadeTime = 2;
  int poolIndex = 0;

  void Mark(eng::Transform* on);
  float alpha() const { return alpha_; }

  void Awake() override;
  void Update() override;

  static void Reflect(eng::Reflector<FadeOutDecals>& r);

 private:
  float placed_ = 0;
  float alpha_ = 1;
  float baseAlpha_ = 1;
};

// A pooled tracer: a short streak (its LineRenderer) that runs from the muzzle along the
// shot over its distance at `speed`, then goes back to the pool.
class TracerStreak : public eng::Behaviour {
  SL_COMPONENT(TracerStreak)
 public:
  float speed = 250;
  float streakLength = 5;
  int poolIndex = 0;

  void Launch(eng::vec3 from, eng::vec3 dir, float distance);
  float travelled() const { return travelled_; }
  float distance() const { return distance_; }

  void Update() override;

  static void Reflect(eng::Reflector<TracerStreak>& r);

 private:
  eng::vec3 from_{0}, dir_{0, 0, 1};
  float distance_ = 0, travelled_ = 0;
};

// A pooled cartridge case: leaves the weapon for the world, flies with physics clear of
// the player, clinks once on its first contact and goes back after the weapon's
// `shellDuration`.
class ShellEjection : public eng::Behaviour {
  SL_COMPONENT(ShellEjection)
 public:
  eng::Ref<eng::GameObject> playerObj;
  eng::Ref<eng::GameObject> gunObj;
  bool dzAiming = false;
  eng::Ref<eng::Rigidbody> PlayerRigidbodyComponent;
  eng::Ref<eng::Rigidbody> RigidbodyComponent;
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  int RBPoolIndex = 0;
  std::string clinkSound = "shell_clink";
  float clinkVolume = 0.15f;  // a case on the ground is faint beside the shots

  void InitializeShell();
  bool clinked() const { return clinked_; }
  int clinks() const { return clinks_; }

  void Update() override;
  void OnCollisionEnter(const eng::Collision& c) override;

  static void Reflect(eng::Reflector<ShellEjection>& r);

 private:
  float start_ = 0;
  float duration_ = 5;
  bool clinked_ = false;
  bool flying_ = false;
  int clinks_ = 0;
};

// The effects' and the launcher's part of --check-content: missiles without their body or
// explosive, launchers without launch point or missile, pool indices a scene's pool does not
// hold, flash materials without "_TintColor". One line per problem: file, object and field.
std::vector<std::string> CheckEffectsContent(const std::filesystem::path& contentDir);

// A prop that breaks when its health is used up: it is switched off and, when set, its
// broken version appears in its place.
class BreakableObject : public eng::Behaviour {
  SL_COMPONENT(BreakableObject)
 public:
  float hitPoints = 50;
  eng::Ref<eng::GameObject> brokenObject;
  std::string breakSound;
  bool broken = false;

  void ApplyDamage(float damage);

  static void Reflect(eng::Reflector<BreakableObject>& r);
};

// A prop that explodes when its health is used up, hurting NPCs and the player within
// `radius` (full damage at the centre, none at the edge).
class ExplosiveObject : public eng::Behaviour {
  SL_COMPONENT(ExplosiveObject)
 public:
  float hitPoints = 30;
  float radius = 6;
  float explosionDamage = 150;
  std::string explosionSound;
  eng::Ref<eng::GameObject> explosionEffect;
  bool detonated = false;
  // A barrel goes out with its blast; a missile keeps its object for its own effect.
  bool keepObject = false;
  bool isMissile = false;  // its blast counts as a missile's

  void ApplyDamage(float damage);
  void Explode();

  static void Reflect(eng::Reflector<ExplosiveObject>& r);
};

// Hurts every NPC (once each, through its body, as an explosion) and the player within
// `radius` of `center`; full damage at the centre, none at the edge.
// `byPlayer`: the player set it off (kills count as the player's).
void Blast(eng::vec3 center, float radius, float damage, eng::Transform* source, bool byPlayer,
           bool isMissile = false);

// A mine: any damage sets it off, with the same blast as an explosive prop.
class MineExplosion : public eng::Behaviour {
  SL_COMPONENT(MineExplosion)
 public:
  float radius = 4;
  float explosionDamage = 120;
  std::string explosionSound;
  bool detonated = false;

  void ApplyDamage(float damage);

  static void Reflect(eng::Reflector<MineExplosion>& r);
};

// A hanging prop that drops when hit: its body starts to fall.
class AppleFall : public eng::Behaviour {
  SL_COMPONENT(AppleFall)
 public:
  bool fallen = false;

  void ApplyDamage(float damage);

  static void Reflect(eng::Reflector<AppleFall>& r);
};

// A weapon lying on the ground; standing in its trigger offers the pick-up button.
class WeaponPickup : public eng::Behaviour {
  SL_COMPONENT(WeaponPickup)
 public:
  static constexpr int kPickupWeapon = 3;
  static constexpr int kPickupMagazine = 10;

  int weaponNumber = 0;
  eng::Ref<eng::GameObject> weaponObj;  // the player's weapon of that number
  bool removeOnUse = true;

  void GunPickup();
  // Removes the item once `waitTime` scaled seconds have passed (dropped items).
  eng::Routine DestroyWeapon(float waitTime);

  void Start() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Reflect(eng::Reflector<WeaponPickup>& r);
};

// The ammunition read-out; the weapon writes the numbers each frame.
class AmmoText : public eng::Behaviour {
  SL_COMPONENT(AmmoText)
 public:
  int ammoGui = 0;
  int ammoGui2 = 0;
  bool showMags = true;
  eng::Ref<eng::ui::Text> text;

  void Awake() override;
  void LateUpdate() override;

  static void Reflect(eng::Reflector<AmmoText>& r);
};

}  // namespace game
