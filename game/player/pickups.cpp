/*
 * Implements the collectable items, the timer of their message line, the minimap marks and the
 * soldiers' drops. An item resolves its player or weapon in Start, is then collected by touch, by
 * a button offer or by a direct PickUpItem call, and leaves through Remove or Recycle. Button
 * offers are held by CustomCharacterController, so an item has to withdraw its own before it goes.
 * CheckPickupContent is separate from play: it walks the content files and returns one line for
 * each negative amount.
 */
#include "game/player/pickups.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/projectiles.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {

bool IsPlayer(const eng::Collider& other) {
  return other.gameObject()->CompareTag("Player");
}

// Prefers the inventory on the main camera rig's weapon object and searches the world only when
// that gives nothing. The result can still be null, which callers test.
PlayerWeapons* KitWeapons() {
  CameraControl* rig = CameraControl::Main();
  if (rig && rig->weaponObj)
    if (auto* inv = rig->weaponObj->GetComponent<PlayerWeapons>()) return inv;
  return eng::World::get().FindObjectOfType<PlayerWeapons>();
}

// Shortest decimal form: 25 gives "25", 12.5 gives "12.5".
std::string Shortest(float v) {
  // Whole values below 1e9 in size go through an integer. The rest, infinities and NaN included,
  // take the to_string path, since converting those to long long is not defined.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9f)
    return std::to_string(static_cast<long long>(v));
  // to_string gives six decimals: 12.5 becomes "12.500000", and the loop strips it to "12.5". The
  // point stops the loop, so zeros of the whole part survive.
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // A large whole value such as 2e9 is left as "2000000000." here and loses its point.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Gives the weapon to the player and draws it, when the pickup may: not mid-reload, not
// owned yet and reloadable.
void OwnAndSelect(WeaponBehavior* w, PlayerWeapons* inv) {
  if (!w || !inv) return;
  Ironsights* sights = w->IronsightsComponent;
  // A weapon without sights counts as not reloading.
  bool reloading = sights && sights->reloading;
  if (reloading || w->haveWeapon || w->nonReloadWeapon) return;
  w->haveWeapon = true;
  // The routine runs on the inventory, not on the pickup, because the pickup is usually removed
  // right after this call.
  inv->StartCoroutine(inv->SelectWeapon(w->weaponNumber, false, false), "SelectWeapon");
}

}  // namespace

// ---- shared ----

void PickupItem::Reflect(eng::Reflector<PickupItem>& r) {
  r.Field("removeOnUse", &PickupItem::removeOnUse)
      .Field("pickupSound", &PickupItem::pickupSound)
      .Method("FreePooledObjects", &PickupItem::FreePooledObjects);
}

void PickupItem::Awake() {
  myTransform = &transform();
}

// Polls once a frame and compares strictly: started at 10 with a wait of 6, the item is still
// there at 16.0 and goes on the first frame after it. Remove(true) releases pooled children
// whatever removeOnUse says.
eng::Routine PickupItem::DestroyWeapon(float waitTime) {
  startTime = eng::Time::time();
  while (eng::Time::time() <= startTime + waitTime) co_await eng::NextFrame{};
  Remove(true);
}

// Searches inactive children too. Anything left under the item would be destroyed along with it,
// and the pool would then hold dead objects.
void PickupItem::FreePooledObjects() {
  OrvObjectPool* pool = OrvObjectPool::instance;
  for (FadeOutDecals* mark : gameObject()->GetComponentsInChildren<FadeOutDecals>(true)) {
    mark->parentObj.reset();
    mark->parentObjTransform = nullptr;
    if (pool) {
      pool->RecyclePooledObj(mark->poolIndex, mark->gameObject());
    } else {
      // With no pool to take the mark, it is detached and switched off so it does not hang visibly
      // in the air.
      mark->transform().SetParent(nullptr, true);
      mark->gameObject()->SetActive(false);
    }
  }
  // Arrows do not go back to the pool here: each is detached and turned into a loose, solid body
  // tagged "Usable".
  for (ArrowObject* arrow : gameObject()->GetComponentsInChildren<ArrowObject>(true)) {
    arrow->transform().SetParent(nullptr, true);
    if (eng::Rigidbody* body = arrow->myRigidbody) body->isKinematic = false;
    if (eng::BoxCollider* box = arrow->myBoxCol) box->isTrigger = false;
    arrow->gameObject()->tag = "Usable";
    arrow->falling = true;
  }
}

