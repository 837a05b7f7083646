#include "game/mission/mission_hud.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {
const std::string kInfiniteModeKey = "InfiniteMode";

template <class T>
bool ClaimInstance(eng::Ref<T>& instance, T* self) {
  if (instance && instance.get() != self) {
    self->world().Destroy(self->gameObject());
    return false;
  }
  instance = self;
  return true;
}
template <class T>
void ReleaseInstance(eng::Ref<T>& instance, T* self) {
  if (instance.get() == self) instance.reset();
}
}  // namespace

// ---- EnemyCounter ----

void EnemyCounter::Reflect(eng::Reflector<EnemyCounter>& r) {
  r.Field("pdrPickup_Weapon", &EnemyCounter::pdrPickup_Weapon)
      .Field("gernadeWeaaponBehaviour", &EnemyCounter::gernadeWeaaponBehaviour)
      .Field("gernadeLeftText", &EnemyCounter::gernadeLeftText)
      .Field("LevelEnemies", &EnemyCounter::LevelEnemies)
      .Field("captureFlagInicator", &EnemyCounter::captureFlagInicator)
      .Field("isDisableFlagIndicator", &EnemyCounter::isDisableFlagIndicator)
      .Field("flagDisableTime", &EnemyCounter::flagDisableTime)
      .Field("levelFlags", &EnemyCounter::levelFlags)
      .Field("RemainingText", &EnemyCounter::RemainingText)
      .Method("FlagCaptured", &EnemyCounter::FlagCaptured);
}

void EnemyCounter::SingleTon() {
  ClaimInstance(instance, this);
}

// Claimed at creation too: hits in the very first frame already find the counter.
void EnemyCounter::Awake() {
  SingleTon();
}

void EnemyCounter::OnDestroy() {
  ReleaseInstance(instance, this);
}

void EnemyCounter::Start() {
  SingleTon();
  int grenades = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_GRENADE, 0);
  if (gernadeWeaaponBehaviour) gernadeWeaaponBehaviour->ammo = grenades;
  CompleteFlag = true;
  // A store that never saw the menu holds no mode flag: play such a scene as a single
  // mission. A flag the menu stored ("Yes" for the infinite mode) is kept.
  std::string infinite = GameConfiguration::GetStringKeyValue(kInfiniteModeKey);
  if (infinite != "Yes" && infinite != "No")
    GameConfiguration::SetStringKeyValue(kInfiniteModeKey, "No");
  int level = GameConfiguration::GetIntegerKeyValue(GameConfiguration::SelectedLevelKey, 0);
  if (!LevelEnemies.empty()) {
    int i = std::clamp(level, 0, static_cast<int>(LevelEnemies.size()) - 1);
    RemainingEnemies = totalEnemies_ = LevelEnemies[static_cast<size_t>(i)];
  }
}

void EnemyCounter::Update() {
  if (WeaponBehavior* g = gernadeWeaaponBehaviour) {
    kit::SetText(gernadeLeftText, std::to_string(g->ammo));
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_GRENADE, g->ammo);
  }
  std::string infinite = GameConfiguration::GetStringKeyValue(kInfiniteModeKey);
  if (infinite == "No") {
    if (MyNPCWaveManager* waves = MyNPCWaveManager::instance) {
      RemainingEnemies = waves->totalEnemies_To_Be_Killed;
      totalEnemies_ = waves->LevelKillTarget();
    }
    kit::SetText(RemainingText,
                 std::to_string(RemainingEnemies) + " / " + std::to_string(totalEnemies_));
  } else if (infinite == "Yes") {
    if (RemainingEnemies == 0 && captureFlagInicator) captureFlagInicator->SetActive(true);
    kit::SetText(RemainingText, std::to_string(RemainingEnemies));
  }
  if (isPickUpGun) {
    WeaponBehavior* w = pdrPickup_Weapon;
    if (w && w->gameObject()->activeInHierarchy() && w->bulletsLeft == 0 && w->ammo == 0) {
      w->haveWeapon = false;
      w->cycleSelect = false;
      if (CustomCharacterController::instance)
        CustomCharacterController::instance->SwitchUnlockedWeapons(8);
      isPickUpGun = false;
    }
  }
}

// ---- CustomAIController ----

void CustomAIController::Reflect(eng::Reflector<CustomAIController>& r) {
  r.Field("playerName", &CustomAIController::playerName)
      .Field("nameText", &CustomAIController::nameText);
}

// ---- UIController ----

void UIController::Reflect(eng::Reflector<UIController>& r) {
  r.Field("headshotTxt", &UIController::headshotTxt)
      .Method("ShowHeadshotTxt", &UIController::ShowHeadshotTxt)
      .Method("hideHeadshotTxt", &UIController::hideHeadshotTxt);
}

void UIController::Awake() {
  ClaimInstance(instance, this);
}
void UIController::OnDestroy() {
  ReleaseInstance(instance, this);
}

void UIController::ShowHeadshotTxt() {
  eng::Debug::Log("Headshot kill");
  if (headshotTxt) headshotTxt->SetActive(true);
  Invoke("hideHeadshotTxt", kHeadshotTextTime);
}

void UIController::hideHeadshotTxt() {
  if (headshotTxt) headshotTxt->SetActive(false);
}

// ---- LevelSettings ----

void LevelSettings::Reflect(eng::Reflector<LevelSettings>& r) {
  r.Field("LevelPositions", &LevelSettings::LevelPositions)
      .Field("MyPlayer", &LevelSettings::MyPlayer);
}

void LevelSettings::Awake() {
  if (GameConfiguration::GetStringKeyValue(kInfiniteModeKey) == "No") {
    int gun = GameConfiguration::GetIntegerKeyValue("Selected_Gun", 1);
    eng::Debug::Log("Gun Number  " + std::to_string(gun));
  }
  SelectedLevel = GameConfiguration::GetIntegerKeyValue(GameConfiguration::SelectedLevelKey, 0);
}

void LevelSettings::OnDestroy() {
  ReleaseInstance(instance, this);
}

void LevelSettings::Start() {
  if (!ClaimInstance(instance, this)) return;
  std::string infinite = GameConfiguration::GetStringKeyValue(kInfiniteModeKey);
  int n = static_cast<int>(LevelPositions.size());
  int index = 0;
  if (infinite == "No") {
    index = SelectedLevel;
  } else if (infinite == "Yes") {
    index = eng::Random::Range(0, n);
    if (index < n && LevelPositions[static_cast<size_t>(index)])
      LevelPositions[static_cast<size_t>(index)]->transform().SetParent(nullptr);
    eng::Debug::Log("Random: " + std::to_string(index));
  } else {
    return;
  }
  if (index < 0 || index >= n || !LevelPositions[static_cast<size_t>(index)] || !MyPlayer) return;
  eng::Transform& from = LevelPositions[static_cast<size_t>(index)]->transform();
  MyPlayer->transform().setLocalPosition(from.localPosition());
  MyPlayer->transform().setLocalEulerAngles(from.localEulerAngles());
}

}  // namespace game
