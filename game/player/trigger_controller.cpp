/*
 * Handles what the player walks into and the buttons that follow from it. Trigger entry dispatches
 * on the object's tag: touch items are collected at once, while other items call Offer, which
 * shows a button and remembers the item until it is consumed or withdrawn. Staying in a flag's
 * trigger fills a ring, and leaving it empties the ring. Rewards share one image animated by
 * PickupImageWait. Medical kits are counted here and saved with each change, and weapon switching
 * goes through a check of what is unlocked.
 */
#include "game/player/trigger_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/collision.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/kit/weapon_ownership.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/player/pickups.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {

void Play(const char* sound) {
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlaySound(sound);
}

eng::ui::RectTransform* RectOf(eng::ui::Image* image) {
  return image ? image->GetComponent<eng::ui::RectTransform>() : nullptr;
}

// Reads the anchored position for a canvas image and the local position otherwise. SetPlace makes
// the same choice, so a place read here can be written back unchanged.
eng::vec3 PlaceOf(eng::ui::Image* image) {
  if (auto* rt = RectOf(image)) return {rt->anchoredPosition, 0};
  return image ? image->transform().localPosition() : eng::vec3(0);
}

void SetPlace(eng::ui::Image* image, eng::vec3 p) {
  if (auto* rt = RectOf(image))
    rt->anchoredPosition = {p.x, p.y};
  else if (image)
    image->transform().setLocalPosition(p);
}

// Accepts null and skips calls that would change nothing, so callers need not track what is shown.
void Show(eng::GameObject* go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}

}  // namespace

void CustomCharacterController::Reflect(eng::Reflector<CustomCharacterController>& r) {
  r.Field("medicKitUIAnimator", &CustomCharacterController::medicKitUIAnimator)
      .Field("medicKitImage", &CustomCharacterController::medicKitImage)
      .Field("medicKitButton", &CustomCharacterController::medicKitButton)
      .Field("medicKitText", &CustomCharacterController::medicKitText)
      .Field("flagCapturedSound", &CustomCharacterController::flagCapturedSound)
      .Field("fpSPlayer", &CustomCharacterController::fpSPlayer)
      .Field("playerWeapons", &CustomCharacterController::playerWeapons)
      .Field("grenadeButton", &CustomCharacterController::grenadeButton)
      .Field("pickupHealthBtn", &CustomCharacterController::pickupHealthBtn)
      .Field("pickupGrenadeBtn", &CustomCharacterController::pickupGrenadeBtn)
      .Field("pickUpWeaponBtn", &CustomCharacterController::pickUpWeaponBtn)
      .Field("onPickupImages", &CustomCharacterController::onPickupImages)
      .Method("GunPickup", &CustomCharacterController::GunPickup)
      .Method("HealthPickup", &CustomCharacterController::HealthPickup)
      .Method("GrenadePickup", &CustomCharacterController::GrenadePickup)
      .Method("CoinPickup", &CustomCharacterController::CoinPickup)
      .Method("RefillPlayerHealth", &CustomCharacterController::RefillPlayerHealth)
      .Method("SwitchUnlockedWeapons", &CustomCharacterController::SwitchUnlockedWeapons)
      .Coroutine("PickupImageWait", &CustomCharacterController::PickupImageWait);
}

// ---- creation ----

void CustomCharacterController::SingleTon() {
  // The first controller keeps the place; a later one destroys its whole game object, not just
  // this component.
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
  // A rejected duplicate is destroyed too, and must not clear the reference to the controller that
  // stayed.
  if (instance.get() == this) instance.reset();
}

void CustomCharacterController::Start() {
  // An image or button found on the animator's object replaces the one set in the scene.
  if (eng::Animator* pulse = medicKitUIAnimator) {
    if (auto* img = pulse->GetComponent<eng::ui::Image>()) medicKitImage = img;
    if (auto* btn = pulse->GetComponent<eng::ui::Button>()) medicKitButton = btn;
  }
  if (!fpSPlayer) fpSPlayer = GetComponent<FPSPlayer>();
  if (!playerWeapons) playerWeapons = world().FindObjectOfType<PlayerWeapons>();
  // A damaged store can hold a negative stock; it counts as none.
  totalMedicKitsAvailable =
      std::max(0, GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, 0));
  ShowKits();
  CrntGun = GameConfiguration::GetIntegerKeyValue("Selected_Gun", 1);
}

