// Pooled projectiles: arrows that fly nose first, strike once and stick where they hit, and
// hand grenades that explode once when their fuse has burnt down.
//
// Both are handed out by the object pool and reset by the launching weapon; nothing is
// created per shot.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/physics/layer_mask.hpp"

namespace eng {
class Rigidbody;
class BoxCollider;
}  // namespace eng

namespace game {

// The damage rules of a player's shot by the layer of what it hit: NPC bodies and hit
// zones (13; a collider with both is damaged once, through its zone unless the zone is a
// friend's), breakable props (1), and on the default layer falling props, then the first
// of breakable, explosive and mine. True when anything took damage.
bool DamageByLayer(eng::GameObject* go, float damage, eng::vec3 attackDir, eng::vec3 attackerPos,
                   eng::Transform* attacker);

class ArrowObject : public eng::Behaviour {
  SL_COMPONENT(ArrowObject)
 public:
  float damage = 40;        // of a hit before the pull bonus
  float damageAdd = 0;      // the bonus of a full pull
  float damageAddAmt = 0;   // the bonus of this shot, set at launch
  float velFactor = 0;      // how far the bow was pulled, 0 to 1
  float visibleDelay = 0;   // seconds hidden after the launch, to clear the camera
  int objectPoolIndex = 0;  // the pool entry it goes back to
  float stickTime = 8;      // seconds it stays stuck before it goes back
  float tipOffset = 0.35f;  // from the arrow's origin to its tip
  eng::LayerMask hitMask = eng::LayerMask::FromLayers({0, 1, 4, 13});
  bool falling = false;
  eng::Ref<eng::Rigidbody> myRigidbody;
  eng::Ref<eng::BoxCollider> myBoxCol;

  // Resets flight and lifetime for another launch (after the pool placed it).
  void InitializeProjectile();
  bool stuck() const { return stuck_; }
  int hits() const { return hits_; }  // strikes since the last launch

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;

  static void Reflect(eng::Reflector<ArrowObject>& r);

 private:
  void Strike(eng::GameObject* hitObj, eng::vec3 point, eng::vec3 dir, eng::Collider* col);
  void ShowModel(bool on);

  eng::vec3 prevPos_{0};
  eng::vec3 launchPos_{0};
  float launchTime_ = 0;
  bool shown_ = true;
  bool stuck_ = false;
  int hits_ = 0;
  float stuckTime_ = 0;
  eng::Ref<eng::GameObject> stuckTo_;  // followed, not parented: its owner may be destroyed
  eng::vec3 stuckLocalPos_{0};
  eng::quat stuckLocalRot_{1, 0, 0, 0};
};

class GrenadeObject : public eng::Behaviour {
  SL_COMPONENT(GrenadeObject)
 public:
  float fuseTimeAmt = 2;  // seconds from the throw to the explosion, set at launch
  float radius = 6;
  float explosionDamage = 250;
  std::string explosionSound = "explosion_grenade";
  eng::Ref<eng::GameObject> explosionEffect;

  bool exploded() const { return exploded_; }
  void Explode();

  void OnEnable() override;
  void Update() override;

  static void Reflect(eng::Reflector<GrenadeObject>& r);

 private:
  float thrownTime_ = 0;
  bool exploded_ = false;
};

}  // namespace game
