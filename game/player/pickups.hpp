// Collectable items. For now each item can be removed by time (the dropping enemy starts
// that); collecting them by touch and by the use action is still to come.
#pragma once

#include <string>

#include "engine/core/component.hpp"

namespace game {

class FPSPlayer;
class WeaponBehavior;
class PlayerWeapons;

// Shared by every item: sounds, pool release and the timed removal.
class PickupItem : public eng::Behaviour {
  SL_COMPONENT(PickupItem)
 public:
  bool removeOnUse = true;
  std::string pickupSound;
  float startTime = 0;

  // Removes the item once `waitTime` scaled seconds have passed.
  eng::Routine DestroyWeapon(float waitTime);
  // Hands pooled children (decals, arrows) back before the item goes.
  void FreePooledObjects();

  static void Reflect(eng::Reflector<PickupItem>& r);

 protected:
  virtual void OnTimedOut() {}
};

class AmmoPickup : public PickupItem {
  SL_COMPONENT(AmmoPickup)
 public:
  std::string fullSound;
  int weaponNumber = 0;
  int ammoToAdd = 1;
  int objectPoolIndex = 0;
  eng::Ref<eng::GameObject> weaponObj;
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;

  static void Reflect(eng::Reflector<AmmoPickup>& r);

 protected:
  void OnTimedOut() override;
};

class HealthPickup : public PickupItem {
  SL_COMPONENT(HealthPickup)
 public:
  std::string fullSound;
  float healthToAdd = 25;
  eng::Ref<FPSPlayer> FPSPlayerComponent;

  static void Reflect(eng::Reflector<HealthPickup>& r);

 protected:
  void OnTimedOut() override;
};

class CoinPickup : public PickupItem {
  SL_COMPONENT(CoinPickup)
 public:
  static void Reflect(eng::Reflector<CoinPickup>& r);
};

class PickupCoins : public PickupItem {
  SL_COMPONENT(PickupCoins)
 public:
  int CoinstoAdd = 50;
  eng::Ref<FPSPlayer> FPSPlayerComponent;

  static void Reflect(eng::Reflector<PickupCoins>& r);
};

class BulletsAllpickup : public PickupItem {
  SL_COMPONENT(BulletsAllpickup)
 public:
  int ammoToAdd = 1;
  int objectPoolIndex = 0;
  eng::Ref<eng::GameObject> weaponObj;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;

  static void Reflect(eng::Reflector<BulletsAllpickup>& r);
};

}  // namespace game
