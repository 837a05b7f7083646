/*
 * Runs the player's health, aiming, use key, crosshair and auto-fire or target-assist switches,
 * and ties them to the stored preferences and the rest of the rig. Awake and Start link the parts
 * and load saved settings; after that Update polls input each frame and LateUpdate decides whether
 * the crosshair image is drawn. Damage and negative healing lower hitPoints, and CheckDeath turns
 * a death into either a failed mission or, in team mode, the Respawn coroutine. FailFlag is the
 * latch between them: it is cleared when a death is handled and set again once the respawn has
 * finished.
 */
#include "game/kit/fps_player.hpp"

#include <algorithm>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/physics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {
constexpr eng::Color kSwitchOn{0, 1, 0, 1};
constexpr eng::Color kSwitchOff{1, 0, 0, 1};
constexpr float kUseRange = 2.5f;
// Also serves as a marker: BulletTime compares the current scale with this value to tell whether
// its slow motion is still in force.
constexpr float kBulletTimeScale = 0.4f;

// Null when there is no main camera rig or the rig carries no Animator, so callers test the result
// before setting "PlayerDeath".
eng::Animator* CameraAnimator() {
  CameraControl* rig = CameraControl::Main();
  return rig ? rig->GetComponent<eng::Animator>() : nullptr;
}

void ShowObject(eng::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// Health talent (item 0): extra hit points by level.
int HealthTalentBonus(int level) {
  // Levels outside 1 to 4, including 0 for a talent never upgraded, add nothing.
  switch (level) {
    case 1:
      return 15;
    case 2:
      return 30;
    case 3:
      return 45;
    case 4:
      return 60;
    default:
      return 0;
  }
}
}  // namespace

void FPSPlayer::Reflect(eng::Reflector<FPSPlayer>& r) {
  r.Field("hitPoints", &FPSPlayer::hitPoints)
      .Field("maximumHitPoints", &FPSPlayer::maximumHitPoints)
      .Field("healthLvl", &FPSPlayer::healthLvl)
      .Field("invulnerable", &FPSPlayer::invulnerable)
      .Field("onTeamRespawn", &FPSPlayer::onTeamRespawn)
      .Field("newHealthBarFillImage", &FPSPlayer::newHealthBarFillImage)
      .Field("newHealthBarFillImage2", &FPSPlayer::newHealthBarFillImage2)
      .Field("zoomed", &FPSPlayer::zoomed)
      .Field("crosshairEnabled", &FPSPlayer::crosshairEnabled)
      .Field("crosshairUiObj", &FPSPlayer::crosshairUiObj)
      .Field("crosshairUiImage", &FPSPlayer::crosshairUiImage)
      .Field("crosshairUiRect", &FPSPlayer::crosshairUiRect)
      .Field("hitmarkerUiObj", &FPSPlayer::hitmarkerUiObj)
      .Field("aimingReticle", &FPSPlayer::aimingReticle)
      .Field("aimingReticle2", &FPSPlayer::aimingReticle2)
      .Field("TurnAutoFire", &FPSPlayer::TurnAutoFire)
      .Field("turnTargetAssist", &FPSPlayer::turnTargetAssist)
      .Field("AutoFireBtn", &FPSPlayer::AutoFireBtn)
      .Field("autoFireBtnParent", &FPSPlayer::autoFireBtnParent)
      .Field("autoFireBtn", &FPSPlayer::autoFireBtn)
      .Field("autoFireTick", &FPSPlayer::autoFireTick)
      .Field("targetAssistBtn", &FPSPlayer::targetAssistBtn)
      .Field("targetAssistTick", &FPSPlayer::targetAssistTick)
      .Field("Onbtn", &FPSPlayer::Onbtn)
      .Field("OffBtn", &FPSPlayer::OffBtn)
      .Field("grenadesKit", &FPSPlayer::grenadesKit)
      .Field("grenadeWeaponBehavior", &FPSPlayer::grenadeWeaponBehavior)
      .Field("grenadesKitText", &FPSPlayer::grenadesKitText)
      .Field("selectedWeapon", &FPSPlayer::selectedWeapon)
      .Field("ammoUiObj", &FPSPlayer::ammoUiObj)
      .Field("ammoUiObjShadow", &FPSPlayer::ammoUiObjShadow)
      .Field("canvasObj", &FPSPlayer::canvasObj)
      .Field("painSnd", &FPSPlayer::painSnd)
      .Field("jumpfx", &FPSPlayer::jumpfx)
      .Field("catchBreath", &FPSPlayer::catchBreath)
      .Field("gasp", &FPSPlayer::gasp)
      .Field("IronsightsComponent", &FPSPlayer::IronsightsComponent)
      .Field("PlayerWeaponsComponent", &FPSPlayer::PlayerWeaponsComponent)
      .Field("MouseLookComponent", &FPSPlayer::MouseLookComponent)
      .Field("WeaponEffectsComponent", &FPSPlayer::WeaponEffectsComponent)
      .Field("WeaponPivotComponent", &FPSPlayer::WeaponPivotComponent)
      .Method("AutoFire", &FPSPlayer::AutoFire)
      .Method("AutoFireToggle", &FPSPlayer::AutoFireToggle)
      .Method("TargetAssistToggle", &FPSPlayer::TargetAssistToggle)
      .Method("PickupGrenade", &FPSPlayer::PickupGrenade)
      .Method("UpdateHitTime", &FPSPlayer::UpdateHitTime)
      .Method("crosshairDisableOnly", &FPSPlayer::crosshairDisableOnly)
      .Coroutine("Respawn", &FPSPlayer::Respawn)
      .Order(-30);
}