// `always` only decides whether the children are released; the withdrawal and the destruction
// happen in either case. The withdrawal comes first so that no button is left showing for a dying
// item.
void PickupItem::Remove(bool always) {
  if (always || removeOnUse) FreePooledObjects();
  if (CustomCharacterController* ccc = CustomCharacterController::instance)
    ccc->Withdraw(gameObject());
  world().Destroy(gameObject());
}

// Index 0 means the item has no pool entry, so it is destroyed, as it is when there is no pool. A
// pooled item lives on, which makes the withdrawal here as necessary as in Remove.
void PickupItem::Recycle(int index) {
  if (index == 0 || !OrvObjectPool::instance) {
    Remove();
    return;
  }
  if (removeOnUse) FreePooledObjects();
  if (CustomCharacterController* ccc = CustomCharacterController::instance)
    ccc->Withdraw(gameObject());
  OrvObjectPool::instance->RecyclePooledObj(index, gameObject());
}

// Does nothing without a match controller or its text line, so items also work in scenes that have
// neither.
void PickupItem::ShowMessage(const std::string& text) {
  GameStat* stat = GameStat::instance;
  if (!stat || !stat->CollectedText) return;
  eng::ui::Text* line = stat->CollectedText;
  kit::SetText(line, text);
  line->gameObject()->SetActive(true);
  // If the line is already visible, SetActive changes nothing and OnEnable does not run, so the
  // timer needs this explicit restart to give the new message its full time.
  if (auto* timer = line->GetComponent<CollectedTextTimer>()) timer->Restart();
}

// The clip is played at the item's position and not by a source on the item, as callers usually
// remove the item next.
void PickupItem::PlayHere(const std::string& clip) {
  if (clip.empty() || !kit::SoundOn()) return;
  PlayAudioAtPos::PlayClipAt(clip, transform().position(), 1, 1, 1, 1, 50);
}

// Takes the walker's capsule, or failing that a capsule collider on the player object. Trigger
// colliders are skipped, since they have to keep reporting the player's entry and exit.
void PickupItem::IgnorePlayerCapsule() {
  FPSPlayer* player = FPSPlayer::Find();
  FPSRigidBodyWalker* walker = player ? player->FPSWalkerComponent.get() : nullptr;
  eng::Collider* capsule = walker ? static_cast<eng::Collider*>(walker->capsule.get()) : nullptr;
  if (!capsule && player) capsule = player->GetComponent<eng::CapsuleCollider>();
  if (!capsule) return;
  for (eng::Collider* c : gameObject()->GetComponentsInChildren<eng::Collider>(true))
    if (!c->isTrigger) eng::Physics::IgnoreCollision(c, capsule);
}

// ---- ammunition for one weapon ----

void AmmoPickup::Reflect(eng::Reflector<AmmoPickup>& r) {
  r.Base<PickupItem>()
      .Field("fullSound", &AmmoPickup::fullSound)
      .Field("weaponNumber", &AmmoPickup::weaponNumber)
      .Field("ammoToAdd", &AmmoPickup::ammoToAdd)
      .Field("objectPoolIndex", &AmmoPickup::objectPoolIndex)
      .Method("PickUpItem", &AmmoPickup::PickUpItem);
}

bool AmmoPickup::bound() const {
  return static_cast<bool>(WeaponBehaviorComponent);
}

