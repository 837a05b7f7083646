/*
 * Places the first-person camera and the weapon in front of it. CameraControl casts a ray forward
 * each frame to pick the reticle and to fire automatically, then in LateUpdate sets the camera at
 * the player's position plus a smoothed height and the lean. Ironsights blends the gun's position,
 * the field of view and the look sensitivity between hip and sights, while WeaponPivot adds a dip
 * that dies away. The parts find one another in Start or on first use.
 */
#include "game/kit/camera_rig.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/weapons/rocket_launcher.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

void CameraControl::Reflect(eng::Reflector<CameraControl>& r) {
  r.Field("playerObj", &CameraControl::playerObj)
      .Field("weaponObj", &CameraControl::weaponObj)
      .Field("thirdPersonActive", &CameraControl::thirdPersonActive)
      .Field("zoomDistance", &CameraControl::zoomDistance)
      .Field("PlayerCharacterComponent", &CameraControl::PlayerCharacterComponent)
      .Field("layerMask", &CameraControl::layerMask)
      .Field("camSmoothSpeed", &CameraControl::camSmoothSpeed)
      .Order(-40);
}

CameraControl* CameraControl::Main() {
  return eng::World::get().FindObjectOfType<CameraControl>();
}

// Links that are already set are kept; the searches fill only the empty ones.
void CameraControl::Start() {
  eng::World& w = world();
  if (!playerObj) {
    if (auto* p = w.FindObjectOfType<FPSPlayer>()) playerObj = p->gameObject();
  }
  if (!weaponObj) {
    if (auto* inv = w.FindObjectOfType<PlayerWeapons>()) weaponObj = inv->gameObject();
  }
  if (!MouseLookComponent) MouseLookComponent = GetComponent<SmoothMouseLook>();
}

void CameraControl::Update() {
  AutoFireRay();
}

// Looks along the view up to kAutoFireRange. A hit tagged "Flesh" picks the reticle and may fire
// the weapon; a hit on any other object restores the normal reticle and, unless a launcher holds
// them back, the fire buttons.
void CameraControl::AutoFireRay() {
  FPSPlayer* player = playerObj ? playerObj->GetComponent<FPSPlayer>() : nullptr;
  if (!player) return;
  eng::Transform& cam = transform();
  eng::RaycastHit hit;
  if (!eng::Physics::Raycast(cam.position(), cam.forward(), hit, kAutoFireRange, layerMask)) return;
  eng::GameObject* go = hit.gameObject();
  if (!go) return;
  if (go->CompareTag("Flesh")) {
    player->CrosshairFlag = false;
    auto* zone = go->GetComponent<LocationDamage>();
    // Each link may be null: flesh without a LocationDamage, or with one that has no AI, counts as
    // no living enemy and is not fired on from here.
    AI* ai = zone ? zone->AIComponent.get() : nullptr;
    CharacterDamage* body = ai ? ai->CharacterDamageComponent.get() : nullptr;
    bool livingEnemy = ai && !ai->IsFriend && body && !body->isDead;
    // A friend or a body under the crosshair shows the normal reticle, not the last one.
    kit::SetSprite(player->crosshairUiImage,
                   livingEnemy ? player->aimingReticle2 : player->aimingReticle);
    // This runs on every frame the ray stays on a living enemy, so Fire() is called repeatedly and
    // not once per target.
    if (livingEnemy && player->TurnAutoFire) {
      // The rig's own weapon link comes first; the player's inventory supplies the weapon while
      // that is empty.
      WeaponBehavior* w = CurrentWeaponBehaviorComponent;
      if (!w && player->PlayerWeaponsComponent)
        w = player->PlayerWeaponsComponent->CurrentWeaponBehaviorComponent;
      if (w) w->Fire();
    }
    return;
  }
  // A launcher cooling down or out of rockets keeps the buttons hidden; showing them here
  // every frame would switch them on and off again inside each frame of its cool-down.
  WeaponBehavior* w = CurrentWeaponBehaviorComponent;
  if (!w && player->PlayerWeaponsComponent)
    w = player->PlayerWeaponsComponent->CurrentWeaponBehaviorComponent;
  auto* launcher = w ? w->GetComponent<RocketLauncher>() : nullptr;
  if (GameStat::instance && !(launcher && launcher->HoldsFireButtons()))
    GameStat::instance->FireBtnDisable(true);
  player->CrosshairFlag = true;
  kit::SetSprite(player->crosshairUiImage, player->aimingReticle);
}