// Prefers the player the main camera rig points to, and searches the world only when the rig, its
// player object or the component is absent. The result can still be null.
FPSPlayer* FPSPlayer::Find() {
  if (CameraControl* rig = CameraControl::Main()) {
    if (rig->playerObj)
      if (auto* p = rig->playerObj->GetComponent<FPSPlayer>()) return p;
  }
  return eng::World::get().FindObjectOfType<FPSPlayer>();
}

// Fills only links that are still empty, so references set in the scene win and a second call is
// harmless. The walker and input must sit on the player's own object; the other parts are looked
// up across the world.
void FPSPlayer::ResolveLinks() {
  eng::World& w = world();
  if (!FPSWalkerComponent) FPSWalkerComponent = GetComponent<FPSRigidBodyWalker>();
  if (!InputComponent) InputComponent = GetComponent<InputControl>();
  if (!PlayerWeaponsComponent) PlayerWeaponsComponent = w.FindObjectOfType<PlayerWeapons>();
  if (!IronsightsComponent) IronsightsComponent = w.FindObjectOfType<Ironsights>();
  if (!WeaponEffectsComponent) WeaponEffectsComponent = w.FindObjectOfType<WeaponEffects>();
  if (!WeaponPivotComponent) WeaponPivotComponent = w.FindObjectOfType<WeaponPivot>();
  if (!MouseLookComponent) MouseLookComponent = w.FindObjectOfType<SmoothMouseLook>();
}

void FPSPlayer::Awake() {
  ResolveLinks();
  // The level starts frozen; the opening sequence lets it run.
  eng::Time::setTimeScale(0);
  TurnAutoFire = GameConfiguration::GetAutoFirePref() == 1;
  turnTargetAssist = GameConfiguration::GetTargetAssist() == 1;
  if (TurnAutoFire && turnTargetAssist) {
    // The two switches are never on together; a store holding both keeps auto fire.
    turnTargetAssist = false;
    GameConfiguration::SetTargetAssist(0);
  }
  ApplySwitchVisuals();
  // Arms CheckDeath for the first life.
  FailFlag = true;
}