// References that are already set are kept. Otherwise the first weapon in weaponOrder with the
// same number is bound, and empty slots are skipped.
void AmmoPickup::Start() {
  if (!PlayerWeaponsComponent) PlayerWeaponsComponent = KitWeapons();
  if (PlayerWeapons* inv = PlayerWeaponsComponent; inv && !WeaponBehaviorComponent) {
    for (auto& obj : inv->weaponOrder) {
      auto* w = obj ? obj->GetComponent<WeaponBehavior>() : nullptr;
      if (w && w->weaponNumber == weaponNumber) {
        weaponObj = obj;
        WeaponBehaviorComponent = w;
        break;
      }
    }
  }
  // An unbound item stays in the scene but never offers itself, so the warning is the only sign of
  // a wrong weapon number.
  if (!bound() && !warned_) {
    warned_ = true;
    std::string msg = "AmmoPickup \"";
    msg += eng::PathOf(gameObject());
    msg += "\": no weapon number ";
    msg += std::to_string(weaponNumber);
    msg += " on the player; it offers nothing";
    eng::Debug::LogWarning(msg);
  }
  IgnorePlayerCapsule();
}

// Adds up to the weapon's limit: with ammo 90, ammoToAdd 30 and maxAmmo 100 the result is 100, and
// the item is used up all the same. At the limit only the full sound plays and the item stays.
void AmmoPickup::PickUpItem() {
  WeaponBehavior* w = WeaponBehaviorComponent;
  if (!w) return;
  if (w->ammo < w->maxAmmo) {
    w->ammo = std::min(w->ammo + ammoToAdd, w->maxAmmo);
    PlayHere(pickupSound);
    OwnAndSelect(w, PlayerWeaponsComponent);
    if (removeOnUse) Recycle(objectPoolIndex);
  } else {
    PlayHere(fullSound);
  }
}

// Uses the grenade button. A press there runs the controller's GrenadePickup, which grants a
// grenade and removes the item without calling PickUpItem, so ammoToAdd plays no part on that
// route.
void AmmoPickup::OnTriggerEnter(eng::Collider& other) {
  if (!IsPlayer(other) || !bound()) return;
  if (CustomCharacterController* ccc = CustomCharacterController::instance)
    ccc->Offer(CustomCharacterController::OfferButton::Grenade, gameObject());
}

void AmmoPickup::OnTriggerExit(eng::Collider& other) {
  if (!IsPlayer(other)) return;
  if (CustomCharacterController* ccc = CustomCharacterController::instance)
    ccc->Withdraw(gameObject());
}

// ---- health ----

void HealthPickup::Reflect(eng::Reflector<HealthPickup>& r) {
  // The name "PickUpItem" is bound to PickUpItemBy, so a call by name passes the user's object,
  // while the trigger controller calls the C++ PickUpItem directly.
  r.Base<PickupItem>()
      .Field("fullSound", &HealthPickup::fullSound)
      .Field("healthToAdd", &HealthPickup::healthToAdd)
      .Method("PickUpItem", &HealthPickup::PickUpItemBy);
}

bool HealthPickup::touchItem() const {
  return gameObject()->CompareTag("pickuphealthkit");
}

void HealthPickup::Start() {
  if (!FPSPlayerComponent) FPSPlayerComponent = FPSPlayer::Find();
  IgnorePlayerCapsule();
}

// Message, sound and removal do not depend on the player being found; only the healing does.
void HealthPickup::PickUpItem() {
  if (FPSPlayer* p = FPSPlayerComponent) p->HealPlayer(healthToAdd, false);
  std::string msg = "Health +";
  msg += Shortest(healthToAdd);
  ShowMessage(msg);
  PlayHere(pickupSound);
  Remove();
}

