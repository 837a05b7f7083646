/*
 * Runs one level from its stored number to its result. GameController::Init picks the level root,
 * switches the others off, lets the chosen LevelController place the player and set up its count,
 * then equips the stored gun. Deaths and clock steps come in through LevelController, which
 * reports back to GameController for completion or failure. Both classes are reached through
 * static instances, and the HUD is looked up at each use, so the flow goes on without one. Stored
 * level and gun numbers start at one, while the list indexes start at zero.
 */
#include "game/mission/game_controller.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {
using GC = GameConfiguration;
}

// ---- GameController ----

void GameController::Reflect(eng::Reflector<GameController>& r) {
  r.Field("PlayerCharacter", &GameController::PlayerCharacter)
      .Field("Levels", &GameController::Levels)
      .Field("playerWeaponComponent", &GameController::playerWeaponComponent)
      .Field("weaponsUsedinGame", &GameController::weaponsUsedinGame)
      .Field("levelComplete", &GameController::levelComplete)
      .Method("SetLevelComplete", &GameController::SetLevelComplete)
      .Method("ShowLevelCompletePanel", &GameController::ShowLevelCompletePanel)
      .Method("ShowLevelFailedPanel", &GameController::ShowLevelFailedPanel)
      .Method("SelectWeapon", &GameController::SelectWeapon);
}

void GameController::Awake() {
  // A second controller removes its own object. It may still reach Start or OnDestroy, which is
  // why both compare themselves with the instance before acting.
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  if (!playerWeaponComponent) playerWeaponComponent = world().FindObjectOfType<PlayerWeapons>();
}

void GameController::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void GameController::Start() {
  if (instance.get() != this) return;
  Init();
}

void GameController::Init() {
  currentLevel = GC::GetIntegerKeyValue(GC::SelectedLevelKey, 0) - 1;
  isFirstLevelPlayedFirstTime = GC::GetIntegerKeyValue(GC::isPlayedFirstTimeKey, 0);
  currentWeaponIndex = GC::GetIntegerKeyValue(GC::SelectedItemKey, 0) - 1;
  // The menu's list may be longer than this scene's levels; the bare key also reaches us
  // from other routes.
  if (currentLevel < 0 || currentLevel >= static_cast<int>(Levels.size())) {
    // The corrected number is stored as well, because SetLevelComplete reads the key again rather
    // than this index.
    currentLevel = 0;
    GC::SetIntegerKeyValue(GC::SelectedLevelKey, 1);
  }
  for (size_t i = 0; i < Levels.size(); ++i) {
    eng::GameObject* level = Levels[i];
    if (!level) continue;
    bool current = static_cast<int>(i) == currentLevel;
    level->SetActive(current);
    if (current) {
      // Set outright rather than left to OnEnable, so the instance is the chosen root whichever
      // root woke last.
      if (auto* lc = level->GetComponent<LevelController>()) LevelController::instance = lc;
      GetObjectivesDetail(level);
    }
  }
  if (LevelController* lc = LevelController::instance) lc->Init();
  SelectWeapon();
}

void GameController::GetObjectivesDetail(eng::GameObject* level) {
  auto* lc = level ? level->GetComponent<LevelController>() : nullptr;
  if (UIController* ui = UIController::instance; ui && lc)
    ui->ShowObjectivePanel(lc->LevelObjectiveString);
}

void GameController::SelectWeapon() {
  if (weaponsUsedinGame.empty()) return;
  // An absent item reads as 0, which gives index -1 and falls in here.
  if (currentWeaponIndex < 0 || currentWeaponIndex >= static_cast<int>(weaponsUsedinGame.size())) {
    eng::Debug::Log("GameController: no stored gun " + std::to_string(currentWeaponIndex + 1) +
                    ", the first one");
    currentWeaponIndex = 0;
  }
  // Clearing the whole list first leaves the chosen gun as the only one of these marked as owned.
  for (auto& w : weaponsUsedinGame)
    if (WeaponBehavior* wb = w) wb->haveWeapon = false;
  WeaponBehavior* chosen = weaponsUsedinGame[static_cast<size_t>(currentWeaponIndex)];
  if (!chosen) return;
  chosen->haveWeapon = true;
  if (PlayerWeapons* inv = playerWeaponComponent) inv->SelectWeaponByDov(chosen->weaponNumber);
}

void GameController::SetLevelComplete() {
  if (levelComplete) return;
  // The flag goes up before anything is paid, so a repeated call cannot pay the reward twice.
  levelComplete = true;
  LevelController* lc = LevelController::instance;
  if (lc) lc->isLevelCompleted = true;
  // From here currentLevel holds the stored number counted from one, no longer the index into
  // Levels that Init left in it.
  currentLevel = GC::GetIntegerKeyValue(GC::SelectedLevelKey, 0);
  currentCompleteLevel = GC::GetIntegerKeyValue(GC::CompletedLevelsKey, 0);
  // Replaying an earlier level must not lower the progress. With level 3 selected and 3 completed
  // the entry becomes 4; with level 2 selected and 4 completed it stays 4.
  if (currentLevel >= currentCompleteLevel) {
    if (currentLevel == 0 && isFirstLevelPlayedFirstTime == 0)
      GC::SetIntegerKeyValue(GC::isPlayedFirstTimeKey, 1);
    GC::SetIntegerKeyValue(GC::CompletedLevelsKey, currentLevel + 1);
  }
  // A level worth 200 with 3 headshots and 5 kills pays 200 + 3 + 50 + 50 = 303.
  reward = (lc ? lc->levelCompletionReward : 0) + headshotCount + enemyKilled * 10 + 50;
  GC::AddSaturating(GC::CashKey, reward);
  eng::Debug::Log("E");
  std::string line = "Level complete: ";
  line += std::to_string(reward);
  line += " coins";
  eng::Debug::Log(line);
  ShowLevelCompletePanel();
}