void CameraControl::LateUpdate() {
  // The camera rides on the player at the walker's camera height, shifted by its lean.
  if (!playerObj) return;
  auto* walker = playerObj->GetComponent<FPSRigidBodyWalker>();
  float target = walker ? walker->midPos : 0.9f;
  float dt = eng::Time::deltaTime();
  // A negative height means none is set yet, so the first frame jumps straight to the target
  // instead of gliding there. When no time has passed, a height already set stays, and SmoothDamp
  // isn't called with a zero step.
  if (height_ < 0 || dt <= 0) {
    if (height_ < 0) height_ = target;
  } else {
    // The floor of 0.01 keeps a zero or negative camDampSpeed out of SmoothDamp.
    float smooth = walker ? std::max(0.01f, walker->camDampSpeed) : camSmoothSpeed;
    height_ = eng::math::SmoothDamp(height_, target, heightVelocity_, smooth, 1e9f, dt);
  }
  // The height is added on the world's y axis: a player at y 2 with height_ 0.9 puts the camera at
  // 2.9 before the lean.
  eng::vec3 at = playerObj->transform().position() + eng::vec3(0, height_, 0);
  // Leaning carries the view sideways with the head.
  if (walker && std::isfinite(walker->leanPos))
    at += playerObj->transform().right() * walker->leanPos;
  // The position is rebuilt from the player's each frame, so the offsets never pile up. A lean
  // that isn't finite is left out above because it would spoil the whole position.
  transform().setPosition(at);
}

void Ironsights::Reflect(eng::Reflector<Ironsights>& r) {
  r.Field("weapAngleBobAmt", &Ironsights::weapAngleBobAmt)
      .Field("CamAndWeapAnimsComponent", &Ironsights::CamAndWeapAnimsComponent)
      .Order(20);
}

void Ironsights::Start() {
  if (!FPSPlayerComponent) FPSPlayerComponent = FPSPlayer::Find();
  if (!MouseLookComponent) MouseLookComponent = world().FindObjectOfType<SmoothMouseLook>();
  if (!CamAndWeapAnimsComponent) CamAndWeapAnimsComponent = GetComponent<CamAndWeapAnims>();
  if (SmoothMouseLook* look = MouseLookComponent) {
    // The field of view at this moment is taken as the unzoomed one, so nothing may zoom the
    // camera earlier. While baseFov_ is not above 0, Update leaves the field of view alone.
    if (auto* cam = look->GetComponent<eng::Camera>()) baseFov_ = cam->fieldOfView;
  }
}