void HealthPickup::PickUpItemBy(eng::GameObject* user) {
  FPSPlayer* p = user ? user->GetComponent<FPSPlayer>() : nullptr;
  if (!p) return;
  if (p->hitPoints < p->maximumHitPoints) {
    p->HealPlayer(healthToAdd, false);
    PlayHere(pickupSound);
    if (removeOnUse) Remove();
  } else {
    PlayHere(fullSound);
  }
}

// The button is offered at full health too, because pressing it stores a medical kit instead of
// healing.
void HealthPickup::OnTriggerEnter(eng::Collider& other) {
  if (!IsPlayer(other) || touchItem()) return;
  if (CustomCharacterController* ccc = CustomCharacterController::instance)
    ccc->Offer(CustomCharacterController::OfferButton::Health, gameObject());
}

void HealthPickup::OnTriggerExit(eng::Collider& other) {
  if (!IsPlayer(other)) return;
  if (CustomCharacterController* ccc = CustomCharacterController::instance)
    ccc->Withdraw(gameObject());
}

// ---- coin token ----

void CoinPickup::Reflect(eng::Reflector<CoinPickup>& r) {
  r.Base<PickupItem>();
}

// Destruction is deferred, so a second player collider can still touch the token before it is
// gone; the pending test keeps it from counting twice.
void CoinPickup::OnTriggerEnter(eng::Collider& other) {
  if (!IsPlayer(other) || gameObject()->destroyPending()) return;
  if (CustomCharacterController* ccc = CustomCharacterController::instance) ccc->CoinPickup();
  Remove(true);
}

// ---- coin pack ----

void PickupCoins::Reflect(eng::Reflector<PickupCoins>& r) {
  r.Base<PickupItem>().Field("CoinstoAdd", &PickupCoins::CoinstoAdd);
}

void PickupCoins::Start() {
  if (!FPSPlayerComponent) FPSPlayerComponent = FPSPlayer::Find();
  StartCoroutine(DestroyWeapon(kPackStay), "DestroyWeapon");
}

void PickupCoins::PickUpItem() {
  // Paid here, once: the results leave coin packs out of their total.
  if (CoinstoAdd > 0) kit::AddCash(CoinstoAdd);
  // Counts packs, not coins: a pack of 50 raises this by 1. A pack with a zero or negative amount
  // pays nothing but is still counted.
  if (MyNPCWaveManager* waves = MyNPCWaveManager::instance) ++waves->CoinsCollected;
  ShowMessage("Coin Added+1");
  PlayHere(pickupSound);
  Remove();
}

// ---- ammunition for the weapon in hand ----

void BulletsAllpickup::Reflect(eng::Reflector<BulletsAllpickup>& r) {
  r.Base<PickupItem>()
      .Field("ammoToAdd", &BulletsAllpickup::ammoToAdd)
      .Field("objectPoolIndex", &BulletsAllpickup::objectPoolIndex);
}

// Only the inventory is looked up here; the weapon is read at the moment of collection, since the
// player may switch before then.
void BulletsAllpickup::Start() {
  if (!PlayerWeaponsComponent) PlayerWeaponsComponent = KitWeapons();
  if (PlayerWeapons* inv = PlayerWeaponsComponent) weaponObj = inv->gameObject();
  StartCoroutine(DestroyWeapon(kPackStay), "DestroyWeapon");
}

void BulletsAllpickup::PickUpItem() {
  PlayerWeapons* inv = PlayerWeaponsComponent;
  WeaponBehavior* w = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
  WeaponBehaviorComponent = w;
  if (w) {
    // Only an overshoot gives the "Max Ammo" text: with maxAmmo 100, 70 plus 30 lands exactly on
    // the limit and shows "Ammo Added+30", while 80 plus 30 is cut to 100.
    if (w->ammo + ammoToAdd > w->maxAmmo) {
      w->ammo = w->maxAmmo;
      ShowMessage("Max Ammo");
    } else {
      w->ammo += ammoToAdd;
      std::string msg = "Ammo Added+";
      msg += std::to_string(ammoToAdd);
      ShowMessage(msg);
    }
  }
  // With no weapon in hand nothing is added and no message appears, but the sound still plays and
  // the item still goes.
  PlayHere(pickupSound);
  OwnAndSelect(w, inv);
  // The item goes either way; removeOnUse only chooses between its pool entry and destruction.
  if (removeOnUse)
    Recycle(objectPoolIndex);
  else
    Remove();
}