void FPSPlayer::Start() {
  ResolveLinks();  // parts of the rig that woke after the player
  // The bonus needs the unlock flag as well as a level. It is added to both current and maximum
  // health so the bar stays full: 100 of 100 at level 2 becomes 130 of 130.
  if (GameConfiguration::GetIntegerKeyValue(GameConfiguration::ItemUnlockedKey(0), 0) == 1) {
    healthLvl = GameConfiguration::GetIntegerKeyValue(GameConfiguration::ItemLevelKey(0), 0);
    float bonus = static_cast<float>(HealthTalentBonus(healthLvl));
    hitPoints += bonus;
    maximumHitPoints += bonus;
  }
  grenadesKit = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_GRENADE, 0);
  kit::SetText(grenadesKitText, std::to_string(grenadesKit));
  RefreshHealthBars();
}

// CheckDeath runs before the aiming and use steps, and also catches deaths that did not come
// through ApplyDamage.
void FPSPlayer::Update() {
  bool crosshairPref =
      GameConfiguration::GetIntegerKeyValue(GameConfiguration::IsTragetAssistOn, 1) != 0;
  ShowObject(crosshairUiObj, crosshairPref);
  ShowObject(hitmarkerUiObj, crosshairPref);
  // Recomputed each frame, so code that wants the crosshair hidden must clear it again between
  // this and LateUpdate. Any scale other than exactly 1 hides it, which covers a pause at 0 and
  // slow motion at 0.4.
  crosshairEnabled = eng::Time::timeScale() == 1;

  CheckDeath();
  UpdateAiming();
  UpdateCrosshair();
  UseAction();
}

// While hitMarkerState is false a hit is still being shown. The image is switched off once when
// the time runs out, then left alone until UpdateHitTime opens a new window.
void FPSPlayer::UpdateCrosshair() {
  // The hit marker shows for a moment after every confirmed hit.
  if (!hitMarkerState) {
    bool show = eng::Time::time() - hitTime < kHitMarkerTime;
    kit::SetImageEnabled(kit::ImageOn(hitmarkerUiObj), show);
    if (!show) hitMarkerState = true;
  }
}

void FPSPlayer::LateUpdate() {
  // Shown only when every rule lets it: the input's sprint rule, the running game, a
  // living player, and not while looking down the sights.
  bool show = crosshairEnabled && eng::Time::timeScale() == 1 && !IsDead() && !zoomed;
  kit::SetImageEnabled(crosshairUiImage, show);
}

// Makes one button work both as a toggle and as a hold. zoomStartState and zoomEndState make the
// press and the release count once each, however many frames the button stays down. A quick tap
// zooms in and stays in, and the next tap zooms out; a long hold zooms only until release.
void FPSPlayer::UpdateAiming() {
  InputControl* in = InputComponent;
  if (!in) return;
  FPSRigidBodyWalker* walker = FPSWalkerComponent;
  PlayerWeapons* inv = PlayerWeaponsComponent;
  WeaponBehavior* weapon = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
  // Falls back to the player's own link when the inventory is absent or has no current weapon.
  if (!weapon) weapon = WeaponBehaviorComponent;
  bool reloading = IronsightsComponent && IronsightsComponent->reloading;
  bool proneMove = walker && walker->proneMove;
  bool lowered = walker && walker->hideWeapon;
  eng::GameObject* overlay = GameStat::instance ? GameStat::instance->zoomImage.get() : nullptr;
  float now = eng::Time::time();
  bool wasZoomed = zoomed;

  // Losing any of these conditions while the button is down, such as starting a reload, takes the
  // same path as letting go.
  if (in->zoomHold && weapon && weapon->canZoom && !blockState && !reloading && !proneMove &&
      !lowered) {
    if (!zoomStartState) {
      zoomStart = now;
      zoomStartState = true;
      zoomEndState = false;
      if (zoomed) {
        zoomed = false;
      } else {
        zoomed = true;
        if (inv && inv->currentWeapon == 5) ShowObject(overlay, true);
      }
    }
  } else {
    // blockState lasts until the button is let go, so aiming after a block needs a fresh press.
    if (!in->zoomHold) blockState = false;
    if (!zoomEndState) {
      zoomEnd = now;
      zoomEndState = true;
      zoomStartState = false;
      // Both times come from the scaled clock, so the threshold is scaled too: at 0.4 speed, 0.4
      // of the delay on that clock takes the same real time as the full delay at normal speed.
      if (zoomEnd - zoomStart > kZoomDelay * eng::Time::timeScale()) zoomed = false;
    }
  }
  // Crawling ends aiming even after a short tap, which the release rule above would have left
  // zoomed in.
  if (proneMove) {
    zoomed = false;
    zoomEndState = true;
    zoomStartState = false;
  }
  // The scope overlay goes whenever aiming ends, however it ended.
  if (wasZoomed && !zoomed) ShowObject(overlay, false);
  // zoomBtnState lets zoomStopTime be stamped once when aiming ends instead of on every unzoomed
  // frame.
  if (!zoomed && !zoomBtnState) {
    zoomStopTime = now;
    zoomBtnState = true;
  } else if (zoomed) {
    zoomBtnState = false;
  }
}

