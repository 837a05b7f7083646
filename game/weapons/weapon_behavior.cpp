#include "game/weapons/weapon_behavior.hpp"

#include <algorithm>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace game {

namespace {
// Upgrade level of talent `item` when owned, else 0.
int UpgradeLevel(int item) {
  if (GameConfiguration::GetIntegerKeyValue(GameConfiguration::ItemUnlockedKey(item), 0) != 1)
    return 0;
  return GameConfiguration::GetIntegerKeyValue(GameConfiguration::ItemLevelKey(item), 0);
}
template <class T, size_t N>
T ByLevel(int level, const T (&table)[N]) {
  return level >= 1 && level <= static_cast<int>(N) ? table[level - 1] : T{};
}
}  // namespace

void WeaponBehavior::Reflect(eng::Reflector<WeaponBehavior>& r) {
  r.Field("weaponMesh", &WeaponBehavior::weaponMesh)
      .Field("haveWeapon", &WeaponBehavior::haveWeapon)
      .Field("cycleSelect", &WeaponBehavior::cycleSelect)
      .Field("droppable", &WeaponBehavior::droppable)
      .Field("addsToTotalWeaps", &WeaponBehavior::addsToTotalWeaps)
      .Field("weaponNumber", &WeaponBehavior::weaponNumber)
      .Field("ammo", &WeaponBehavior::ammo)
      .Field("bulletsLeft", &WeaponBehavior::bulletsLeft)
      .Field("bulletsPerClip", &WeaponBehavior::bulletsPerClip)
      .Field("bulletsToReload", &WeaponBehavior::bulletsToReload)
      .Field("maxAmmo", &WeaponBehavior::maxAmmo)
      .Field("damage", &WeaponBehavior::damage)
      .Field("force", &WeaponBehavior::force)
      .Field("range", &WeaponBehavior::range)
      .Field("fireRate", &WeaponBehavior::fireRate)
      .Field("projectileCount", &WeaponBehavior::projectileCount)
      .Field("projectilePoolIndex", &WeaponBehavior::projectilePoolIndex)
      .Field("semiAuto", &WeaponBehavior::semiAuto)
      .Field("unarmed", &WeaponBehavior::unarmed)
      .Field("doReload", &WeaponBehavior::doReload)
      .Field("nonReloadWeapon", &WeaponBehavior::nonReloadWeapon)
      .Field("meleeSwingDelay", &WeaponBehavior::meleeSwingDelay)
      .Field("offhandMeleeDamage", &WeaponBehavior::offhandMeleeDamage)
      .Field("silentShots", &WeaponBehavior::silentShots)
      .Field("canZoom", &WeaponBehavior::canZoom)
      .Field("zoomIsBlock", &WeaponBehavior::zoomIsBlock)
      .Field("zoomSensitivity", &WeaponBehavior::zoomSensitivity)
      .Field("verticalWeapon", &WeaponBehavior::verticalWeapon)
      .Field("zoomFOV", &WeaponBehavior::zoomFOV)
      .Field("unzoomXPosition", &WeaponBehavior::unzoomXPosition)
      .Field("unzoomYPosition", &WeaponBehavior::unzoomYPosition)
      .Field("unzoomZPosition", &WeaponBehavior::unzoomZPosition)
      .Field("zoomXPosition", &WeaponBehavior::zoomXPosition)
      .Field("zoomYPosition", &WeaponBehavior::zoomYPosition)
      .Field("zoomZPosition", &WeaponBehavior::zoomZPosition)
      .Field("reloadTime", &WeaponBehavior::reloadTime)
      .Field("readyTime", &WeaponBehavior::readyTime)
      .Field("offhandThrowReadyMod", &WeaponBehavior::offhandThrowReadyMod)
      .Field("useLight", &WeaponBehavior::useLight)
      .Field("lightOn", &WeaponBehavior::lightOn)
      .Field("lightConeMesh", &WeaponBehavior::lightConeMesh)
      .Field("spot", &WeaponBehavior::spot)
      .Field("point", &WeaponBehavior::point)
      .Field("bulletMask", &WeaponBehavior::bulletMask)
      .Field("fireSnd", &WeaponBehavior::fireSnd)
      .Field("readySnd", &WeaponBehavior::readySnd)
      .Field("reloadSnd", &WeaponBehavior::reloadSnd)
      .Field("noammoSnd", &WeaponBehavior::noammoSnd)
      .Field("fireVol", &WeaponBehavior::fireVol)
      .Method("Fire", &WeaponBehavior::Fire)
      .Method("InitializeWeapon", &WeaponBehavior::InitializeWeapon)
      .Method("CheckForReload", &WeaponBehavior::CheckForReload)
      .Coroutine("Reload", &WeaponBehavior::Reload)
      .Order(10);
}

