// The weapon inventory on the weapon holder: the weapon-switch sequence, the switching
// window after a switch, and the medical-kit injection.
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

class PlayerWeapons : public eng::Behaviour {
  SL_COMPONENT(PlayerWeapons)
 public:
  static constexpr float kSwitchWindow = 0.87f;
  static constexpr int kInjectorWeapon = 12;
  // An injection the animation never reported done ends by itself after this long.
  static constexpr float kInjectionTimeout = 2.5f;

  float switchTime = -16;
  eng::Ref<eng::AudioSource> aSource;
  std::string changesnd;
  bool dropWeapon = false;
  eng::Ref<WeaponBehavior> CurrentWeaponBehaviorComponent;
  std::vector<eng::Ref<eng::GameObject>> weaponOrder;
  bool switching = false;
  int grenadeWeapon = 0;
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
  // The camera rig, found once; looked up again only when it is gone or inactive.
  CameraControl* Rig();

  float injectorDrawnTime_ = -1;  // when the injector came out for an injection
  eng::Ref<CameraControl> rig_;
};

}  // namespace game