void CustomCharacterController::ShowKits() {
  kit::SetText(medicKitText, std::to_string(totalMedicKitsAvailable));
}

void CustomCharacterController::LogMissingComponent(const eng::GameObject* go,
                                                    const char* component) {
  // Remembers object ids, so each object is reported once however often the player walks through
  // it.
  if (std::find(loggedObjects_.begin(), loggedObjects_.end(), go->id()) != loggedObjects_.end())
    return;
  loggedObjects_.push_back(go->id());
  std::string msg = "\"";
  msg += eng::PathOf(go);
  msg += "\" is tagged \"";
  msg += go->tag;
  msg += "\" but has no ";
  msg += component;
  msg += "; ignored";
  eng::Debug::LogWarning(msg);
}

// ---- what the player walks into ----

void CustomCharacterController::OnTriggerEnter(eng::Collider& other) {
  eng::GameObject* go = other.gameObject();
  // This is a reference into the object, so retagging the object below changes it as well. That
  // happens only in a branch after which nothing is compared any more.
  const std::string& tag = go->tag;
  if (tag == "pickuphealthkit") {
    if (auto* item = go->GetComponent<game::HealthPickup>()) {
      // The item may be marked for destruction after this call; only the sound follows, and it
      // does not touch the item.
      item->PickUpItem();
      Play("pickup_health");
    } else {
      LogMissingComponent(go, "HealthPickup");
    }
  } else if (tag == "pickupcoins") {
    if (auto* item = go->GetComponent<PickupCoins>()) {
      item->PickUpItem();
      Play("terminal_hacked");
    } else {
      LogMissingComponent(go, "PickupCoins");
    }
  } else if (tag == "pickupbullets") {
    if (auto* item = go->GetComponent<BulletsAllpickup>()) {
      item->PickUpItem();
      Play("terminal_hacked");
    } else {
      LogMissingComponent(go, "BulletsAllpickup");
    }
  } else if (tag == "WeaponGift") {
    if (GameStat* stat = GameStat::instance) Show(stat->weaponGiftPanel, true);
  } else if (tag == "FinalDestination") {
    // Retagged before the level is completed, so entering again cannot complete it twice.
    go->tag = "Untagged";
    if (GameController* flow = GameController::instance) flow->SetLevelComplete();
  } else if (tag == "Flag") {
    if (GameStat* stat = GameStat::instance; stat && stat->flagImage)
      Show(stat->flagImage->gameObject(), true);
  }
}

// Runs once per physics step while the player is inside, which is why FlagStep advances by the
// fixed time step.
void CustomCharacterController::OnTriggerStay(eng::Collider& other) {
  eng::GameObject* go = other.gameObject();
  if (go->CompareTag("Flag") && GameStat::instance) FlagStep(go);
}

void CustomCharacterController::OnTriggerExit(eng::Collider& other) {
  eng::GameObject* go = other.gameObject();
  GameStat* stat = GameStat::instance;
  if (!stat) return;
  if (go->CompareTag("Flag")) {
    // Progress is not kept: leaving a flag at 0.9 means starting again from 0.
    ResetFlagRing();
  } else if (go->CompareTag("WeaponGift")) {
    Show(stat->weaponGiftPanel, false);
  }
}

void CustomCharacterController::OnCollisionEnter(const eng::Collision& c) {
  eng::GameObject* go = c.gameObject();
  if (!go || !go->CompareTag("Door")) return;
  if (auto* anim = go->GetComponent<eng::Animator>()) anim->SetEnabled(true);
  // Without its tag the door ignores further bumps, so its animator is switched on only once.
  go->tag = "Untagged";
}

// ---- the flag ring ----

bool CustomCharacterController::FlagSpeedUsable() {
  // A missing match controller counts as speed 0. Zero, negative, infinite and NaN speeds are all
  // refused, since they would leave the ring still, run it backwards, fill it at once or spoil
  // flagFill for good.
  float speed = GameStat::instance ? GameStat::instance->flagFillImageSpeed : 0;
  if (std::isfinite(speed) && speed > 0) return true;
  if (!flagSpeedLogged_) {
    flagSpeedLogged_ = true;
    std::string msg = "flagFillImageSpeed is ";
    msg += std::to_string(speed);
    msg += ": flags cannot be captured";
    eng::Debug::LogWarning(msg);
  }
  return false;
}

