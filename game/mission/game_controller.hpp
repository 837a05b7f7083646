// The simple level flow beside the wave manager: one of the scene's level roots plays,
// its objective shows, the chosen gun is equipped, and completing it pays coins and opens
// the next entry of the flat level list ("Level_Num", "CompletedLevels"). The interface
// half is UIController (mission_hud.hpp).
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace game {

class PlayerWeapons;
class WeaponBehavior;

enum class LevelType { SimpleMode = 0, WaveMode = 1, DestinationMode = 2 };

class GameController : public eng::Behaviour {
  SL_COMPONENT(GameController)
 public:
  static inline eng::Ref<GameController> instance;

  eng::Ref<eng::GameObject> PlayerCharacter;
  std::vector<eng::Ref<eng::GameObject>> Levels;
  int currentLevel = 0;
  eng::Ref<PlayerWeapons> playerWeaponComponent;
  std::vector<eng::Ref<WeaponBehavior>> weaponsUsedinGame;
  int currentWeaponIndex = 0;
  int enemyKilled = 0;
  int headshotCount = 0;
  int reward = 0;
  int isFirstLevelPlayedFirstTime = 0;
  int currentCompleteLevel = 0;
  // Set by the first completion: the level pays once and can no longer fail.
  bool levelComplete = false;

  void Init();
  // An absent or out-of-range stored item equips the first gun of the list.
  void SelectWeapon();
  void GetObjectivesDetail(eng::GameObject* level);
  void SetLevelComplete();
  void ShowLevelCompletePanel();
  void ShowLevelFailedPanel();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<GameController>& r);
};

// One per level root; the one switched on last becomes `instance`.
class LevelController : public eng::Behaviour {
  SL_COMPONENT(LevelController)
 public:
  static inline eng::Ref<LevelController> instance;

  LevelType levelType = LevelType::SimpleMode;
  eng::Ref<eng::GameObject> InitialPlayerPos;
  std::string LevelObjectiveString;
  int totalNumOfEnemies = 0;
  std::vector<eng::Ref<eng::GameObject>> enemies;
  int levelCompletionReward = 0;
  float timeForTHisLevel = 0;
  bool isLevelCompleted = false;
  eng::Ref<eng::GameObject> WaveManagerObj;
  eng::Ref<eng::GameObject> DestinationPoint;
  bool hasCutScene = false;
  eng::Ref<eng::GameObject> cutSceneObj;

  void Init();
  void CheckForLevelType();
  // One enemy of this level died (bound to the enemies' deaths in the scene).
  void UpdateEnemyCount();
  // One physics step of the level's clock (bound in the scene).
  void UpdateTimeForThisLevel();
  // "mm:ss" of whole minutes and the remaining whole seconds.
  static std::string ClockText(float seconds);

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<LevelController>& r);

 private:
  bool failed_ = false;
};

}  // namespace game
