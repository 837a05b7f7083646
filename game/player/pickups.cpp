#include "game/player/pickups.hpp"

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

void PickupItem::Reflect(eng::Reflector<PickupItem>& r) {
  r.Field("removeOnUse", &PickupItem::removeOnUse)
      .Field("pickupSound", &PickupItem::pickupSound)
      .Method("FreePooledObjects", &PickupItem::FreePooledObjects);
}

eng::Routine PickupItem::DestroyWeapon(float waitTime) {
  startTime = eng::Time::time();
  while (eng::Time::time() <= startTime + waitTime) co_await eng::NextFrame{};
  FreePooledObjects();
  OnTimedOut();
  world().Destroy(gameObject());
}

// Pooled decals and arrows are not children of items yet; nothing to hand back.
void PickupItem::FreePooledObjects() {}

void AmmoPickup::Reflect(eng::Reflector<AmmoPickup>& r) {
  r.Base<PickupItem>()
      .Field("fullSound", &AmmoPickup::fullSound)
      .Field("weaponNumber", &AmmoPickup::weaponNumber)
      .Field("ammoToAdd", &AmmoPickup::ammoToAdd)
      .Field("objectPoolIndex", &AmmoPickup::objectPoolIndex);
}

void AmmoPickup::OnTimedOut() {
  if (auto* ccc = CustomCharacterController::instance.get(); ccc && ccc->pickupGrenadeBtn)
    ccc->pickupGrenadeBtn->SetActive(false);
}

void HealthPickup::Reflect(eng::Reflector<HealthPickup>& r) {
  r.Base<PickupItem>()
      .Field("fullSound", &HealthPickup::fullSound)
      .Field("healthToAdd", &HealthPickup::healthToAdd);
}

void HealthPickup::OnTimedOut() {
  if (auto* ccc = CustomCharacterController::instance.get(); ccc && ccc->pickupHealthBtn)
    ccc->pickupHealthBtn->SetActive(false);
}

void CoinPickup::Reflect(eng::Reflector<CoinPickup>& r) {
  r.Base<PickupItem>();
}

void PickupCoins::Reflect(eng::Reflector<PickupCoins>& r) {
  r.Base<PickupItem>().Field("CoinstoAdd", &PickupCoins::CoinstoAdd);
}

void BulletsAllpickup::Reflect(eng::Reflector<BulletsAllpickup>& r) {
  r.Base<PickupItem>()
      .Field("ammoToAdd", &BulletsAllpickup::ammoToAdd)
      .Field("objectPoolIndex", &BulletsAllpickup::objectPoolIndex);
}

}  // namespace game
