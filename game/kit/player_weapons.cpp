/*
 * Puts one weapon of weaponOrder into the player's hands and keeps the others inactive. Each
 * change goes through the SelectWeapon coroutine, which checks the request, lowers the old weapon,
 * waits briefly and raises the new one. Update adds two detours that come back on their own, the
 * injector and the quick grenade; each remembers the slot held before and ends on a flag or a
 * timeout. SelectWeapon refuses silently, so the order in which these flags are set and cleared
 * around it matters.
 */
#include "game/kit/player_weapons.hpp"

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/weapons_data.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/walker.hpp"
#include "game/kit/weapon_ownership.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/anim_hooks.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {
void Trigger(eng::Animator* a, const char* name) {
  if (a) a->SetTrigger(name);
}

// The first object of that name anywhere under `t`, active or not.
eng::GameObject* FindBelow(eng::Transform& t, const std::string& name) {
  for (eng::Transform* c : t.children()) {
    if (c->gameObject()->name == name) return c->gameObject();
    if (eng::GameObject* found = FindBelow(*c, name)) return found;
  }
  return nullptr;
}
}  // namespace

// Points the hand IK at the grips found below the weapon. A grip the weapon lacks becomes null, so
// no target of the previous weapon is kept.
void PlayerWeapons::PinHands(WeaponBehavior* w) {
  AnimatorIK* ik = handsIK;
  if (!ik || !w) return;
  eng::Transform& root = w->transform();
  ik->rightHandPos = FindBelow(root, "GripRight");
  ik->leftHandPos = FindBelow(root, "GripLeft");
}

void PlayerWeapons::Reflect(eng::Reflector<PlayerWeapons>& r) {
  r.Field("aSource", &PlayerWeapons::aSource)
      .Field("changesnd", &PlayerWeapons::changesnd)
      .Field("weaponOrder", &PlayerWeapons::weaponOrder)
      .Field("grenadeWeapon", &PlayerWeapons::grenadeWeapon)
      .Field("shadeColor", &PlayerWeapons::shadeColor)
      .Field("sunLightObj", &PlayerWeapons::sunLightObj)
      .Field("waterMuzzleFlashColor", &PlayerWeapons::waterMuzzleFlashColor)
      .Field("currentWeapon", &PlayerWeapons::currentWeapon)
      .Field("handsIK", &PlayerWeapons::handsIK)
      .Method("SelectWeaponByDov", &PlayerWeapons::SelectWeaponByDov)
      .Method("SetInjectedValue", &PlayerWeapons::SetInjectedValue);
}

// Null covers an index out of range, an empty slot and an object without a WeaponBehavior, so
// callers need only one check.
WeaponBehavior* PlayerWeapons::WeaponAt(int index) const {
  if (index < 0 || index >= static_cast<int>(weaponOrder.size())) return nullptr;
  const auto& obj = weaponOrder[static_cast<size_t>(index)];
  return obj ? obj->GetComponent<WeaponBehavior>() : nullptr;
}

void PlayerWeapons::Start() {
  if (!FPSPlayerComponent) FPSPlayerComponent = FPSPlayer::Find();
  if (!aSource) aSource = GetComponent<eng::AudioSource>();
  // The player starts with the gun chosen in the menu. A shop gun he does not own (a
  // hand-edited store, a sale undone) gives the rifle; numbers off the shop's list are the
  // level's own weapons (the range's launcher) and stand.
  // The shop's guns are carried exactly when owned, so the in-match list and cycling offer
  // only those; a gift box or a pickup grants more during the match.
  const WeaponsData& list = WeaponsData::Shared();
  // Shop guns sit in weaponOrder under their 1-based shop number, while the list itself is
  // 0-based: gun 1 is slot 1 but list entry 0.
  for (int g = 1; g <= static_cast<int>(list.weaponsList.size()); ++g)
    if (WeaponBehavior* w = WeaponAt(g))
      w->haveWeapon = kit::IsWeaponOwned(eng::Prefs::current(), list, g);
  int start = GameConfiguration::GetIntegerKeyValue("Selected_Gun", 1);
  const bool listed = list.At(start - 1) != nullptr;
  if (!WeaponAt(start) || (listed && !kit::IsWeaponOwned(eng::Prefs::current(), start))) start = 1;
  // SelectWeapon refuses a weapon that is not held, so the starting one is marked first, including
  // the fallback and weapons off the shop's list.
  if (WeaponBehavior* w = WeaponAt(start)) w->haveWeapon = true;
  StartCoroutine(SelectWeapon(start, false, false), "SelectWeapon");
}