void GameController::ShowLevelCompletePanel() {
  if (UIController* ui = UIController::instance) ui->ShowLevelCompletePanel();
}

void GameController::ShowLevelFailedPanel() {
  if (levelComplete) return;  // the clock may still run out behind the result panel
  if (UIController* ui = UIController::instance) ui->ShowLevelFailedPanel();
}

// ---- LevelController ----

void LevelController::Reflect(eng::Reflector<LevelController>& r) {
  r.Field("levelType", &LevelController::levelType)
      .Field("InitialPlayerPos", &LevelController::InitialPlayerPos)
      .Field("LevelObjectiveString", &LevelController::LevelObjectiveString)
      .Field("enemies", &LevelController::enemies)
      .Field("levelCompletionReward", &LevelController::levelCompletionReward)
      .Field("timeForTHisLevel", &LevelController::timeForTHisLevel)
      .Field("WaveManagerObj", &LevelController::WaveManagerObj)
      .Field("DestinationPoint", &LevelController::DestinationPoint)
      .Field("hasCutScene", &LevelController::hasCutScene)
      .Field("cutSceneObj", &LevelController::cutSceneObj)
      .Method("UpdateEnemyCount", &LevelController::UpdateEnemyCount)
      .Method("UpdateTimeForThisLevel", &LevelController::UpdateTimeForThisLevel);
}

void LevelController::Awake() {
  instance = this;
}
void LevelController::OnEnable() {
  // Level roots wake when the flow switches them on; the playing one must be the instance.
  instance = this;
}
void LevelController::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void LevelController::Init() {
  // The count comes from the list's length, so an empty entry counts as an enemy still to be
  // killed.
  totalNumOfEnemies = static_cast<int>(enemies.size());
  GameController* gc = GameController::instance;
  if (gc && gc->PlayerCharacter && InitialPlayerPos) {
    eng::Transform& from = InitialPlayerPos->transform();
    eng::Transform& player = gc->PlayerCharacter->transform();
    player.setPosition(from.position());
    // Roll is dropped so that a tilted marker does not tilt the player.
    eng::vec3 e = from.localEulerAngles();
    player.setRotation(eng::math::Euler(e.x, e.y, 0));
  }
  CheckForLevelType();
  if (UIController* ui = UIController::instance) ui->EnemyCountUpdate(totalNumOfEnemies);
}

void LevelController::CheckForLevelType() {
  if (UIController* ui = UIController::instance)
    ui->SHowEnemyCountObj(levelType != LevelType::WaveMode);
}

void LevelController::UpdateEnemyCount() {
  if (GameController* gc = GameController::instance) ++gc->enemyKilled;
  --totalNumOfEnemies;
  if (UIController* ui = UIController::instance) ui->EnemyCountUpdate(totalNumOfEnemies);
  // At zero a simple level completes at once, a destination level only switches its point on, and
  // a wave level takes no action here.
  if (totalNumOfEnemies > 0) return;
  switch (levelType) {
    case LevelType::DestinationMode:
      if (DestinationPoint) DestinationPoint->SetActive(true);
      break;
    case LevelType::SimpleMode:
      eng::Debug::Log("Level Complete");
      if (GameController* gc = GameController::instance) gc->SetLevelComplete();
      break;
    case LevelType::WaveMode:
      break;
  }
}

void LevelController::UpdateTimeForThisLevel() {
  // The clock stops at half a second, not zero, by which point the text already reads 00:00. From
  // 0.51 a step of 0.02 leaves 0.49, and the next call fails the level. A level whose time starts
  // at 0.5 or less fails on its first call.
  if (timeForTHisLevel > 0.5f) {
    timeForTHisLevel -= eng::Time::fixedDeltaTime();
    if (UIController* ui = UIController::instance; ui && ui->timeTxt)
      ui->timeTxt->SetText(ClockText(timeForTHisLevel));
    return;
  }
  if (failed_) return;  // the failure is shown once, not every step
  failed_ = true;
  if (GameController* gc = GameController::instance) gc->ShowLevelFailedPanel();
}

std::string LevelController::ClockText(float seconds) {
  // Rounding down turns 125.9 into 125, shown as 02:05; negative time shows as 00:00.
  int whole = static_cast<int>(std::floor(std::max(seconds, 0.0f)));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", whole / 60, whole % 60);
  return buf;
}

}  // namespace game