void Ironsights::Update() {
  FPSPlayer* player = FPSPlayerComponent;
  WeaponBehavior* w = gun;
  bool zoomed = player && player->zoomed;
  // The amount is worked out afresh from the unscaled sensitivity, so zooming never compounds: 4
  // with a zoomSensitivity of 0.5 gives 2, then 4 again. It comes before the return below so that
  // it is also restored when there is no gun.
  if (SmoothMouseLook* look = MouseLookComponent) {
    look->sensitivityAmt = (zoomed && w && !w->zoomIsBlock) ? look->sensitivity * w->zoomSensitivity
                                                            : look->sensitivity;
  }
  if (!w || !gunObj) return;
  // The weapon eases between its hip and its sights position, lowered while switching.
  float dt = eng::Time::deltaTime();
  if (dt <= 0) return;
  // At 60 frames a second k is 0.2, so a zoom blend goes 0, 0.2, 0.36 and on towards 1. The cap
  // stops a frame longer than 1/12 s from overshooting.
  float k = std::min(1.0f, dt * 12);
  zoomBlend_ += ((zoomed && !w->zoomIsBlock ? 1.0f : 0.0f) - zoomBlend_) * k;
  // With a base of 75, a zoomFOV of 55 and a blend of 0.2 the camera gets 75 + (55 - 75) * 0.2 =
  // 71.
  if (SmoothMouseLook* look = MouseLookComponent; look && baseFov_ > 0) {
    if (auto* cam = look->GetComponent<eng::Camera>())
      cam->fieldOfView = baseFov_ + (w->zoomFOV - baseFov_) * zoomBlend_;
  }
  // The switching and climbing offsets are summed and eased together, then added to y after the
  // zoom blend, so they act the same from the hip and from the sights.
  switchMoveSmoothed_ += (switchMove + climbMove - switchMoveSmoothed_) * k;
  eng::vec3 hip{w->unzoomXPosition, w->unzoomYPosition, w->unzoomZPosition};
  eng::vec3 sights{w->zoomXPosition, w->zoomYPosition, w->zoomZPosition};
  eng::vec3 p = hip + (sights - hip) * zoomBlend_;
  p.y += switchMoveSmoothed_;
  gunObj->transform().setLocalPosition(p);
}

void WeaponPivot::Reflect(eng::Reflector<WeaponPivot>& r) {
  r.Field("deadzoneZooming", &WeaponPivot::deadzoneZooming)
      .Field("animOffsetTarg", &WeaponPivot::animOffsetTarg)
      .Field("jumpDip", &WeaponPivot::jumpDip)
      .Field("landDip", &WeaponPivot::landDip)
      .Field("dipRecovery", &WeaponPivot::dipRecovery);
}

void WeaponPivot::Start() {
  // Update places the dip relative to this position, so it must be read before the first dip moves
  // the object.
  rest_ = transform().localPosition();
  for (float* f : {&jumpDip, &landDip, &dipRecovery}) {
    // One unusable value replaces all three settings, so the loop can stop at the first it finds.
    if (!std::isfinite(*f) || *f < 0) {
      eng::Debug::LogWarning(name() + ": a weapon dip value is unusable; using no dip");
      jumpDip = landDip = 0;
      dipRecovery = 8;
      break;
    }
  }
}

// A harder hit wins over one still recovering; two never add up.
void WeaponPivot::Dip(float amount) {
  dip_ = std::max(dip_, amount);
}

void WeaponPivot::Update() {
  // The weapon always follows the view: no dead-zone aiming.
  if (!look_) {
    CameraControl* rig = CameraControl::Main();
    look_ = rig ? rig->GetComponent<SmoothMouseLook>() : nullptr;
  }
  if (SmoothMouseLook* look = look_) look->dzAiming = false;
  if (dip_ <= 0) return;
  float dt = eng::Time::deltaTime();
  // Exponential decay makes the recovery independent of the frame rate: with dipRecovery at 8,
  // about 45% of a dip is left after 0.1 s, whether in one step or ten.
  dip_ *= std::exp(-dipRecovery * dt);
  // The snap to 0 comes before the position is written, so this last frame puts the weapon back
  // without any leftover dip, and the next Update returns early.
  if (dip_ < 1e-4f) dip_ = 0;
  transform().setLocalPosition(rest_ + animOffsetTarg - eng::vec3(0, dip_, 0));
}

void GunSway::Reflect(eng::Reflector<GunSway>& r) {
  r.Field("swayAmount", &GunSway::swayAmount);
}

void PlayerCharacter::Reflect(eng::Reflector<PlayerCharacter>& r) {
  r.Field("fullyInitialized", &PlayerCharacter::fullyInitialized);
}

}  // namespace game
