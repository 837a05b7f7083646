// In a match: the weapon list (a button per listed gun, usable exactly for owned guns) and
// the gift box's list (also usable for guns the box gives without owning them).
#pragma once

#include <vector>

#include "engine/core/component.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/text.hpp"
#include "game/kit/player_weapons.hpp"

namespace game {

class GamePlayWeaponSelection : public eng::Behaviour {
  SL_COMPONENT(GamePlayWeaponSelection)
 public:
  static inline eng::Ref<GamePlayWeaponSelection> instance;
  struct WeaponButtons {
    eng::Ref<eng::Button> mainButton;
    eng::Ref<eng::Text> gunNameText;
    static void Reflect(eng::Reflector<WeaponButtons>& r) {
      r.Field("mainButton", &WeaponButtons::mainButton)
          .Field("gunNameText", &WeaponButtons::gunNameText);
    }
  };
  std::vector<WeaponButtons> weaponButtons;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  void CheckWeapons();
  // Button g: the player's controller switches to kit weapon g when he owns it.
  void SwitchWeapon(int g);

  static void Reflect(eng::Reflector<GamePlayWeaponSelection>& r) {
    r.Field("weaponButtons", &GamePlayWeaponSelection::weaponButtons)
        .Method("CheckWeapons", &GamePlayWeaponSelection::CheckWeapons)
        .Method("SwitchWeapon", &GamePlayWeaponSelection::SwitchWeapon);
  }
};

class WeaponBoxGift : public eng::Behaviour {
  SL_COMPONENT(WeaponBoxGift)
 public:
  struct WeaponButtons {
    eng::Ref<eng::Button> mainButton;
    bool isUnlockForBox = false;
    static void Reflect(eng::Reflector<WeaponButtons>& r) {
      r.Field("mainButton", &WeaponButtons::mainButton)
          .Field("isUnlockForBox", &WeaponButtons::isUnlockForBox);
    }
  };
  std::vector<WeaponButtons> weaponButtons;
  eng::Ref<PlayerWeapons> playerWeapons;
  // The kit weapon the box last gave (0: none yet).
  int lastGiven = 0;

  void OnEnable() override;
  void CheckWeapons();
  // Button i gives kit weapon i + 1 for the match.
  void SelectWeapon(int index);

  static void Reflect(eng::Reflector<WeaponBoxGift>& r);
};

}  // namespace game