// Looks along the camera's view for something within kUseRange. The "Usable" tag must be on the
// object the ray hits, though the messages also go to its parents, so the handling script may sit
// higher up. PickUpItem carries the player's object; ActivateObject carries nothing.
void FPSPlayer::UseAction() {
  InputControl* in = InputComponent;
  if (!in || !in->useHold || !in->usePress) return;
  CameraControl* rig = CameraControl::Main();
  if (!rig) return;
  eng::Transform& cam = rig->transform();
  eng::RaycastHit hit;
  if (!eng::Physics::Raycast(cam.position(), cam.forward(), hit, kUseRange, rig->layerMask)) return;
  eng::GameObject* go = hit.gameObject();
  if (!go || !go->CompareTag("Usable")) return;
  go->SendMessageUpwards("PickUpItem", eng::Value(gameObject()->ref()));
  go->SendMessageUpwards("ActivateObject");
}

// Called from both Update and ApplyDamage; FailFlag makes sure one death is handled once. Outside
// team mode the flag is not set again here, so the mission fails a single time.
void FPSPlayer::CheckDeath() {
  if (!FailFlag || !IsDead()) return;
  FailFlag = false;
  crosshairEnabled = false;
  if (eng::Animator* anim = CameraAnimator()) anim->SetBool("PlayerDeath", true);
  if (!kit::TeamMode()) {
    if (GameStat::instance) GameStat::instance->FailFun("health");
    return;
  }
  // Team mode: back in the fight while the clock still shows time.
  MyNPCWaveManager* waves = MyNPCWaveManager::instance;
  // Without a wave manager there is no clock to ask and the respawn goes ahead. With the clock run
  // out the player stays dead.
  if (waves && !waves->ClockShowsTime()) return;
  // Keeps the view still while dead; Respawn turns it back on.
  if (MouseLookComponent) MouseLookComponent->SetEnabled(false);
  StartCoroutine(Respawn(), "Respawn");
}

eng::Routine FPSPlayer::Respawn() {
  co_await eng::WaitForSeconds(kRespawnDelay);
  GameStat* stat = GameStat::instance;
  if (stat) ShowObject(stat->rebornScreen, true);
  selectedWeapon = GameConfiguration::GetIntegerKeyValue("Selected_Gun", 1);
  if (PlayerWeaponsComponent) PlayerWeaponsComponent->SelectWeaponByDov(selectedWeapon);
  if (MouseLookComponent) MouseLookComponent->SetEnabled(true);
  if (eng::Animator* anim = CameraAnimator()) anim->SetBool("PlayerDeath", false);
  hitPoints = kRespawnHitPoints;
  // The bars are set full directly instead of from the ratio to maximumHitPoints.
  kit::SetFill(newHealthBarFillImage, 1);
  kit::SetFill(newHealthBarFillImage2, 1);
  onTeamRespawn.Invoke();
  co_await eng::WaitForSeconds(2);
  // Read again because the object may have gone during the wait.
  stat = GameStat::instance;
  if (stat) {
    ShowObject(stat->rebornScreen, false);
    ShowObject(stat->zoomImage, false);
  }
  // Set only after the reborn screen has closed. A player killed again in those two seconds is not
  // lost: the first Update after this line finds the flag set and starts the next respawn.
  FailFlag = true;
}

