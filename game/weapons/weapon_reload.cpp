// Reloading: the magazine swap and the shell-by-shell load, their three starts and the
// cancel rules.
#include <algorithm>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/random.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

// The slack lets a step that lands on reloadTime count despite float rounding: with reloadTime
// 0.5, a measured 0.49995 becomes 0.50005 and passes the strict comparison.
bool WeaponBehavior::ShellStepPassed() const {
  constexpr float kStampSlack = 1e-4f;
  return Now() - reloadEndTime + kStampSlack > reloadTime;
}

// Stopping the running load first keeps a single "Reload" coroutine alive, so two loads never draw
// on ammo together.
void WeaponBehavior::StartReload() {
  StopCoroutine("Reload");
  StartCoroutine(Reload(), "Reload");
}

// True means the coroutine was started, not that rounds will go in: Reload has its own guards and
// may end at once.
bool WeaponBehavior::CheckForReload() {
  if (Reloading() || ammo <= 0 || !doReload || bulletsLeft >= bulletsPerClip ||
      !(Now() - shootStartTime > fireRate) || FireHeld())
    return false;
  // While this is set, CancelReload won't count a half-done magazine swap as finished.
  sprintReloadState = true;
  StartReload();
  return true;
}

// Moves rounds from ammo to the magazine and keeps their sum. With a clip of 30 and 12 left, 18
// are needed: ammo 50 gives 30 and 32, ammo 10 gives 22 and 0.
void WeaponBehavior::FinishMagazine() {
  bulletsNeeded = bulletsPerClip - bulletsLeft;
  if (ammo < bulletsNeeded) {
    bulletsLeft += ammo;
    ammo = 0;
  } else {
    ammo -= bulletsNeeded;
    bulletsLeft = bulletsPerClip;
  }
  // Its parity picks the radio call of the next magazine reload.
  ++reloadsDone;
}

void WeaponBehavior::ReloadSupervision() {
  FPSRigidBodyWalker* w = FPSWalkerComponent;
  float now = Now();
  if (Reloading()) {
    bool sprinting =
        w && w->sprintActive && w->moving && !w->sprintReload && !w->cancelSprint && !FireHeld();
    // Holding fire breaks off a shell load only after two full steps are counted and reloadTime
    // has passed since the last one.
    bool shellsEnough = !MagazineWeapon() && FireHeld() && bulletsReloaded >= 2 * bulletsToReload &&
                        ShellStepPassed();
    if (sprinting || (w && w->hideWeapon) || shellsEnough) CancelReload();
    // A load cancelled here is not restarted in the same call.
    return;
  }
  // An empty magazine reloads by itself once the last shot's time has passed.
  if (bulletsLeft <= 0 && now - shootStartTime > fireRate && (canShoot || (w && w->sprintReload)) &&
      doReload && ammo >= 1 && !Switching() && !(w && w->hideWeapon) && Ready())
    StartReload();
}

void WeaponBehavior::CancelReload() {
  float now = Now();
  if (IronsightsComponent) IronsightsComponent->reloading = false;
  // The coroutine has to stop before FinishMagazine below, or it could wake later and fill the
  // magazine a second time.
  StopCoroutine("Reload");
  if (!MagazineWeapon()) {
    bulletsReloaded = 0;
    reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
  }
  if (eng::Animator* cam = CameraAnimatorComponent) {
    cam->speed = 1;
    Trigger(cam, "CamIdle");
  }
  // With reloadTime 2, a cancel after 1.5 s keeps the new magazine and one after 0.8 s leaves the
  // counts as they were.
  if (MagazineWeapon() && now - reloadStartTime > reloadTime * 0.5f && !sprintReloadState) {
    // Most of the swap was done: the new magazine is in.
    FinishMagazine();
    sprintReloadState = true;
    return;
  }
  if (otherfx) otherfx->clip.clear();
  if (MagazineWeapon()) Trigger(WeaponAnimatorComponent, "Reload");
}

