// The player controller: health, death and the team-mode respawn, aiming down the sights,
// the crosshair and hit marker, the auto-fire and target-assist switches, healing and
// grenade pickup.
#pragma once

#include <string>

#include "engine/core/component.hpp"

namespace eng::ui {
class Image;
class Text;
class Button;
class RectTransform;
}  // namespace eng::ui

namespace game {

class FPSRigidBodyWalker;
class Ironsights;
class PlayerWeapons;
class InputControl;
class SmoothMouseLook;
class WeaponEffects;
class WeaponPivot;
class WeaponBehavior;

class FPSPlayer : public eng::Behaviour {
  SL_COMPONENT(FPSPlayer)
 public:
  static constexpr float kZoomDelay = 0.4f;
  static constexpr float kRespawnDelay = 3;
  static constexpr float kRespawnHitPoints = 30;
  static constexpr float kHitMarkerTime = 0.3f;

  // ---- health ----
  float hitPoints = 100;
  float maximumHitPoints = 100;
  int healthLvl = 0;
  bool invulnerable = false;
  eng::Ref<eng::ui::Image> newHealthBarFillImage;
  eng::Ref<eng::ui::Image> newHealthBarFillImage2;
  // Raised when the player is back on his feet in team mode: the mission places him and
  // scores his death for the opponents.
  eng::Event onTeamRespawn;

  // ---- aiming ----
  bool zoomed = false;
  bool canBackstab = false;
  bool blockState = false;
  float zoomStart = -2;
  float zoomEnd = 0;
  bool zoomStartState = false;
  bool zoomEndState = false;
  float zoomStopTime = 0;
  bool zoomBtnState = false;

  // ---- crosshair and hit marker ----
  bool crosshairEnabled = true;
  eng::Ref<eng::GameObject> crosshairUiObj;
  eng::Ref<eng::ui::Image> crosshairUiImage;
  eng::Ref<eng::ui::RectTransform> crosshairUiRect;
  eng::Ref<eng::GameObject> hitmarkerUiObj;
  std::string aimingReticle;   // sprite: normal crosshair
  std::string aimingReticle2;  // sprite: a living enemy is under the crosshair
  bool CrosshairFlag = true;
  float hitTime = -16;
  bool hitMarkerState = true;

  // ---- in-match switches ----
  bool TurnAutoFire = false;
  bool turnTargetAssist = false;
  eng::Ref<eng::ui::Image> AutoFireBtn;
  eng::Ref<eng::ui::Image> autoFireBtnParent;
  eng::Ref<eng::ui::Button> autoFireBtn;
  eng::Ref<eng::GameObject> autoFireTick;
  eng::Ref<eng::ui::Button> targetAssistBtn;
  eng::Ref<eng::GameObject> targetAssistTick;
  std::string Onbtn;
  std::string OffBtn;

  // ---- grenades ----
  int grenadesKit = 0;
  eng::Ref<WeaponBehavior> grenadeWeaponBehavior;
  eng::Ref<eng::ui::Text> grenadesKitText;

  // ---- match flow ----
  bool restarting = false;
  bool FailFlag = false;
  int selectedWeapon = 1;

  // ---- interface objects ----
  eng::Ref<eng::GameObject> ammoUiObj;
  eng::Ref<eng::GameObject> ammoUiObjShadow;
  eng::Ref<eng::GameObject> canvasObj;

  // ---- clips ----
  std::string painSnd;
  std::string jumpfx;
  std::string catchBreath;
  std::string gasp;

  // ---- sibling components (found when the player wakes) ----
  eng::Ref<FPSRigidBodyWalker> FPSWalkerComponent;
  eng::Ref<Ironsights> IronsightsComponent;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<InputControl> InputComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;
  eng::Ref<WeaponEffects> WeaponEffectsComponent;
  eng::Ref<WeaponPivot> WeaponPivotComponent;
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;  // the weapon in hand

  // One rule for "dead": fewer than 1 hit point.
  static bool IsDeadAt(float hp) { return hp < 1; }
  bool IsDead() const { return IsDeadAt(hitPoints); }

  void ApplyDamage(float damage, eng::Transform* attacker, bool isMeleeAttack);
  void HealPlayer(float healAmt, bool isHungryThirsty);
  void PickupGrenade();
  void UpdateHitTime();
  void crosshairDisableOnly();
  void AutoFire();
  void AutoFireToggle();
  void TargetAssistToggle();
  // Slow motion for `duration` scaled seconds.
  void ActivateBulletTime(float duration);
  void RefreshHealthBars();

  // The player of the scene (through the main camera's rig), or null.
  static FPSPlayer* Find();

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  static void Reflect(eng::Reflector<FPSPlayer>& r);

 private:
  void ResolveLinks();
  void ApplySwitchVisuals();
  void SetAutoFireVisual(bool on);
  void SetTargetAssistVisual(bool on);
  void BothSwitchesOff();
  void UpdateAiming();
  void UpdateCrosshair();
  void CheckDeath();
  void UseAction();
  eng::Routine Respawn();
  eng::Routine BulletTime(float duration);
  bool respawning_ = false;
};

}  // namespace game
