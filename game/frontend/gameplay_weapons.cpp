/*
 * Decides which guns the player may pick during a match, on two lists that number their buttons
 * alike: button i stands for kit weapon i + 1. Both refresh their buttons when enabled and check
 * again when a choice arrives. The weapon list passes an owned gun to the player's controller,
 * while the gift box marks the gun as carried in the inventory, selects it and closes.
 */
#include "game/frontend/gameplay_weapons.hpp"

#include <spdlog/spdlog.h>

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/frontend/weapons_data.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/weapon_ownership.hpp"
#include "game/match/game_stat.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

// A second list destroys itself while the first is active in the scene; an inactive holder is
// replaced instead, so the live list is the registered one.
void GamePlayWeaponSelection::Awake() {
  if (instance && instance.get() != this && instance->gameObject()->activeInHierarchy()) {
    world().Destroy(gameObject());
    return;
  }
  instance = eng::Ref<GamePlayWeaponSelection>(this);
}

void GamePlayWeaponSelection::OnDestroy() {
  if (instance.get() == this) instance = {};
}

void GamePlayWeaponSelection::OnEnable() {
  CheckWeapons();
}

void GamePlayWeaponSelection::CheckWeapons() {
  const WeaponsData& data = WeaponsData::Shared();
  for (size_t i = 0; i < weaponButtons.size(); ++i) {
    // The data list counts from 0 and the ownership check from 1; a button past the data gets an
    // empty name.
    const WeaponsData::Weapons* w = data.At(static_cast<int>(i));
    if (weaponButtons[i].gunNameText) weaponButtons[i].gunNameText->SetText(w ? w->weaponName : "");
    if (weaponButtons[i].mainButton)
      weaponButtons[i].mainButton->interactable =
          kit::IsWeaponOwned(eng::Prefs::current(), data, static_cast<int>(i) + 1);
  }
}

void GamePlayWeaponSelection::SwitchWeapon(int g) {
  if (!kit::IsWeaponOwned(eng::Prefs::current(), g)) return;
  if (CustomCharacterController* c = CustomCharacterController::instance.get())
    c->SwitchUnlockedWeapons(g);
}

void WeaponBoxGift::Reflect(eng::Reflector<WeaponBoxGift>& r) {
  r.Field("weaponButtons", &WeaponBoxGift::weaponButtons)
      .Field("playerWeapons", &WeaponBoxGift::playerWeapons)
      .Method("CheckWeapons", &WeaponBoxGift::CheckWeapons)
      .Method("SelectWeapon", &WeaponBoxGift::SelectWeapon);
}

void WeaponBoxGift::OnEnable() {
  CheckWeapons();
}

void WeaponBoxGift::CheckWeapons() {
  for (size_t i = 0; i < weaponButtons.size(); ++i)
    if (weaponButtons[i].mainButton)
      weaponButtons[i].mainButton->interactable =
          weaponButtons[i].isUnlockForBox ||
          kit::IsWeaponOwned(eng::Prefs::current(), static_cast<int>(i) + 1);
}

void WeaponBoxGift::SelectWeapon(int index) {
  // Index 0 would wrap to a huge value here, so the test below checks index >= 1 before i is used.
  const size_t i = static_cast<size_t>(index - 1);
  const bool offered =
      index >= 1 && i < weaponButtons.size() &&
      (weaponButtons[i].isUnlockForBox || kit::IsWeaponOwned(eng::Prefs::current(), index));
  if (!offered) {
    spdlog::warn("gift box: weapon {} is not offered", index);
    return;
  }
  // An inventory set in the scene wins; the player's own is looked up only without one.
  PlayerWeapons* inv = playerWeapons.get();
  if (!inv) {
    if (FPSPlayer* p = FPSPlayer::Find()) inv = p->PlayerWeaponsComponent.get();
  }
  // The box gives the gun for this match: the switch needs it in hand, not in the store.
  if (inv) {
    if (WeaponBehavior* w = inv->WeaponAt(index)) w->haveWeapon = true;
    inv->SelectWeaponByDov(index);
    lastGiven = index;
  } else {
    spdlog::warn("gift box: no weapon inventory to give weapon {} to", index);
  }
  // The box closes even when no inventory was found, while a refused index returned earlier and
  // leaves it open.
  gameObject()->SetActive(false);
  if (GameStat* g = GameStat::instance.get(); g && g->gameObject()->activeInHierarchy())
    g->GiftBoxesState(false);
}

}  // namespace game
