// The player's trigger controller: what the player walks into (pickups, the gift box, the
// level's final destination, doors and capture flags), the flag ring, the pick-up buttons'
// grants with their reward picture, the medical-kit stock and refill, and the switch
// between unlocked weapons.
//
// Each pick-up button has at most one item on offer. A grant needs a live item of its own
// kind on offer and consumes it; a press with nothing on offer does nothing. An item that
// goes away while the player stands in it (grant, touch, timeout, pool) never hears its own
// trigger exit, so every removal withdraws its offer here (`Withdraw`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class Animator;
class AudioSource;
class Collider;
struct Collision;
}  // namespace eng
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

  static constexpr float kRefillWait = 2;
  static constexpr float kRefillRest = 1;
  static constexpr float kRefillHitPoints = 100;
  static constexpr float kRewardRise = 200;
  static constexpr float kRewardHold = 0.2f;

  // The pick-up buttons that offer an item.
  enum class OfferButton { Health, Grenade };

  eng::Ref<eng::Animator> medicKitUIAnimator;
  eng::Ref<eng::ui::Image> medicKitImage;    // from the animator's object
  eng::Ref<eng::ui::Button> medicKitButton;  // from the animator's object
  eng::Ref<eng::ui::Text> medicKitText;
  int totalMedicKitsAvailable = 0;
  eng::Ref<eng::AudioSource> flagCapturedSound;
  int flagCapturedNumbers = 0;  // infinite mode only
  eng::Ref<FPSPlayer> fpSPlayer;
  eng::Ref<PlayerWeapons> playerWeapons;
  eng::Ref<eng::GameObject> toDestroyPickup;  // the item offered last
  eng::Ref<WeaponPickup> weaponToPickup;
  eng::Ref<eng::GameObject> grenadeButton;
  eng::Ref<eng::GameObject> pickupHealthBtn;
  eng::Ref<eng::GameObject> pickupGrenadeBtn;
  eng::Ref<eng::GameObject> pickUpWeaponBtn;
  eng::vec3 originalPositionPickupImage{0, 0, 0};
  std::vector<std::string> onPickupImages;  // reward sprites: 0 coin, 1 grenade, 2 health
  int totalCoinsPickedUp = 0;
  int CrntGun = 1;

  // The ring's fill, 0 to 1, while the player stands in a flag's zone.
  float flagFill = 0;
  // Captures in any mode, for the run's summary.
  int flagsCaptured = 0;

  void SingleTon();
  void GunPickup();
  void HealthPickup();
  void GrenadePickup();
  void CoinPickup();
  void RefillPlayerHealth();
  void SwitchUnlockedWeapons(int gunIndex);

  // The item's button shows and the item becomes that button's offer (and the last one).
  void Offer(OfferButton button, eng::GameObject* item);
  // The item leaves: a button offering it hides and forgets it.
  void Withdraw(const eng::GameObject* item);
  // The item currently offered on that button, or null.
  eng::GameObject* Offered(OfferButton button) const;
  bool refilling() const { return refilling_; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;
  void OnCollisionEnter(const eng::Collision& c) override;

  static void Reflect(eng::Reflector<CustomCharacterController>& r);

 private:
  eng::Routine Refill();
  eng::Routine PickupImageWait();
  // Records the picture's place, shows it (with `sprite` unless empty), plays "reward" and
  // starts the animation.
  void ShowReward(const std::string& sprite, bool showImage);
  void ShowKits();
  void FlagStep(eng::GameObject* flag);
  void ResetFlagRing();
  bool FlagSpeedUsable();
  // Stand-in for the weapon list's ownership: the weapon's own flag.
  bool WeaponUnlocked(int gunIndex) const;
  // The live offer of `button`, if its item still carries the component that grants it.
  eng::GameObject* LiveOffer(OfferButton button) const;
  void Consume(OfferButton button);
  void LogMissingComponent(const eng::GameObject* go, const char* component);

  eng::Ref<eng::GameObject> healthOffer_;
  eng::Ref<eng::GameObject> grenadeOffer_;
  bool refilling_ = false;
  bool flagSpeedLogged_ = false;
  std::vector<uint64_t> loggedObjects_;
};

}  // namespace game