void FPSPlayer::ApplyDamage(float damage, eng::Transform* attacker, bool isMeleeAttack) {
  (void)isMeleeAttack;
  // A dead player takes no more hits (no second kill-feed entry, no second failure).
  if (invulnerable || IsDead()) return;
  // Stops at 0, so a hit of 35 on 20 points leaves 0 and not -15.
  hitPoints = std::max(0.0f, hitPoints - damage);
  RefreshHealthBars();
  if (!painSnd.empty() && kit::SoundOn()) {
    PlayAudioAtPos::PlayClipAt(painSnd, transform().position(), 0.8f, 0, 1, 1, 500);
  }
  if (!IsDead()) return;
  if (GameStat::instance && kit::TeamMode()) {
    if (attacker) GameStat::instance->killer = kit::SoldierName(attacker->gameObject());
    GameStat::instance->killed = tag() + " 006";
    GameStat::instance->KillBarPanel();
  }
  // Handles the death within the same call instead of waiting for the next Update.
  CheckDeath();
}

// Healing is capped at the maximum: 90 plus 25 with a maximum of 100 gives 100. A negative amount
// is passed on as damage with no attacker, so invulnerability and the pain sound apply. Hunger and
// thirst instead lower the points directly and silently, leaving any death to CheckDeath in the
// next Update.
void FPSPlayer::HealPlayer(float healAmt, bool isHungryThirsty) {
  if (IsDead()) return;
  float healed = hitPoints + healAmt;
  if (healed > maximumHitPoints) {
    hitPoints = maximumHitPoints;
  } else if (healAmt < 0 && !isHungryThirsty) {
    ApplyDamage(-healAmt, nullptr, false);
  } else {
    hitPoints = healed;
  }
  RefreshHealthBars();
}

void FPSPlayer::RefreshHealthBars() {
  // 45 of 60 points fills 0.75 of the bar. A maximum of 0 shows it empty and avoids the division.
  float fill = maximumHitPoints > 0 ? std::clamp(hitPoints / maximumHitPoints, 0.0f, 1.0f) : 0;
  kit::SetFill(newHealthBarFillImage, fill);
  kit::SetFill(newHealthBarFillImage2, fill);
}

void FPSPlayer::PickupGrenade() {
  int count = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_GRENADE, 0);
  grenadesKit = count;
  const int total = GameConfiguration::AddSaturating(GameConfiguration::KEY_GRENADE, 1);
  // The weapon and the read-out take the total the store returned, so they agree with what was
  // saved even when the addition is capped.
  if (grenadeWeaponBehavior) grenadeWeaponBehavior->ammo = total;
  kit::SetText(grenadesKitText, std::to_string(total));
}

void FPSPlayer::UpdateHitTime() {
  hitTime = eng::Time::time();
  hitMarkerState = false;
}

void FPSPlayer::crosshairDisableOnly() {
  // Holds until the next Update, which sets the object from the stored preference again.
  ShowObject(crosshairUiObj, false);
}

// ---- switches ----

void FPSPlayer::SetAutoFireVisual(bool on) {
  kit::SetButtonColor(autoFireBtn, on ? kSwitchOn : kSwitchOff);
  ShowObject(autoFireTick, on);
  // Switching one on locks the other's button, but switching it off does not unlock it; only
  // BothSwitchesOff does.
  if (on) kit::SetInteractable(targetAssistBtn, false);
}

void FPSPlayer::SetTargetAssistVisual(bool on) {
  kit::SetButtonColor(targetAssistBtn, on ? kSwitchOn : kSwitchOff);
  ShowObject(targetAssistTick, on);
  if (on) kit::SetInteractable(autoFireBtn, false);
}