// ---- the message line's timer ----

void CollectedTextTimer::Reflect(eng::Reflector<CollectedTextTimer>& r) {
  r.Field("showTime", &CollectedTextTimer::showTime);
}

void CollectedTextTimer::Restart() {
  shownAt_ = eng::Time::time();
}

// Covers the hidden line: activating it starts the time from now and not from the previous
// message.
void CollectedTextTimer::OnEnable() {
  Restart();
}

// Hiding the object also stops this Update until the next message. Shown at 10 with showTime 1.5,
// the line goes on the first frame at or after 11.5.
void CollectedTextTimer::Update() {
  if (eng::Time::time() - shownAt_ >= showTime) gameObject()->SetActive(false);
}

// ---- minimap marks ----

void MinimapMarker::Reflect(eng::Reflector<MinimapMarker>& r) {
  r.Field("marker", &MinimapMarker::marker)
      .Field("circle", &MinimapMarker::circle)
      .Method("Hide", &MinimapMarker::Hide);
}

void MinimapMarker::Hide() {
  if (marker) marker->SetActive(false);
  if (circle) circle->SetActive(false);
}

// ---- a soldier's drop ----

void RandomDrop::Reflect(eng::Reflector<RandomDrop>& r) {
  r.Field("items", &RandomDrop::items);
}

void RandomDrop::Awake() {
  auto* body = GetComponent<CharacterDamage>();
  if (!body || items.empty()) return;
  // In turn, not by the random source: the soldiers' own draws stay what they were.
  static size_t next = 0;
  // The counter is shared by all RandomDrop components and is not reset between levels. With three
  // items, successive soldiers get entries 0, 1, 2, 0, 1; an empty list has returned above, so the
  // modulo never divides by zero.
  body->gunItem = items[next++ % items.size()];
}

// ---- content check ----

std::vector<std::string> CheckPickupContent(const std::filesystem::path& contentDir) {
  // Inactive objects are searched as well, since an item may be switched on later in play. Zero is
  // accepted, and an empty result means nothing to report.
  std::vector<std::string> out;
  eng::SceneLibrary::ForEachContentTree(
      contentDir,
      [&](const std::filesystem::path& f, const std::vector<eng::GameObject*>& roots, bool) {
        // Takes a float so that integer and float amounts share one report; Shortest prints an
        // integer -5 as "-5", without decimals.
        auto report = [&](const eng::Component* c, const char* field, float value) {
          if (value >= 0) return;
          std::string line = f.string();
          line += ": object \"";
          line += eng::PathOf(c->gameObject());
          line += "\": field \"";
          line += field;
          line += "\": a negative amount (";
          line += Shortest(value);
          line += ")";
          out.push_back(line);
        };
        for (eng::GameObject* root : roots) {
          for (auto* a : root->GetComponentsInChildren<AmmoPickup>(true))
            report(a, "AmmoPickup.ammoToAdd", static_cast<float>(a->ammoToAdd));
          for (auto* h : root->GetComponentsInChildren<HealthPickup>(true))
            report(h, "HealthPickup.healthToAdd", h->healthToAdd);
          for (auto* c : root->GetComponentsInChildren<PickupCoins>(true))
            report(c, "PickupCoins.CoinstoAdd", static_cast<float>(c->CoinstoAdd));
          for (auto* b : root->GetComponentsInChildren<BulletsAllpickup>(true))
            report(b, "BulletsAllpickup.ammoToAdd", static_cast<float>(b->ammoToAdd));
        }
      });
  return out;
}

}  // namespace game