void WeaponBehavior::ResolveLinks() {
  if (CameraControl* rig = CameraControl::Main()) {
    CameraControlComponent = rig;
    playerObj = rig->playerObj;
    weaponObj = rig->weaponObj;
  }
  if (!weaponObj) {
    if (auto* inv = gameObject()->GetComponentInParent<PlayerWeapons>())
      weaponObj = inv->gameObject();
  }
  AnimatorComponent = GetComponent<eng::Animator>();
  WeaponAnimatorComponent = weaponMesh ? weaponMesh->GetComponent<eng::Animator>() : nullptr;
  FPSPlayer* player = playerObj ? playerObj->GetComponent<FPSPlayer>() : FPSPlayer::Find();
  FPSPlayerComponent = player;
  if (player) {
    FPSWalkerComponent = player->FPSWalkerComponent;
    IronsightsComponent = player->IronsightsComponent;
    InputComponent = player->InputComponent;
    MouseLookComponent = player->MouseLookComponent;
    WeaponEffectsComponent = player->WeaponEffectsComponent;
    WeaponPivotComponent = player->WeaponPivotComponent;
    ammoUiObj = player->ammoUiObj;
    ammoUiObjShadow = player->ammoUiObjShadow;
  }
  PlayerWeaponsComponent = weaponObj ? weaponObj->GetComponent<PlayerWeapons>() : nullptr;
  AmmoText1 = ammoUiObj ? ammoUiObj->GetComponent<AmmoText>() : nullptr;
  AmmoText2 = ammoUiObjShadow ? ammoUiObjShadow->GetComponent<AmmoText>() : nullptr;
  if (weaponObj) {
    auto sources = weaponObj->GetComponents<eng::AudioSource>();
    firefx = sources.size() > 0 ? sources[0] : nullptr;
    otherfx = sources.size() > 1 ? sources[1] : nullptr;
  }
}

void WeaponBehavior::Start() {
  static const int ammoBonus[] = {15, 30, 45, 60};
  static const float fireRateCut[] = {0.01f, 0.015f, 0.03f, 0.09f};
  static const float reloadCut[] = {0.5f, 1, 1.5f, 2};
  ammoLvl = UpgradeLevel(2);
  if (GameConfiguration::GetIntegerKeyValue(GameConfiguration::ItemUnlockedKey(2), 0) == 1)
    eng::Debug::Log("Ammo Lvl : " + std::to_string(ammoLvl));
  ammo += ByLevel(ammoLvl, ammoBonus);
  maxAmmo += ByLevel(ammoLvl, ammoBonus);
  fireRateLvl = UpgradeLevel(3);
  fireRate -= ByLevel(fireRateLvl, fireRateCut);
  reloadLvl = UpgradeLevel(4);
  reloadTime -= ByLevel(reloadLvl, reloadCut);

  ResolveLinks();
  liquidMask = eng::LayerMask(bulletMask.value & ~(1u << 18));
  shootStartTime = -1;
  ammo = std::clamp(ammo, 0, maxAmmo);
  bulletsToReload = std::clamp(bulletsToReload, 0, bulletsPerClip);
  if (unarmed) return;
  if (meleeSwingDelay != 0)
    bulletsLeft = bulletsPerClip;
  else
    bulletsLeft = std::clamp(bulletsLeft, 0, bulletsPerClip);
}