void FPSPlayer::ApplySwitchVisuals() {
  SetAutoFireVisual(TurnAutoFire);
  SetTargetAssistVisual(turnTargetAssist);
}

// Clears the stored values, flags and visuals of both switches and drops any aim target. Both
// buttons must be made usable again at the end, since the one opposite the active switch was
// locked.
void FPSPlayer::BothSwitchesOff() {
  GameConfiguration::SetAutoFire(0);
  SetAutoFireVisual(false);
  TurnAutoFire = false;
  GameConfiguration::SetTargetAssist(0);
  SetTargetAssistVisual(false);
  if (MouseLookComponent) {
    MouseLookComponent->isAutoAiming = false;
    MouseLookComponent->closestEnemy.reset();
  }
  turnTargetAssist = false;
  kit::SetInteractable(targetAssistBtn, true);
  kit::SetInteractable(autoFireBtn, true);
}

// A press while either switch is on turns both off, so going from target assist to auto fire takes
// two presses: one to clear, one to switch on.
void FPSPlayer::AutoFireToggle() {
  if (TurnAutoFire || turnTargetAssist) {
    BothSwitchesOff();
    return;
  }
  GameConfiguration::SetAutoFire(1);
  TurnAutoFire = true;
  SetAutoFireVisual(true);
  GameConfiguration::SetTargetAssist(0);
  kit::SetButtonColor(targetAssistBtn, kSwitchOff);
  if (MouseLookComponent) {
    MouseLookComponent->isAutoAiming = false;
    MouseLookComponent->closestEnemy.reset();
  }
  ShowObject(targetAssistTick, false);
  turnTargetAssist = false;
}

// Mirror of AutoFireToggle. The old target is dropped as auto-aim starts, so it does not begin on
// an enemy left from earlier use.
void FPSPlayer::TargetAssistToggle() {
  if (TurnAutoFire || turnTargetAssist) {
    BothSwitchesOff();
    return;
  }
  GameConfiguration::SetTargetAssist(1);
  SetTargetAssistVisual(true);
  if (MouseLookComponent) {
    MouseLookComponent->isAutoAiming = true;
    MouseLookComponent->closestEnemy.reset();
  }
  turnTargetAssist = true;
  GameConfiguration::SetAutoFire(0);
  kit::SetButtonColor(autoFireBtn, kSwitchOff);
  ShowObject(autoFireTick, false);
  TurnAutoFire = false;
}

// Flips auto fire from a separate control, AutoFireBtn, shown by a sprite and its parent's colour.
// This is a different field from autoFireBtn, which the toggles recolour.
void FPSPlayer::AutoFire() {
  TurnAutoFire = !TurnAutoFire;
  if (!TurnAutoFire) {
    kit::SetSprite(AutoFireBtn, OffBtn);
    kit::SetColor(autoFireBtnParent, eng::Color::white());
    GameConfiguration::SetAutoFire(0);
  } else {
    kit::SetSprite(AutoFireBtn, Onbtn);
    kit::SetColor(autoFireBtnParent, kSwitchOn);
    GameConfiguration::SetAutoFire(1);
  }
}

// ---- slow motion ----

void FPSPlayer::ActivateBulletTime(float duration) {
  // Starts only from normal speed, so a call during a pause, the frozen opening or slow motion
  // already running is ignored and durations do not add up.
  if (eng::Time::timeScale() != 1 || duration <= 0) return;
  StartCoroutine(BulletTime(duration), "BulletTime");
}

eng::Routine FPSPlayer::BulletTime(float duration) {
  eng::Time::setTimeScale(kBulletTimeScale);
  // Waits in real time because the scaled clock is slowed as well: 2 scaled seconds at 0.4 would
  // last 5 real ones.
  co_await eng::WaitForSecondsRealtime(duration);
  // A pause or a result screen set in the meantime keeps its own time scale.
  if (eng::Time::timeScale() == kBulletTimeScale) eng::Time::setTimeScale(1);
}

}  // namespace game