void CustomCharacterController::FlagStep(eng::GameObject* flag) {
  GameStat* stat = GameStat::instance;
  if (!FlagSpeedUsable()) return;
  // With a speed of 0.5 and a step of 0.02 s each call adds 0.01, so a capture takes about 100
  // steps, or 2 s.
  flagFill += stat->flagFillImageSpeed * eng::Time::fixedDeltaTime();
  if (eng::ui::Image* ring = stat->flagImage) {
    // Limited for drawing only. The colour runs from red to green: at 0.25 it is (0.75, 0.25, 0).
    float f = std::min(flagFill, 1.0f);
    ring->color = eng::Color(1 - f, f, 0, 1);
    ring->fillAmount = f;
  }
  if (flagFill < 1) return;
  if (stat->flagImage) Show(stat->flagImage->gameObject(), false);
  // Infinite mode keeps its own count here; in other modes the capture is passed to the enemy
  // counter, if there is one. flagsCaptured below rises in both cases and feeds the run summary.
  if (GameConfiguration::GetStringKeyValue("InfiniteMode") == "Yes") {
    ++flagCapturedNumbers;
  } else if (EnemyCounter* counter = EnemyCounter::instance) {
    counter->FlagCaptured();
  }
  ++flagsCaptured;
  if (eng::AudioSource* s = flagCapturedSound; s && kit::SoundOn()) s->Play();
  if (auto* marks = flag->GetComponent<MinimapMarker>()) marks->Hide();
  // Deactivating the flag sends its exit to this side, which resets the ring.
  flag->SetActive(false);
  // Cleared here as well, so the next flag starts from zero without relying on the exit event.
  flagFill = 0;
}

// The progress is cleared even when there is no ring image to reset.
void CustomCharacterController::ResetFlagRing() {
  flagFill = 0;
  GameStat* stat = GameStat::instance;
  if (!stat || !stat->flagImage) return;
  stat->flagImage->color = eng::Color(1, 0, 0, 1);
  stat->flagImage->fillAmount = 0;
  Show(stat->flagImage->gameObject(), false);
}

// ---- offers and grants ----

void CustomCharacterController::Offer(OfferButton button, eng::GameObject* item) {
  if (!item) return;
  if (button == OfferButton::Health) {
    healthOffer_ = item;
    Show(pickupHealthBtn, true);
  } else {
    grenadeOffer_ = item;
    Show(pickupGrenadeBtn, true);
  }
  toDestroyPickup = item;
}

// Compares before hiding: when item A was replaced by item B on the same button, A's late exit
// leaves B's offer and button alone. Withdrawing an item that was never offered is harmless.
void CustomCharacterController::Withdraw(const eng::GameObject* item) {
  if (!item) return;
  if (healthOffer_.get() == item) {
    healthOffer_.reset();
    Show(pickupHealthBtn, false);
  }
  if (grenadeOffer_.get() == item) {
    grenadeOffer_.reset();
    Show(pickupGrenadeBtn, false);
  }
  if (toDestroyPickup.get() == item) toDestroyPickup.reset();
}

eng::GameObject* CustomCharacterController::Offered(OfferButton button) const {
  return button == OfferButton::Health ? healthOffer_.get() : grenadeOffer_.get();
}

// A button press can arrive after the item was switched off or marked for destruction, so the
// offer is tested again here. The component must also still fit the button, or the press grants
// nothing.
eng::GameObject* CustomCharacterController::LiveOffer(OfferButton button) const {
  eng::GameObject* item = Offered(button);
  if (!item || item->destroyPending() || !item->activeInHierarchy()) return nullptr;
  if (button == OfferButton::Health) {
    auto* h = item->GetComponent<game::HealthPickup>();
    return h && !h->touchItem() ? item : nullptr;
  }
  auto* a = item->GetComponent<AmmoPickup>();
  return a && a->bound() ? item : nullptr;
}

// Remove calls back into Withdraw, which clears the offer. An item without a PickupItem component
// is not destroyed, only its offer is withdrawn, and Withdraw accepts null.
void CustomCharacterController::Consume(OfferButton button) {
  eng::GameObject* item = Offered(button);
  if (auto* p = item ? item->GetComponent<PickupItem>() : nullptr)
    p->Remove();  // withdraws the offer, hides the button
  else
    Withdraw(item);
}

