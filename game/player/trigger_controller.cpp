#include "game/player/trigger_controller.hpp"

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

void CustomCharacterController::Reflect(eng::Reflector<CustomCharacterController>& r) {
  r.Field("medicKitText", &CustomCharacterController::medicKitText)
      .Field("medicKitButton", &CustomCharacterController::medicKitButton)
      .Field("fpSPlayer", &CustomCharacterController::fpSPlayer)
      .Field("playerWeapons", &CustomCharacterController::playerWeapons)
      .Field("grenadeButton", &CustomCharacterController::grenadeButton)
      .Field("pickupHealthBtn", &CustomCharacterController::pickupHealthBtn)
      .Field("pickupGrenadeBtn", &CustomCharacterController::pickupGrenadeBtn)
      .Field("pickUpWeaponBtn", &CustomCharacterController::pickUpWeaponBtn)
      .Method("GunPickup", &CustomCharacterController::GunPickup)
      .Method("HealthPickup", &CustomCharacterController::HealthPickup)
      .Method("GrenadePickup", &CustomCharacterController::GrenadePickup)
      .Method("CoinPickup", &CustomCharacterController::CoinPickup)
      .Method("RefillPlayerHealth", &CustomCharacterController::RefillPlayerHealth)
      .Method("SwitchUnlockedWeapons", &CustomCharacterController::SwitchUnlockedWeapons);
}

void CustomCharacterController::SingleTon() {
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
}

void CustomCharacterController::Awake() {
  SingleTon();
}

void CustomCharacterController::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void CustomCharacterController::Start() {
  if (!fpSPlayer) fpSPlayer = GetComponent<FPSPlayer>();
  if (!playerWeapons) playerWeapons = world().FindObjectOfType<PlayerWeapons>();
  totalMedicKitsAvailable =
      GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, 0);
  ShowKits();
  CrntGun = GameConfiguration::GetIntegerKeyValue("Selected_Gun", 1);
}

void CustomCharacterController::ShowKits() {
  kit::SetText(medicKitText, std::to_string(totalMedicKitsAvailable));
}

void CustomCharacterController::GunPickup() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlaySound("reward");
  if (WeaponPickup* offered = weaponToPickup) offered->GunPickup();
  weaponToPickup.reset();
  if (toDestroyPickup) world().Destroy(toDestroyPickup.get());
  toDestroyPickup.reset();
  if (pickUpWeaponBtn) pickUpWeaponBtn->SetActive(false);
}

void CustomCharacterController::HealthPickup() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlaySound("reward");
  totalMedicKitsAvailable = GameConfiguration::SaturatingAdd(totalMedicKitsAvailable, 1);
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, totalMedicKitsAvailable);
  ShowKits();
  if (toDestroyPickup) world().Destroy(toDestroyPickup.get());
  toDestroyPickup.reset();
}

void CustomCharacterController::GrenadePickup() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlaySound("reward");
  if (FPSPlayer* p = fpSPlayer) p->PickupGrenade();
  if (toDestroyPickup) world().Destroy(toDestroyPickup.get());
  toDestroyPickup.reset();
}

void CustomCharacterController::CoinPickup() {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlaySound("reward");
  ++totalCoinsPickedUp;
}

void CustomCharacterController::RefillPlayerHealth() {
  if (totalMedicKitsAvailable < 1) return;
  if (FPSPlayer* p = fpSPlayer) {
    if (InputControl* in = p->InputComponent) in->SetValueInjectHold(true);
  }
  kit::SetInteractable(medicKitButton, false);
  if (grenadeButton) grenadeButton->SetActive(false);
  StartCoroutine(Refill(), "Refill");
}

eng::Routine CustomCharacterController::Refill() {
  co_await eng::WaitForSeconds(2);
  if (FPSPlayer* p = fpSPlayer) {
    p->hitPoints = 100;
    p->maximumHitPoints = 100;
    kit::SetFill(p->newHealthBarFillImage, 1);
    kit::SetFill(p->newHealthBarFillImage2, 1);
  }
  --totalMedicKitsAvailable;
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT,
                                        totalMedicKitsAvailable > 0 ? totalMedicKitsAvailable : 0);
  ShowKits();
  co_await eng::WaitForSeconds(1);
  kit::SetInteractable(medicKitButton, true);
  if (grenadeButton) grenadeButton->SetActive(true);
}

void CustomCharacterController::SwitchUnlockedWeapons(int gunIndex) {
  if (GameStat::instance && GameStat::instance->zoomImage &&
      GameStat::instance->zoomImage->activeInHierarchy())
    GameStat::instance->zoomImage->SetActive(false);
  // Ownership of weapon g is read from the weapon list of the weapon screen, which is
  // not part of this scene yet; the weapon's own flag stands in for it.
  PlayerWeapons* inv = playerWeapons;
  if (inv) {
    if (auto* w = inv->WeaponAt(gunIndex); w && w->haveWeapon) CrntGun = gunIndex;
  }
  if (GameStat::instance) GameStat::instance->WeaponSelectionPanel();
  if (inv) inv->SelectWeaponByDov(CrntGun);
  if (ZarvoSoundManager::_instance && kit::SoundOn())
    ZarvoSoundManager::_instance->PlayBtnClickSound();
}

}  // namespace game
