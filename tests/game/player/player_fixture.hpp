// The kit's small level with the player's trigger controller, its pick-up buttons and the
// match controller's reward picture, message line, flag ring and panels; items are built
// next to the player and reached by moving him.
#pragma once

#include <string>

#include "engine/anim/animator.hpp"
#include "game/mission/game_controller.hpp"
#include "game/player/pickups.hpp"
#include "game/player/trigger_controller.hpp"
#include "tests/game/kit/kit_fixture.hpp"

namespace player_test {

using eng::GameObject;
using eng::vec3;
using game::CustomCharacterController;
using game::GameConfiguration;
using Offer = game::CustomCharacterController::OfferButton;

// Sets up a playable yard for the item tests: the kit's level, a HUD with the pick-up buttons and
// panels, a grenade weapon and the player's trigger controller, all wired to each other. A test
// calls BuildYard first, since the pointers below are null until then and the helpers need its
// world and player. It then adds items with Item or trigger boxes with Zone, and moves the player
// with StandAt. The pointers only refer to objects that live in the world.
class PlayerYard : public kit_test::KitWorld {
 protected:
  CustomCharacterController* ccc = nullptr;
  GameObject* healthBtn = nullptr;
  GameObject* grenadeBtn = nullptr;
  GameObject* weaponBtn = nullptr;
  GameObject* grenadeThrow = nullptr;
  eng::ui::Button* medKit = nullptr;
  eng::ui::Image* reward = nullptr;
  eng::ui::Text* message = nullptr;
  eng::ui::Image* ring = nullptr;
  GameObject* giftPanel = nullptr;
  GameObject* weaponPanel = nullptr;
  game::WeaponBehavior* grenade = nullptr;

  // The level, past its frozen start, with the player at the origin.
  void BuildYard() {
    // Comes first, because the player, stat and weapons used below are the level's own.
    BuildLevel();
    GameObject* hud = world.CreateObject("HUD");
    healthBtn = Hidden(hud, "PickupHealth");
    grenadeBtn = Hidden(hud, "PickupGrenade");
    weaponBtn = Hidden(hud, "PickupWeapon");
    grenadeThrow = world.CreateObject("ThrowGrenade", &hud->transform());
    grenadeThrow->AddComponent<eng::ui::RectTransform>();
    grenadeThrow->AddComponent<eng::ui::TouchButton>();
    GameObject* kitBtn = world.CreateObject("MedKit", &hud->transform());
    kitBtn->AddComponent<eng::ui::RectTransform>();
    kitBtn->AddComponent<eng::ui::Image>();
    medKit = kitBtn->AddComponent<eng::ui::Button>();
    auto* pulse = kitBtn->AddComponent<eng::Animator>();
    // Starts switched off, so a test can tell when the controller sets it going.
    pulse->SetEnabled(false);

    GameObject* rewardObj = Hidden(hud, "PickupReward");
    // The picture's resting place, which tests compare with to see it rise and return.
    rewardObj->AddComponent<eng::ui::RectTransform>()->anchoredPosition = {0, -220};
    reward = rewardObj->AddComponent<eng::ui::Image>();
    GameObject* line = world.CreateObject("CollectedText", &hud->transform());
    line->AddComponent<eng::ui::RectTransform>();
    message = line->AddComponent<eng::ui::Text>();
    line->AddComponent<game::CollectedTextTimer>();
    GameObject* ringObj = Hidden(hud, "FlagRing");
    ringObj->AddComponent<eng::ui::RectTransform>();
    ring = ringObj->AddComponent<eng::ui::Image>();
    giftPanel = Hidden(hud, "WeaponGiftPanel");
    weaponPanel = Hidden(hud, "WeaponSelectionPanel");
    stat->onPickupShow = reward;
    stat->CollectedText = message;
    stat->flagImage = ring;
    stat->weaponGiftPanel = giftPanel;
    stat->weaponSelectionPanel = weaponPanel;
    stat->flagFillImageSpeed = 0.5f;

    GameObject* g = world.CreateObject("Grenade", &weapons->transform());
    grenade = g->AddComponent<game::WeaponBehavior>();
    grenade->weaponNumber = 11;
    grenade->ammo = 0;
    // Weapon number 11 is also its index in weaponOrder, so the list needs 12 entries, 0 to 11.
    // Added entries without a weapon stay null.
    weapons->weaponOrder.resize(12);
    weapons->weaponOrder[11] = g;
    player->grenadeWeaponBehavior = grenade;

    // Added to the player's own object, with its references filled in before Begin runs the level.
    ccc = player->gameObject()->AddComponent<CustomCharacterController>();
    ccc->fpSPlayer = player;
    ccc->playerWeapons = weapons;
    ccc->medicKitUIAnimator = pulse;
    ccc->pickupHealthBtn = healthBtn;
    ccc->pickupGrenadeBtn = grenadeBtn;
    ccc->pickUpWeaponBtn = weaponBtn;
    ccc->grenadeButton = grenadeThrow;
    ccc->onPickupImages = {"ui/coin", "ui/grenade", "ui/health"};
    // Last, so that the first frames already find the HUD, the grenade and the controller
    // connected.
    Begin();
  }

  // A trigger sphere with an item component, `z` units ahead of the origin.
  template <class T>
  T* Item(const std::string& name, float z, const std::string& tag = "Untagged", float radius = 1) {
    GameObject* go = world.CreateObject(name);
    go->tag = tag;
    go->transform().setPosition({0, 0, z});
    auto* zone = go->AddComponent<eng::SphereCollider>();
    zone->isTrigger = true;
    zone->radius = radius;
    // Returns the component and not the object, so a test can set amounts before the first step.
    return go->AddComponent<T>();
  }
  GameObject* Zone(const std::string& name, const std::string& tag, float z) {
    GameObject* go = world.CreateObject(name);
    go->tag = tag;
    go->transform().setPosition({0, 0, z});
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->isTrigger = true;
    // Reaches 1 unit to either side of z, so standing at z is well inside.
    box->size = {2, 3, 2};
    return go;
  }

  // Moves the player and lets a few physics steps see it.
  void StandAt(float z, int frames = 3) {
    // Places the player directly, so he doesn't pass through items lying on the way.
    player->transform().setPosition({0, 0, z});
    Run(frames);
  }
  // Far behind the origin, while items and zones are placed ahead of it.
  void Leave() { StandAt(-50); }

  static int Stored(const std::string& key) {
    // -1 stands for a key that isn't stored, which keeps it apart from a stored 0.
    return GameConfiguration::GetIntegerKeyValue(key, -1);
  }
  // A destroyed object can exist until the end of its frame, so a pending destruction counts as
  // gone too.
  static bool Gone(const eng::Ref<GameObject>& go) { return !go || go->destroyPending(); }

 private:
  GameObject* Hidden(GameObject* parent, const std::string& name) {
    GameObject* go = world.CreateObject(name, &parent->transform());
    // Switches off only this object's own flag; the HUD above it stays on, so activeSelf shows
    // when the game turns it on.
    go->SetActive(false);
    return go;
  }
};

}  // namespace player_test