CameraControl* PlayerWeapons::Rig() {
  // The cached rig is looked up again once its object is inactive, so a change of camera is picked
  // up.
  if (!rig_ || !rig_->gameObject()->activeInHierarchy()) rig_ = CameraControl::Main();
  return rig_;
}

void PlayerWeapons::Update() {
  float now = eng::Time::time();
  switching = now - switchTime < kSwitchWindow;

  FPSPlayer* player = FPSPlayerComponent;
  InputControl* in = player ? player->InputComponent.get() : nullptr;
  CameraControl* rig = Rig();
  CustomCharacterController* ccc = CustomCharacterController::instance;
  if (in && in->injectHold && ccc && ccc->totalMedicKitsAvailable >= 1 && !(rig && rig->rotating)) {
    if (WeaponBehavior* w = CurrentWeaponBehaviorComponent) w->CancelWeaponPull(false);
    // Stored before the switch starts, because SelectWeapon overwrites currentWeapon.
    prevWepToInjectIndex = currentWeapon;
    StartCoroutine(SelectWeapon(kInjectorWeapon, true, false), "SelectWeapon");
    // Consumes the request, so one hold starts one injection.
    in->injectHold = false;
  }
  FPSRigidBodyWalker* walker = player ? player->FPSWalkerComponent.get() : nullptr;
  QuickThrow(in && in->grenadeHold,
             (walker && walker->hideWeapon) || (rig && rig->rotating) || injectorDrawnTime_ >= 0);
  // Without its animation's end hook an injection would leave the injector in hand.
  if (injectorDrawnTime_ >= 0 && currentWeapon == kInjectorWeapon && !injectionState &&
      now - injectorDrawnTime_ > kInjectionTimeout) {
    ++injectionTimeouts;
    injectionState = true;
  }
  if (injectionState) {
    if (injectorDrawnTime_ >= 0) lastInjectionTime = now - injectorDrawnTime_;
    injectorDrawnTime_ = -1;
    StartCoroutine(SelectWeapon(prevWepToInjectIndex, false, false), "SelectWeapon");
    injectionState = false;
  }
}

