// Shot effects, projectiles, shells, damageable props, the weapon pickup and the
// ammunition read-out.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "game/kit/projectiles.hpp"

namespace eng {
class Collider;
class Rigidbody;
class BoxCollider;
struct RaycastHit;
namespace ui {
class Text;
}
}  // namespace eng

namespace game {

class WeaponBehavior;
class FPSPlayer;

// Impact effects, bullet marks and tracers. In their least form: a tracer is a brief bright
// line from the muzzle, an impact a small grey puff at the hit; both come from small rings
// of reused objects, so firing allocates nothing once the rings are full.
class WeaponEffects : public eng::Behaviour {
  SL_COMPONENT(WeaponEffects)
 public:
  static constexpr int kRing = 8;
  static constexpr float kTracerTime = 0.1f;
  static constexpr float kTracerLength = 6;
  static constexpr float kPuffTime = 0.2f;

  void ImpactEffects(eng::Collider* hitcol, eng::vec3 hitPoint, bool NpcAttack, bool meleeAttack,
                     eng::vec3 rayNormal);
  void BulletMarks(const eng::RaycastHit& hit, bool meleeAttack);
  // A negative distance starts the line that far behind `position` (NPC muzzles).
  void BulletTracers(eng::vec3 direction, eng::vec3 position, float tracerDist,
                     float tracerDistSwim, bool isPlayer);
  // Tracers and puffs showing now.
  int tracersShown() const;
  int puffsShown() const;
  // ImpactEffects calls for the player's shots since the level began, drawn or not.
  int impactRequests = 0;

  void Update() override;

  static void Reflect(eng::Reflector<WeaponEffects>& r);

 private:
  struct Shown {
    eng::Ref<eng::GameObject> obj;
    float until = 0;
  };
  eng::GameObject* Next(std::vector<Shown>& ring, int& next, bool tracer);
  std::vector<Shown> tracers_, puffs_;
  int nextTracer_ = 0, nextPuff_ = 0;
  int showing_ = 0;
};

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

  void InitializeShell();

  static void Reflect(eng::Reflector<ShellEjection>& r);
};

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

  void ApplyDamage(float damage);
  void Explode();

  static void Reflect(eng::Reflector<ExplosiveObject>& r);
};

// Hurts every NPC (once each, through its body, as an explosion) and the player within
// `radius` of `center`; full damage at the centre, none at the edge.
// `byPlayer`: the player set it off (kills count as the player's).
void Blast(eng::vec3 center, float radius, float damage, eng::Transform* source, bool byPlayer);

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
