// The camera rig and the weapon's placement classes: CameraControl (auto fire and the
// enemy crosshair, the camera height), Ironsights (aiming position and look sensitivity),
// WeaponPivot, GunSway, CamAndWeapAnims and the visible body.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/physics/layer_mask.hpp"
#include "game/weapons/anim_hooks.hpp"

namespace game {

class WeaponBehavior;
class SmoothMouseLook;
class FPSPlayer;
class PlayerCharacter;

class CameraControl : public eng::Behaviour {
  SL_COMPONENT(CameraControl)
 public:
  static constexpr float kAutoFireRange = 800;

  eng::Ref<eng::GameObject> playerObj;
  eng::Ref<eng::GameObject> weaponObj;
  bool thirdPersonActive = false;
  bool rotating = false;
  float zoomDistance = 0;
  eng::Ref<PlayerCharacter> PlayerCharacterComponent;
  eng::LayerMask layerMask = eng::LayerMask::FromLayers({0, 1, 13});
  float camSmoothSpeed = 0.1f;
  eng::Ref<WeaponBehavior> gun;
  eng::Ref<WeaponBehavior> CurrentWeaponBehaviorComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;

  // The rig of the scene (on the main camera), or null.
  static CameraControl* Main();

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  static void Reflect(eng::Reflector<CameraControl>& r);

 private:
  void AutoFireRay();
  float heightVelocity_ = 0;
  float height_ = -1;
};

class Ironsights : public eng::Behaviour {
  SL_COMPONENT(Ironsights)
 public:
  bool reloading = false;
  eng::Ref<WeaponBehavior> gun;
  eng::Ref<eng::GameObject> gunObj;
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;
  float switchMove = 0;
  float side = 0;
  eng::vec3 weapAngleBobAmt{1, 1, 1};
  float climbMove = 0;
  eng::Ref<CamAndWeapAnims> CamAndWeapAnimsComponent;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<Ironsights>& r);

 private:
  float switchMoveSmoothed_ = 0;
  float zoomBlend_ = 0;
  float baseFov_ = 0;  // the camera's field of view from the hip
};

class WeaponPivot : public eng::Behaviour {
  SL_COMPONENT(WeaponPivot)
 public:
  bool deadzoneZooming = false;
  eng::vec3 animOffsetTarg{0};
  // How far the weapon dips on a jump and on a landing, and how fast it comes back (1/s).
  float jumpDip = 0.03f;
  float landDip = 0.06f;
  float dipRecovery = 8;

  void PlayJumpAnim() { Dip(jumpDip); }
  void PlayLandAnim() { Dip(landDip); }
  float dip() const { return dip_; }

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<WeaponPivot>& r);

 private:
  void Dip(float amount);
  eng::vec3 rest_{0};
  float dip_ = 0;
  eng::Ref<SmoothMouseLook> look_;
};

class GunSway : public eng::Behaviour {
  SL_COMPONENT(GunSway)
 public:
  float swayAmount = 1;

  static void Reflect(eng::Reflector<GunSway>& r);
};

// The visible third-person body of the player.
class PlayerCharacter : public eng::Behaviour {
  SL_COMPONENT(PlayerCharacter)
 public:
  bool fullyInitialized = false;

  static void Reflect(eng::Reflector<PlayerCharacter>& r);
};

}  // namespace game
