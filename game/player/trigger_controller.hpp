// The player's trigger controller: the medical-kit stock and refill, and the pick-up
// buttons' grants. Flags, doors and the touch pickups are still to come.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Text;
class Button;
class Image;
}  // namespace eng::ui

namespace game {

class FPSPlayer;
class PlayerWeapons;
class WeaponPickup;

class CustomCharacterController : public eng::Behaviour {
  SL_COMPONENT(CustomCharacterController)
 public:
  static inline eng::Ref<CustomCharacterController> instance;

  eng::Ref<eng::ui::Text> medicKitText;
  eng::Ref<eng::ui::Button> medicKitButton;
  int totalMedicKitsAvailable = 0;
  int flagCapturedNumbers = 0;
  eng::Ref<FPSPlayer> fpSPlayer;
  eng::Ref<PlayerWeapons> playerWeapons;
  eng::Ref<eng::GameObject> toDestroyPickup;
  eng::Ref<WeaponPickup> weaponToPickup;
  eng::Ref<eng::GameObject> grenadeButton;
  eng::Ref<eng::GameObject> pickupHealthBtn;
  eng::Ref<eng::GameObject> pickupGrenadeBtn;
  eng::Ref<eng::GameObject> pickUpWeaponBtn;
  int totalCoinsPickedUp = 0;
  int CrntGun = 1;

  void SingleTon();
  void GunPickup();
  void HealthPickup();
  void GrenadePickup();
  void CoinPickup();
  void RefillPlayerHealth();
  void SwitchUnlockedWeapons(int gunIndex);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<CustomCharacterController>& r);

 private:
  eng::Routine Refill();
  void ShowKits();
};

}  // namespace game