// A magazine waits once and fills. A shell load does one step per coroutine and starts the next
// itself, until a step finds the weapon full. The guards come before any state changes, so a
// refused reload leaves everything alone.
eng::Routine WeaponBehavior::Reload() {
  FPSRigidBodyWalker* w = FPSWalkerComponent;
  if (meleeActive || (w && w->hideWeapon) || eng::Time::timeSinceLevelLoad() <= 2) co_return;
  if (ammo <= 0) co_return;
  if (w && w->sprintActive && (std::abs(horizontal) > 0.75f || std::abs(vertical) > 0.75f) &&
      !w->cancelSprint && !w->sprintReload)
    co_return;
  if (FPSPlayer* p = FPSPlayerComponent) p->zoomed = false;
  if (GameStat* stat = GameStat::instance; stat && stat->zoomImage && stat->zoomImage->activeSelf())
    stat->zoomImage->SetActive(false);
  bool magazine = MagazineWeapon();
  eng::Animator* cam = CameraAnimatorComponent;
  if (magazine) {
    if (eng::AudioSource* o = otherfx) {
      o->volume = 1;
      o->clip = reloadSnd;
      if (!reloadSnd.empty() && kit::SoundOn()) o->Play();
      // The squad hears it on the radio; the two calls alternate so it never nags.
      if (kit::SoundOn()) o->PlayOneShot(reloadsDone % 2 ? "iSR-Cover_Me" : "iSR-Reloading", 0.7f);
    }
    if (cam) cam->speed = 1;
    Trigger(cam, PistolSprintAnim                                                ? "CamReloadPistol"
                 : (weaponNumber == 5 || weaponNumber == 6 || weaponNumber == 7) ? "CamReloadAK47"
                                                                                 : "CamReloadMP5");
    Trigger(WeaponAnimatorComponent, "Reload");
  }
  if (IronsightsComponent) IronsightsComponent->reloading = true;
  // CancelReload measures the swap's progress from this stamp, so it is taken before the wait.
  reloadStartTime = Now();
  burstState = false;
  burstShotsFired = 0;
  // The first shell goes in without a wait, because bulletsReloaded is still 0; later steps wait
  // reloadTime.
  if (magazine || bulletsReloaded > 0) co_await eng::WaitForSeconds(std::max(0.0f, reloadTime));

  bulletsNeeded = bulletsPerClip - bulletsLeft;
  if (magazine) {
    if (IronsightsComponent) IronsightsComponent->reloading = false;
    FinishMagazine();
    co_return;
  }
  // The local holds this step's need, counted before its rounds go in; the tests below rely on
  // that.
  int needed = bulletsNeeded;
  // With bulletsToReload 2: needing 1 with ammo 5 fills the weapon and leaves 4; needing 5 with
  // ammo 1 takes that one; needing 5 with ammo 5 loads 2.
  if (needed < bulletsToReload) {
    if (ammo < needed) {
      bulletsLeft += ammo;
      ammo = 0;
    } else {
      bulletsLeft = bulletsPerClip;
      ammo -= needed;
      bulletsReloaded += bulletsToReload;
    }
  } else if (ammo < bulletsToReload) {
    bulletsLeft += ammo;
    ammo = 0;
  } else {
    bulletsLeft += bulletsToReload;
    ammo -= bulletsToReload;
    bulletsReloaded += bulletsToReload;
  }
  // This is the extra step after the last shell. Zeroing bulletsReloaded lets the next load begin
  // without a wait.
  if (needed <= 0) {
    if (IronsightsComponent) IronsightsComponent->reloading = false;
    bulletsReloaded = 0;
    ++reloadsDone;
    co_return;
  }
  // The next step starts now and waits its own reloadTime.
  StartCoroutine(Reload(), "Reload");
  Trigger(WeaponAnimatorComponent, "Reload");
  Trigger(cam, "CamReloadSingle");
  bool prone = w && w->prone;
  eng::AudioSource* o = otherfx;
  // needed predates this step, so needing 3 with a step of 1 means more will follow, while needing
  // 1 makes this the last. Running out of ammo also ends here as the last.
  if (bulletsToReload < needed && ammo > 0) {
    if (o) o->clip = reloadSnd;
    if (PlayerModelAnim && !prone) PlayerModelAnim->SetTrigger("ReloadSingle");
  } else {
    if (o) o->clip = reloadLastSnd;
    Trigger(WeaponAnimatorComponent, "Neutral");
    if (PlayerModelAnim && !prone) PlayerModelAnim->SetTrigger("ReloadLast");
    if (tpUseShotgunAnims && tpShotgunAnim) tpShotgunAnim->SetTrigger("Pump");
    reloadLastStartTime = Now();
    // This comes after the StartCoroutine above because a starting step sets the flag to true.
    if (IronsightsComponent) IronsightsComponent->reloading = false;
  }
  if (o && !o->clip.empty() && kit::SoundOn()) {
    o->volume = 1;
    float ts = eng::Time::timeScale();
    // The pitch follows the time scale: at half speed it falls between 0.475 and 0.5.
    o->pitch = eng::Random::Range(0.95f * ts, ts);
    o->Play();
  }
  // ShellStepPassed counts from here.
  reloadEndTime = Now();
}

}  // namespace game
