// One weapon under the player's weapon holder: its data sheet and its controller.
//
// For now the controller is the least one: the fire control (held or pressed, single or
// automatic) and the kit's auto fire call Fire(), which keeps the fire rate on game time,
// spends a round and casts one ray from the camera; hits go through HitObject to the
// kit's damage rules. An empty magazine reloads from the reserve after `reloadTime`.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/physics/layer_mask.hpp"

namespace eng {
class Animator;
class AudioSource;
struct RaycastHit;
}  // namespace eng

namespace game {

class FPSPlayer;
class FPSRigidBodyWalker;
class PlayerWeapons;
class Ironsights;
class InputControl;
class SmoothMouseLook;
class WeaponEffects;
class CameraControl;
class WeaponPivot;
class AmmoText;

class WeaponBehavior : public eng::Behaviour {
  SL_COMPONENT(WeaponBehavior)
 public:
  // ---- links (resolved before the first frame and at every draw) ----
  eng::Ref<eng::GameObject> playerObj;
  eng::Ref<eng::GameObject> weaponObj;
  eng::Ref<eng::GameObject> ammoUiObj;
  eng::Ref<eng::GameObject> ammoUiObjShadow;
  eng::Ref<AmmoText> AmmoText1;
  eng::Ref<AmmoText> AmmoText2;
  eng::Ref<FPSRigidBodyWalker> FPSWalkerComponent;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<Ironsights> IronsightsComponent;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<InputControl> InputComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;
  eng::Ref<WeaponEffects> WeaponEffectsComponent;
  eng::Ref<CameraControl> CameraControlComponent;
  eng::Ref<WeaponPivot> WeaponPivotComponent;

  // ---- model and animators ----
  eng::Ref<eng::GameObject> weaponMesh;
  eng::Ref<eng::Animator> AnimatorComponent;        // the weapon object's own
  eng::Ref<eng::Animator> WeaponAnimatorComponent;  // the model's

  // ---- inventory ----
  bool haveWeapon = false;
  bool cycleSelect = true;
  bool droppable = true;
  bool addsToTotalWeaps = true;
  int weaponNumber = 0;

  // ---- ammunition ----
  int ammo = 150;
  int bulletsLeft = 0;
  int bulletsPerClip = 30;
  int bulletsToReload = 50;
  int maxAmmo = 999;

  // ---- damage and reach ----
  int damage = 10;
  float damageAmt = 0;
  int force = 200;
  float range = 100;
  float fireRate = 0.097f;
  int projectileCount = 1;
  int hitCount = 0;
  int projectilePoolIndex = 0;

  // ---- fire modes and conditions ----
  bool semiAuto = false;
  bool semiState = false;
  bool unarmed = false;
  bool doReload = true;
  bool nonReloadWeapon = false;
  bool isOffhandThrow = false;
  bool meleeActive = false;
  float meleeSwingDelay = 0;
  float offhandMeleeDamage = 100;
  float shootStartTime = -16;
  bool silentShots = false;
  bool firing = false;
  bool shooting = false;

  // ---- zoom, read by the kit ----
  bool canZoom = true;
  bool zoomIsBlock = false;
  float zoomSensitivity = 0.3f;
  bool verticalWeapon = false;
  float zoomFOV = 55;

  // ---- placement, read by the kit ----
  float unzoomXPosition = -0.02f;
  float unzoomYPosition = 0.0127f;
  float unzoomZPosition = 0;
  float zoomXPosition = -0.07f;
  float zoomYPosition = 0.032f;
  float zoomZPosition = 0;

  // ---- readiness and reload ----
  bool canShoot = true;
  bool sprintAnimState = false;
  bool sprintState = true;
  int bulletsReloaded = 0;
  float reloadTime = 1.75f;
  float readyTime = 0.6f;
  float readyTimeAmt = 0.6f;
  float offhandThrowReadyMod = 0.4f;
  float startTime = -16;
  double lastFireTime = -16;
  double firingPauseMinimumTime = 0.05;

  // ---- light ----
  bool useLight = false;
  bool lightOn = false;
  eng::Ref<eng::GameObject> lightConeMesh;
  eng::Ref<eng::GameObject> spot;
  eng::Ref<eng::GameObject> point;

  // ---- layers ----
  eng::LayerMask bulletMask = eng::LayerMask::FromLayers({0, 1, 4, 13});
  eng::LayerMask liquidMask{0};

  // ---- audio ----
  std::string fireSnd;
  std::string readySnd;
  std::string reloadSnd;
  std::string noammoSnd;
  float fireVol = 0.9f;
  eng::Ref<eng::AudioSource> firefx;
  eng::Ref<eng::AudioSource> otherfx;

  // ---- upgrades, read by the talents display ----
  int ammoLvl = 0;
  int fireRateLvl = 0;
  int reloadLvl = 0;

  // Whether this weapon loads a magazine at once (not shell by shell).
  bool MagazineWeapon() const { return bulletsToReload == bulletsPerClip; }

  void Fire();
  void HitObject(const eng::RaycastHit& hit, eng::vec3 directionArg, bool isSecondCast);
  void InitializeWeapon();
  void CancelWeaponPull(bool neutralAnim);
  void CheckForReload();
  eng::Routine Reload();

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<WeaponBehavior>& r);

 private:
  void ResolveLinks();
  bool firedThisPress_ = false;
};

}  // namespace game