void WeaponBehavior::InitializeWeapon() {
  ResolveLinks();
  firingPauseMinimumTime = fireRate;
  CancelWeaponPull(false);
  if (FPSPlayer* p = FPSPlayerComponent; p && p->canvasObj) p->canvasObj->SetActive(true);
  if (!unarmed && !doReload && !nonReloadWeapon && ammo <= 0 && FPSWalkerComponent)
    FPSWalkerComponent->hideWeapon = true;
  if (useLight) {
    for (auto* part : {lightConeMesh.get(), spot.get(), point.get()})
      if (part) part->SetActive(lightOn);
  }
  bool switchingNow = PlayerWeaponsComponent && PlayerWeaponsComponent->switching;
  if (!unarmed && (ammo > 0 || doReload || meleeSwingDelay > 0) &&
      eng::Time::timeSinceLevelLoad() > 2 && switchingNow) {
    StopCoroutine("Reload");
    if (IronsightsComponent) IronsightsComponent->reloading = false;
    startTime = eng::Time::time();
  }
  if (isOffhandThrow) {
    isOffhandThrow = false;
    readyTimeAmt = readyTime * offhandThrowReadyMod;
    return;
  }
  readyTimeAmt = readyTime;
  if (otherfx && !readySnd.empty() && kit::SoundOn()) otherfx->PlayOneShot(readySnd, 1);
  if (WeaponAnimatorComponent) WeaponAnimatorComponent->SetTrigger("Ready");
}

void WeaponBehavior::CancelWeaponPull(bool neutralAnim) {
  if (neutralAnim && WeaponAnimatorComponent) WeaponAnimatorComponent->SetTrigger("Neutral");
}

void WeaponBehavior::CheckForReload() {
  if (!doReload || unarmed || meleeSwingDelay > 0) return;
  if (IronsightsComponent && IronsightsComponent->reloading) return;
  if (bulletsLeft >= bulletsPerClip || ammo <= 0) return;
  StartCoroutine(Reload(), "Reload");
}

eng::Routine WeaponBehavior::Reload() {
  if (IronsightsComponent) IronsightsComponent->reloading = true;
  if (FPSPlayer* p = FPSPlayerComponent) {
    p->zoomed = false;
    if (GameStat::instance && GameStat::instance->zoomImage)
      GameStat::instance->zoomImage->SetActive(false);
  }
  if (otherfx && !reloadSnd.empty() && kit::SoundOn()) otherfx->PlayOneShot(reloadSnd, 1);
  co_await eng::WaitForSeconds(std::max(0.0f, reloadTime));
  int take = std::min(bulletsPerClip - bulletsLeft, ammo);
  if (take > 0) {
    bulletsLeft += take;
    ammo -= take;
  }
  if (IronsightsComponent) IronsightsComponent->reloading = false;
}

void WeaponBehavior::Update() {
  float now = eng::Time::time();
  if (!unarmed) {
    for (AmmoText* t : {AmmoText1.get(), AmmoText2.get()}) {
      if (!t) continue;
      t->ammoGui = bulletsLeft;
      t->ammoGui2 = ammo;
      if (meleeSwingDelay == 0) t->showMags = doReload;
    }
  }
  FPSPlayer* player = FPSPlayerComponent;
  if (eng::Time::timeScale() <= 0 || eng::Time::deltaTime() <= 0) return;
  if (unarmed || !player || player->IsDead()) return;
  InputControl* in = InputComponent;
  if (in && in->reloadPress) CheckForReload();
  if (doReload && bulletsLeft <= 0) CheckForReload();

  if (in && in->fireHold) {
    if (semiAuto) {
      if (!semiState) {
        Fire();
        semiState = true;
      }
    } else {
      Fire();
    }
  } else {
    semiState = false;
  }
  if (now - shootStartTime > 0.2f) shooting = false;
}

