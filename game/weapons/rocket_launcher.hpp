// The rocket launcher: an ordinary weapon whose shot also sends a missile from the launch
// point, with a cool-down that hides the on-screen fire buttons; and the missile itself.
#pragma once

#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class Animator;
class AudioSource;
class Rigidbody;
}  // namespace eng

namespace game {

class WeaponBehavior;
class ExplosiveObject;

class RocketLauncher : public eng::Behaviour {
  SL_COMPONENT(RocketLauncher)
 public:
  std::vector<eng::Ref<eng::GameObject>> fireButton;
  eng::Ref<eng::GameObject> AutoFireBtn;
  eng::Ref<eng::GameObject> dustParticleSystem;
  eng::Ref<eng::GameObject> missile;  // the template
  eng::Ref<eng::GameObject> spawnPoint;
  eng::Ref<WeaponBehavior> rocketLauncherWeaponBehaviour;
  eng::Ref<eng::Animator> rocketLauncherAnim;
  float nextFireTime = 1.5f;
  bool isFire = false;

  // Run totals for the summary and tests.
  static inline int launched = 0;
  static inline int spent = 0;

  // The launcher's button: the weapon's shot, which launches the missile when it leaves.
  void RocketLauncherFire();
  void FireBtnState(bool status);
  eng::Routine Wait();
  eng::GameObject* lastMissile() const { return last_.get(); }
  // While a rocket cools down or none is left, the fire buttons stay hidden: whatever else
  // would show them (the camera rig off flesh) asks this first.
  bool HoldsFireButtons() const;

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnDisable() override;

  static void Reflect(eng::Reflector<RocketLauncher>& r);

 private:
  void Launch();
  void LogOnce(const char* what);
  int seenShots_ = 0;
  int seenAmmo_ = 0;
  bool hiddenForAmmo_ = false;
  eng::Ref<eng::GameObject> last_;
  std::vector<const char*> logged_;
};

class MissileAddForce : public eng::Behaviour {
  SL_COMPONENT(MissileAddForce)
 public:
  eng::Ref<eng::GameObject> particleEffect;
  eng::Ref<eng::GameObject> missileModel;
  float velocity = 0.5f;  // units per physics step
  bool isDisableMissile = true;
  float flightTime = 10;  // one that hits nothing is removed after this
  eng::Ref<eng::AudioSource> missileDestroySound;
  eng::Ref<eng::Rigidbody> rb;
  eng::Ref<ExplosiveObject> ExplosiveObjectComponent;

  static inline int exploded = 0;

  bool hit() const { return hit_; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const eng::Collision& c) override;

  static void Reflect(eng::Reflector<MissileAddForce>& r);

 private:
  eng::Routine RemoveLater(float seconds);
  eng::Routine Effect();
  bool hit_ = false;
  float launched_ = 0;
};

}  // namespace game