// Runs once per frame as three phases: idle until a fresh press, throwing until the grenade is
// gone or given up, and returning until the former weapon is back in hand.
void PlayerWeapons::QuickThrow(bool grenadeHeld, bool blocked) {
  float now = eng::Time::time();
  bool pressed = grenadeHeld && !grenadeHeldLast_;
  // Updated even when blocked, so a button pressed during a block and kept down does not throw
  // once the block ends.
  grenadeHeldLast_ = grenadeHeld;
  WeaponBehavior* grenade = WeaponAt(grenadeWeapon);
  if (!throwing_) {
    if (!pressed || blocked || !grenade || grenade->ammo <= 0 || offhandThrowActive ||
        pullGrenadeState || currentWeapon == grenadeWeapon || currentWeapon == kInjectorWeapon)
      return;
    throwing_ = true;
    returning_ = false;
    throwReleasedTime_ = -1;
    throwFromWeapon_ = currentWeapon;
    if (WeaponBehavior* w = CurrentWeaponBehaviorComponent) w->CancelWeaponPull(false);
    grenade->haveWeapon = true;
    offhandThrowActive = true;
    grenadeThrownState = false;
    StartCoroutine(SelectWeapon(grenadeWeapon, true, false), "SelectWeapon");
    // Set after the switch began: a switch is refused while a grenade pull is on.
    pullGrenadeState = true;
    return;
  }
  if (returning_) {
    // SelectWeapon reports no result, so success is read from currentWeapon. After a second
    // without it returning_ is cleared; offhandThrowActive is already false by then, so the next
    // call passes the wait below and starts the switch again.
    if (currentWeapon == throwFromWeapon_) {
      throwing_ = returning_ = false;
    } else if (now - returnStartTime_ > 1) {
      returning_ = false;  // refused (the weapon was lowered): try again
    }
    return;
  }
  // The timeout counts from the first release, so the grenade can be held for as long as the
  // button is down.
  if (!grenadeHeld && throwReleasedTime_ < 0) throwReleasedTime_ = now;
  // The grenade reported the throw, the kit called the throw off (lowered weapon), or the
  // grenade never threw: the weapon held before comes back.
  bool timedOut = throwReleasedTime_ >= 0 && now - throwReleasedTime_ > kThrowTimeout;
  if (!grenadeThrownState && offhandThrowActive && !timedOut) return;
  if (blocked) return;
  returning_ = true;
  returnStartTime_ = now;
  // Has to be cleared before the switch, which SelectWeapon refuses while it is set.
  pullGrenadeState = false;
  StartCoroutine(SelectWeapon(throwFromWeapon_, false, true), "SelectWeapon");
  // Cleared only after the switch has begun: SelectWeapon reads it before its wait to leave out
  // the change sound and the camera animation.
  offhandThrowActive = false;
  grenadeThrownState = false;
}

void PlayerWeapons::SelectWeaponByDov(int index) {
  StartCoroutine(SelectWeapon(index, false, false), "SelectWeapon");
}

// Only raises the flag; Update sees it and switches back to the former weapon.
void PlayerWeapons::SetInjectedValue() {
  ++injectionHooks;
  injectionState = true;
}