void WeaponBehavior::Fire() {
  firing = true;
  if (GameStat* stat = GameStat::instance; stat && (stat->isGameComplete || stat->isGameOver))
    return;
  if (unarmed) return;
  if (doReload ? bulletsLeft <= 0 : ammo <= 0) return;
  if (semiAuto && semiState) return;
  if (CameraControlComponent && CameraControlComponent->rotating) return;
  if (MagazineWeapon() && IronsightsComponent && IronsightsComponent->reloading) return;
  bool switchingNow = PlayerWeaponsComponent && PlayerWeaponsComponent->switching;
  if (!canShoot || switchingNow) return;
  FPSPlayer* player = FPSPlayerComponent;
  if (!player || player->IsDead()) return;
  float now = eng::Time::time();
  if (!(now > startTime + readyTimeAmt)) return;
  if (now < lastFireTime + fireRate) return;
  lastFireTime = now;

  if (firefx && !fireSnd.empty() && kit::SoundOn()) firefx->PlayOneShot(fireSnd, fireVol);
  if (doReload)
    --bulletsLeft;
  else
    --ammo;
  shootStartTime = now;
  shooting = true;
  hitCount = 0;

  CameraControl* rig =
      CameraControlComponent ? CameraControlComponent.get() : CameraControl::Main();
  if (!rig) return;
  eng::Transform& cam = rig->transform();
  eng::vec3 dir = cam.forward();
  for (int i = 0; i < std::max(1, projectileCount); ++i) {
    eng::RaycastHit hit;
    if (eng::Physics::Raycast(cam.position(), dir, hit, range, bulletMask,
                              eng::QueryTriggerInteraction::Ignore))
      HitObject(hit, dir, false);
  }
}

void WeaponBehavior::HitObject(const eng::RaycastHit& hit, eng::vec3 directionArg,
                               bool isSecondCast) {
  eng::GameObject* go = hit.gameObject();
  if (!go) return;
  if (eng::Rigidbody* rb = hit.rigidbody(); rb && rb->useGravity && !rb->isKinematic) {
    float k = static_cast<float>(force) / (eng::Time::fixedDeltaTime() * 100);
    rb->AddForceAtPosition(directionArg * k, hit.point);
  }
  damageAmt = meleeActive ? offhandMeleeDamage : static_cast<float>(damage);
  FPSPlayer* player = FPSPlayerComponent;
  CameraControl* rig =
      CameraControlComponent ? CameraControlComponent.get() : CameraControl::Main();
  eng::vec3 camPos = rig ? rig->transform().position() : transform().position();
  eng::Transform* me = &transform();
  auto confirmed = [player] {
    if (player) player->UpdateHitTime();
  };

  switch (go->layer) {
    case 13: {
      auto* zone = go->GetComponent<LocationDamage>();
      bool zoneTakes =
          zone && zone->AIComponent && zone->AIComponent->enabled() && !zone->AIComponent->IsFriend;
      // A collider that carries both the body and a hit zone is damaged once, through the
      // zone (which scales the damage and scores head shots).
      auto* body = go->GetComponent<CharacterDamage>();
      AI* bodyAI = body ? body->AIComponent.get() : nullptr;
      if (body && bodyAI && bodyAI->enabled() && !zoneTakes) {
        eng::Debug::Log("Attack\t3");
        body->ApplyDamage(damageAmt, directionArg, camPos, me, true, false, nullptr, 0, false);
        confirmed();
      }
      if (zoneTakes) {
        zone->ApplyDamage(damageAmt, directionArg, camPos, me, true, false);
        confirmed();
      }
      break;
    }
    case 1:
      if (auto* b = go->GetComponent<BreakableObject>()) {
        b->ApplyDamage(damageAmt);
        confirmed();
      }
      break;
    case 0:
      if (auto* apple = go->GetComponent<AppleFall>()) {
        apple->ApplyDamage(damageAmt);
        confirmed();
      }
      if (auto* b = go->GetComponent<BreakableObject>()) {
        b->ApplyDamage(damageAmt);
        confirmed();
      } else if (auto* e = go->GetComponent<ExplosiveObject>()) {
        e->ApplyDamage(damageAmt);
        confirmed();
      } else if (auto* m = go->GetComponent<MineExplosion>()) {
        m->ApplyDamage(damageAmt);
        confirmed();
      }
      break;
    default:
      break;
  }
  if (isSecondCast) return;

  WeaponEffects* fx = WeaponEffectsComponent;
  if (!fx) return;
  bool melee = meleeSwingDelay != 0 || meleeActive;
  if (go->CompareTag("Flesh") || go->CompareTag("Companion")) {
    if (++hitCount <= 3) {
      eng::vec3 back = glm::normalize(camPos - hit.point) * 0.2f;
      fx->ImpactEffects(hit.collider, hit.point + back, false, melee, hit.normal);
    }
  } else {
    fx->ImpactEffects(hit.collider, hit.point, false, melee, hit.normal);
    if (!hit.collider->isTrigger) fx->BulletMarks(hit, melee);
  }
}

}  // namespace game
