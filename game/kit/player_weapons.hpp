// The weapon inventory on the weapon holder: the weapon-switch sequence, the switching
// window after a switch, the quick grenade throw and the medical-kit injection.
//
// Quick throw: pressing "Throw Grenade" draws the grenade as an offhand weapon with
// `pullGrenadeState` set; the grenade's controller pulls while the button is held, throws
// on release and reports `grenadeThrownState`, and the weapon held before comes back drawn
// as the end of an offhand throw.
//
// `weaponOrder` is indexed by weapon number; empty entries are numbers the level has no
// weapon for. Number 0 is the empty-handed slot.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class AudioSource;
}

namespace game {

class WeaponBehavior;
class FPSPlayer;
class CameraControl;
class AnimatorIK;

class PlayerWeapons : public eng::Behaviour {
  SL_COMPONENT(PlayerWeapons)
 public:
  static constexpr float kSwitchWindow = 0.87f;
  static constexpr int kInjectorWeapon = 12;
  // An injection the animation never reported done ends by itself after this long.
  static constexpr float kInjectionTimeout = 2.5f;
  static constexpr int kGrenadeWeapon = 11;
  // A quick throw whose grenade never reported the throw ends this long after the release.
  static constexpr float kThrowTimeout = 2;

  float switchTime = -16;
  eng::Ref<eng::AudioSource> aSource;
  std::string changesnd;
  bool dropWeapon = false;
  eng::Ref<WeaponBehavior> CurrentWeaponBehaviorComponent;
  std::vector<eng::Ref<eng::GameObject>> weaponOrder;
  bool switching = false;
  int grenadeWeapon = kGrenadeWeapon;
  bool pullGrenadeState = false;
  bool offhandThrowActive = false;
  bool grenadeThrownState = false;
  bool displayingGrenade = false;
  float sprintSwitchTime = 0;
  eng::Color shadeColor{0.5f, 0.5f, 0.5f, 1};
  eng::Ref<eng::GameObject> sunLightObj;
  eng::Color waterMuzzleFlashColor{1, 1, 1, 1};
  int currentWeapon = 0;
  int prevWepToInjectIndex = 0;
  bool injectionState = false;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  // The first-person arms; each drawn weapon pins their hands to its "GripRight" and
  // "GripLeft" points (a one-handed weapon leaves the left hand to its pose).
  eng::Ref<AnimatorIK> handsIK;
  // Run counters for the summary: injector draws for an injection, how each ended (the
  // animation's hook, or the timeout) and how long the last one took from the draw.
  int injectorDraws = 0;
  int injectionHooks = 0;
  int injectionTimeouts = 0;
  float lastInjectionTime = 0;

  // Starts SelectWeapon(index, false, false).
  void SelectWeaponByDov(int index);
  eng::Routine SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow);
  void SetInjectedValue();

  // The weapon of number `index`, or null.
  WeaponBehavior* WeaponAt(int index) const;

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<PlayerWeapons>& r);

 private:
  void PinHands(WeaponBehavior* w);
  // The camera rig, found once; looked up again only when it is gone or inactive.
  CameraControl* Rig();

  // Starts, follows and ends the quick throw; called each frame.
  void QuickThrow(bool grenadeHeld, bool blocked);

  float injectorDrawnTime_ = -1;  // when the injector came out for an injection
  bool throwing_ = false;         // a quick throw runs (from the press to the return)
  bool returning_ = false;        // its return switch has been started
  bool grenadeHeldLast_ = false;
  int throwFromWeapon_ = 0;
  float throwReleasedTime_ = -1;  // when the pull ended; -1 while it runs
  float returnStartTime_ = 0;
  eng::Ref<CameraControl> rig_;
};

}  // namespace game