eng::Routine PlayerWeapons::SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  FPSPlayer* player = FPSPlayerComponent ? FPSPlayerComponent.get() : FPSPlayer::Find();
  FPSRigidBodyWalker* walker = player ? player->FPSWalkerComponent.get() : nullptr;
  Ironsights* sights = player ? player->IronsightsComponent.get() : nullptr;
  CameraControl* rig = Rig();
  eng::Animator* camAnim = rig ? rig->GetComponent<eng::Animator>() : nullptr;

  WeaponBehavior* current = WeaponAt(currentWeapon);
  if (current) current->haveWeapon = true;
  eng::Animator* currentAnim = current ? current->AnimatorComponent.get() : nullptr;
  dropWeapon = false;

  WeaponBehavior* target = WeaponAt(index);
  if (!target) co_return;
  // Slot 0 may be chosen without being held. A weapon with cycleSelect off can be reached only
  // with isOffhandThrow set.
  if ((!target->haveWeapon && index != 0) || (!target->cycleSelect && !isOffhandThrow)) co_return;
  if ((walker && walker->hideWeapon) || pullGrenadeState) co_return;

  // Slot 0 stops counting as held once another weapon is chosen, even if it was marked a moment
  // ago as the current one.
  if (index != 0) {
    if (WeaponBehavior* empty = WeaponAt(0)) empty->haveWeapon = false;
  }
  if (player) player->zoomed = false;
  if (current && current->useLight) {
    for (auto* part : {current->lightConeMesh.get(), current->spot.get(), current->point.get()})
      if (part) part->SetActive(false);
  }
  // A reload cut short on a weapon without a magazine is reset, so its count of loaded bullets
  // starts from zero next time.
  if (current && !current->MagazineWeapon() && sights && sights->reloading) {
    Trigger(current->WeaponAnimatorComponent, "Neutral");
    current->bulletsReloaded = 0;
  }
  if (sights) sights->reloading = false;
  if (current) current->StopCoroutine("Reload");
  switchTime = eng::Time::time();

  float sinceLoad = eng::Time::timeSinceLevelLoad();
  bool running = walker && (walker->canRun || walker->proneMove);
  // The start of a level is kept quiet. A switch at 0.5 s has no sound, lowering or wait, one at
  // 1.5 s has sound and lowering but no wait, and one at 3 s also waits 0.2 s before the weapons
  // are exchanged.
  if (sinceLoad > 1) {
    if (!offhandThrowActive && !displayingGrenade) {
      if (aSource && !changesnd.empty() && kit::SoundOn()) aSource->PlayOneShot(changesnd, 1);
      if (camAnim) {
        camAnim->speed = 1;
        camAnim->SetTrigger("CamSwitch");
      }
    }
    if (current && current->gameObject()->activeSelf()) {
      if (running) {
        Trigger(currentAnim, "SprintBack");
        current->sprintAnimState = true;
      } else {
        Trigger(currentAnim, "Switch");
      }
    }
  }
  if (sinceLoad > 2) {
    if (sights)
      sights->switchMove = (current && current->verticalWeapon && !isOffhandThrow) ? -1.2f : -0.4f;
    co_await eng::WaitForSeconds(0.2f);
  }

  for (int i = 0; i < static_cast<int>(weaponOrder.size()); ++i) {
    WeaponBehavior* w = WeaponAt(i);
    if (!w) continue;
    eng::GameObject* obj = w->gameObject();
    if (i == index) {
      if (sights) {
        sights->gun = w;
        sights->gunObj = obj;
        sights->WeaponBehaviorComponent = w;
      }
      if (player) player->WeaponBehaviorComponent = w;
      if (rig) {
        rig->gun = w;
        rig->CurrentWeaponBehaviorComponent = w;
      }
      CurrentWeaponBehaviorComponent = w;
      obj->SetActive(true);
      if (endOffhandThrow) {
        w->isOffhandThrow = true;
        // Backdating the switch by half a second makes the switching window computed in Update end
        // that much sooner.
        switchTime = eng::Time::time() - 0.5f;
      }
      w->InitializeWeapon();
      PinHands(w);
      currentWeapon = index;
      if (index == kInjectorWeapon && isOffhandThrow) {
        // The injection clock starts only when the injector is really in hand, so a refused switch
        // cannot set off the timeout.
        injectorDrawnTime_ = eng::Time::time();
        ++injectorDraws;
        // The draw asked for "Ready"; left pending it would cut the injection state short,
        // and its end hook would finish the injection a frame after it began.
        if (eng::Animator* a = w->WeaponAnimatorComponent) a->ResetTrigger("Ready");
        Trigger(w->WeaponAnimatorComponent, "Inject");
      }
      eng::vec3 p = w->transform().localPosition();
      // Starts the weapon low so that it comes up into view: local height 0 becomes -0.3, and -0.1
      // becomes -0.5.
      p.y = 2 * p.y - 0.3f;
      w->transform().setLocalPosition(p);
      eng::Animator* anim = w->AnimatorComponent;
      if (eng::Time::timeSinceLevelLoad() <= 2) {
        Trigger(anim, "IdleForward");
      } else {
        if (sights) sights->switchMove = 0;
        if (running) {
          Trigger(anim, "SprintBack");
          w->sprintAnimState = true;
        } else {
          Trigger(anim, "SwitchReverse");
        }
      }
    } else {
      // Brings the put-away weapon back to this object's position, so the lowering above does not
      // build up: left at -0.3, it would start its next draw at -0.9.
      w->transform().setPosition(transform().position());
      if (obj->activeSelf()) {
        Trigger(w->AnimatorComponent, "SprintBack");
        w->sprintAnimState = true;
      }
      w->sprintState = true;
      obj->SetActive(false);
    }
  }
}

}  // namespace game
