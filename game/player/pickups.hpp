// Collectable items: ammunition for one weapon, health, a coin token, a coin pack and
// ammunition for the weapon in hand. They are collected by touch (through the player's
// trigger controller, or by the token itself), by a pick-up button while the player stands
// in them, or by the kit's use action (idle on phones, but answered).
//
// Every way an item goes (collected, timed out, handed back to the pool) runs `Remove` or
// `Recycle`, which hand pooled children back and withdraw the item's button offer: an item
// removed under the player never hears its own trigger exit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class Collider;
}

namespace game {

class FPSPlayer;
class WeaponBehavior;
class PlayerWeapons;

// Shared by every item: sounds, messages, pool release and the timed removal.
class PickupItem : public eng::Behaviour {
  SL_COMPONENT(PickupItem)
 public:
  static constexpr float kPackStay = 6;  // coin and bullet packs remove themselves

  eng::Transform* myTransform = nullptr;
  bool removeOnUse = true;
  std::string pickupSound;
  float startTime = 0;

  // Removes the item once more than `waitTime` scaled seconds have passed.
  eng::Routine DestroyWeapon(float waitTime);
  // Hands pooled children (bullet marks, arrows) back before the item goes.
  void FreePooledObjects();

  void Awake() override;

  static void Reflect(eng::Reflector<PickupItem>& r);

  // The message line of the match controller, when there is one.
  static void ShowMessage(const std::string& text);
  // Pooled children released (with removeOnUse, or `always`), offer withdrawn, destroyed.
  void Remove(bool always = false);
  // Pooled children released, offer withdrawn, back to pool entry `index` (0: destroyed).
  void Recycle(int index);

 protected:
  void PlayHere(const std::string& clip);
  // Physics stops the item's solid colliders from pushing the player's capsule.
  void IgnorePlayerCapsule();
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

  // A weapon of its number was found on the player.
  bool bound() const;
  // The use action's form.
  void PickUpItem();

  void Start() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Reflect(eng::Reflector<AmmoPickup>& r);

 private:
  bool warned_ = false;
};

class HealthPickup : public PickupItem {
  SL_COMPONENT(HealthPickup)
 public:
  std::string fullSound;
  float healthToAdd = 25;
  eng::Ref<FPSPlayer> FPSPlayerComponent;

  // Touch ("pickuphealthkit"): heals and always goes, also at full health.
  void PickUpItem();
  // The use action's form, with the player's object: nothing but the full sound at full
  // health.
  void PickUpItemBy(eng::GameObject* user);
  // Touch items are collected on contact and offer no button.
  bool touchItem() const;

  void Start() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Reflect(eng::Reflector<HealthPickup>& r);
};

// A coin token: reacts to the player's collider itself.
class CoinPickup : public PickupItem {
  SL_COMPONENT(CoinPickup)
 public:
  void OnTriggerEnter(eng::Collider& other) override;

  static void Reflect(eng::Reflector<CoinPickup>& r);
};

class PickupCoins : public PickupItem {
  SL_COMPONENT(PickupCoins)
 public:
  int CoinstoAdd = 50;
  eng::Ref<FPSPlayer> FPSPlayerComponent;

  void PickUpItem();

  void Start() override;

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

  void PickUpItem();

  void Start() override;

  static void Reflect(eng::Reflector<BulletsAllpickup>& r);
};

// Hides the message line it sits on a while after each message.
class CollectedTextTimer : public eng::Behaviour {
  SL_COMPONENT(CollectedTextTimer)
 public:
  float showTime = 1.5f;

  void Restart();

  void OnEnable() override;
  void Update() override;

  static void Reflect(eng::Reflector<CollectedTextTimer>& r);

 private:
  float shownAt_ = 0;
};

// A flag's marks on the minimap: its marker and its circle area, hidden on capture.
class MinimapMarker : public eng::Behaviour {
  SL_COMPONENT(MinimapMarker)
 public:
  eng::Ref<eng::GameObject> marker;
  eng::Ref<eng::GameObject> circle;

  void Hide();

  static void Reflect(eng::Reflector<MinimapMarker>& r);
};

// On a soldier: picks the item he leaves when he dies (his CharacterDamage's gunItem) from
// `items` when he wakes, each soldier the next in turn, so soldiers of one template drop
// different things.
class RandomDrop : public eng::Behaviour {
  SL_COMPONENT(RandomDrop)
 public:
  std::vector<eng::Ref<eng::GameObject>> items;

  void Awake() override;

  static void Reflect(eng::Reflector<RandomDrop>& r);
};

// --check-content: negative amounts on items, naming file, object and field.
std::vector<std::string> CheckPickupContent(const std::filesystem::path& contentDir);

}  // namespace game