void CustomCharacterController::ShowReward(const std::string& sprite, bool showImage) {
  eng::ui::Image* image = GameStat::instance ? GameStat::instance->onPickupShow.get() : nullptr;
  // Stored before the routine starts, because PickupImageWait takes it as the place to return the
  // image to.
  originalPositionPickupImage = PlaceOf(image);
  if (image && showImage) {
    if (!sprite.empty()) kit::SetSprite(image, sprite);
    image->gameObject()->SetActive(true);
  }
  Play("reward");
  StartCoroutine(PickupImageWait(), "PickupImageWait");
}

// Shows no image of its own but still plays the reward sound and runs the reward routine.
void CustomCharacterController::GunPickup() {
  WeaponPickup* offered = weaponToPickup;
  if (!offered || offered->gameObject()->destroyPending()) return;
  ShowReward({}, false);
  eng::GameObject* item = offered->gameObject();
  // Both references are cleared before the weapon pickup runs, as that call removes the object
  // they point to.
  weaponToPickup.reset();
  if (toDestroyPickup.get() == item) toDestroyPickup.reset();
  offered->GunPickup();  // removes itself
  Show(pickUpWeaponBtn, false);
}

// Stores a kit for later and does not heal. The new count is saved at once, and the item is
// consumed last, after everything has been granted. With fewer than three pickup images the
// current sprite is kept.
void CustomCharacterController::HealthPickup() {
  if (!LiveOffer(OfferButton::Health)) return;
  ShowReward(onPickupImages.size() > 2 ? onPickupImages[2] : std::string(), true);
  totalMedicKitsAvailable = GameConfiguration::SaturatingAdd(totalMedicKitsAvailable, 1);
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, totalMedicKitsAvailable);
  ShowKits();
  Consume(OfferButton::Health);
}

// The grant does not depend on the item's own amounts; the offer only has to be live. Without a
// player the item is still consumed.
void CustomCharacterController::GrenadePickup() {
  if (!LiveOffer(OfferButton::Grenade)) return;
  ShowReward(onPickupImages.size() > 1 ? onPickupImages[1] : std::string(), true);
  if (FPSPlayer* p = fpSPlayer) p->PickupGrenade();
  Consume(OfferButton::Grenade);
}

// Called by the token itself, which then removes itself, so there is no offer to consume. This
// only counts the token and pays nothing.
void CustomCharacterController::CoinPickup() {
  ShowReward(onPickupImages.empty() ? std::string() : onPickupImages[0], true);
  ++totalCoinsPickedUp;
}

eng::Routine CustomCharacterController::PickupImageWait() {
  // Held as a Ref and looked up again after each wait, since the image can be destroyed while the
  // routine sleeps.
  eng::Ref<eng::ui::Image> image =
      GameStat::instance ? GameStat::instance->onPickupShow : eng::Ref<eng::ui::Image>();
  eng::ui::Text* line = GameStat::instance ? GameStat::instance->CollectedText.get() : nullptr;
  eng::Ref<eng::ui::Text> text = line;
  // Copied, because the next reward overwrites the member while this routine may still be running.
  const eng::vec3 home = originalPositionPickupImage;
  // Canvas y grows downwards: up the screen is minus.
  const eng::vec3 target = home - eng::vec3(0, kRewardRise, 0);
  float t = 0, fade = 1;
  while (t < 1) {
    if (eng::ui::Image* img = image) {
      eng::vec3 p = PlaceOf(img);
      // Each frame covers a share of the distance still left, growing with t: nothing at t = 0, a
      // tenth at t = 0.4. The image starts gently and speeds up, and the loop ends before it
      // reaches the target.
      SetPlace(img, p + (target - p) * std::clamp(t * 0.25f, 0.0f, 1.0f));
      // Fully opaque for the first half second, then fading: at t = 0.75 fade is 0.25 and alpha is
      // 0.5. The first pass sets alpha back to 1, which makes an image faded by an earlier reward
      // visible again.
      float alpha = std::clamp(2 * fade, 0.0f, 1.0f);
      img->color = eng::Color(1, 1, 1, alpha);
      if (eng::ui::Text* tx = text) tx->color.a = alpha;
    }
    t += eng::Time::deltaTime();
    fade -= eng::Time::deltaTime();
    co_await eng::WaitForEndOfFrame{};
    // Paused: the sequence stands still (deltaTime is 0 then).
  }
  // The image has faded out by now; after this wait it is switched off and only then moved home,
  // so the jump back is not seen.
  co_await eng::WaitForSeconds(kRewardHold);
  if (eng::ui::Image* img = image) {
    img->gameObject()->SetActive(false);
    SetPlace(img, home);
  }
}

// ---- the medical kit ----

void CustomCharacterController::RefillPlayerHealth() {
  // refilling_ stays set until Refill ends, so pressing again cannot spend a second kit. The count
  // is not lowered here; Refill does that once the healing takes place.
  if (totalMedicKitsAvailable < 1 || refilling_) return;
  if (FPSPlayer* p = fpSPlayer) {
    if (InputControl* in = p->InputComponent) in->SetValueInjectHold(true);
  }
  kit::SetInteractable(medicKitButton, false);
  // Hidden only when it is a touch button; Refill switches it back on at the end.
  if (eng::GameObject* g = grenadeButton; g && g->GetComponent<eng::ui::TouchButton>())
    g->SetActive(false);
  refilling_ = true;
  StartCoroutine(Refill(), "Refill");
}

eng::Routine CustomCharacterController::Refill() {
  co_await eng::WaitForSeconds(kRefillWait);
  FPSPlayer* p = fpSPlayer;
  // A kit never lowers health: 200 and a talent's 260 stay, team mode's 40 rises to 100.
  // A player who died meanwhile is not healed and keeps the kit.
  if (p && !p->IsDead()) {
    // The maximum is raised before health is set to it, so health and maximum end up equal and the
    // full bars below are correct.
    p->maximumHitPoints = std::max(p->maximumHitPoints, kRefillHitPoints);
    p->hitPoints = p->maximumHitPoints;
    kit::SetFill(p->newHealthBarFillImage, 1);
    kit::SetFill(p->newHealthBarFillImage2, 1);
    // Spent and saved only inside this branch, so a refill without healing costs nothing.
    --totalMedicKitsAvailable;
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT,
                                          std::max(0, totalMedicKitsAvailable));
    ShowKits();
  }
  co_await eng::WaitForSeconds(kRefillRest);
  // Runs whether or not the player was healed, otherwise the buttons would stay locked. With no
  // kits left the button can be pressed again, but RefillPlayerHealth returns at its first test.
  kit::SetInteractable(medicKitButton, true);
  if (eng::GameObject* g = grenadeButton) g->SetActive(true);
  refilling_ = false;
}

// ---- weapons ----

// Owned in the store (bought, perhaps in this match's shop) or carried: a gun the match
// granted (gift box, pickup) counts until the match ends.
bool CustomCharacterController::WeaponUnlocked(int gunIndex) const {
  PlayerWeapons* inv = playerWeapons;
  WeaponBehavior* w = inv ? inv->WeaponAt(gunIndex) : nullptr;
  if (!w) return false;
  // Although const, this method marks a weapon owned in the store as carried, so a purchase made
  // during the match takes effect on the next switch. A missing weapon counts as locked.
  if (kit::IsWeaponOwned(eng::Prefs::current(), gunIndex)) w->haveWeapon = true;
  return w->haveWeapon;
}

void CustomCharacterController::SwitchUnlockedWeapons(int gunIndex) {
  GameStat* stat = GameStat::instance;
  if (stat && stat->zoomImage && stat->zoomImage->activeInHierarchy())
    stat->zoomImage->SetActive(false);
  // A locked weapon leaves CrntGun as it was, so the selection below falls back to the previous
  // one: with 3 current and 5 locked, 3 is selected again.
  if (WeaponUnlocked(gunIndex)) CrntGun = gunIndex;
  // Only a shown panel closes: the HUD counter's call when a picked-up gun runs dry must
  // not open it.
  if (stat && stat->isClick) stat->WeaponSelectionPanel();
  if (PlayerWeapons* inv = playerWeapons) inv->SelectWeaponByDov(CrntGun);
  if (ZarvoSoundManager::_instance && kit::SoundOn())
    ZarvoSoundManager::_instance->PlayBtnClickSound();
}

}  // namespace game
