// The infinite mode: the player starts at a random point and rounds of hunters come from
// the edges, one round after the last is dead, until he falls.
//
// InfiniteModeGroups runs before anything else in the scene and keeps either the mission's
// objects or the infinite mode's, by the stored "InfiniteMode".
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Text;
}

namespace game {

class SmoothMouseLook;
class WeaponBehavior;

class InfiniteModeGroups : public eng::Behaviour {
  SL_COMPONENT(InfiniteModeGroups)
 public:
  std::vector<eng::Ref<eng::GameObject>> missionGroup;
  std::vector<eng::Ref<eng::GameObject>> infiniteGroup;

  void Awake() override;

  static void Reflect(eng::Reflector<InfiniteModeGroups>& r);
};

class AutomateLevelManager : public eng::Behaviour {
  SL_COMPONENT(AutomateLevelManager)
 public:
  static inline eng::Ref<AutomateLevelManager> instance;
  static constexpr float kDeadBodySeconds = 5;

  eng::Ref<eng::GameObject> fps_Player;
  eng::Ref<SmoothMouseLook> playerCameraSmoothMouseLook;
  std::vector<eng::Ref<eng::GameObject>> player_Spawn_Points;
  std::vector<eng::Ref<eng::GameObject>> types_OF_NPC;
  std::vector<eng::Ref<eng::GameObject>> npc_Spawn_Points;
  std::vector<int> total_Enemies_Per_Level;
  std::vector<float> damageToPlayer;
  eng::Ref<WeaponBehavior> gernadeWeaaponBehaviour;
  eng::Ref<eng::ui::Text> gernadeLeftText;
  int levelNumber = 0;
  int remainingEnemies = 0;
  int Currentlevel = 0;
  bool isTestLevel = false;
  int totalGernades = 0;
  float time_BTW_NPC_Spawns = 2;
  float time_Before_Start_Spawning = 3;
  bool completeFlag = false;

  int spawned = 0;  // hunters spawned this run
  int rounds = 0;   // rounds started

  void Initialization();
  void PlayerInitialization();
  void LevelInitialization();
  eng::Routine SpawnSequence();

  // The index used for an array of `size` entries at `level`: clamped into the array, -1
  // when it is empty.
  static int LevelIndex(size_t size, int level);
  // The level's hunters per round and their damage per hit (0 without entries).
  int RoundSize() const;
  float RoundDamage() const;
  // Hunters spawned and not yet dead.
  int Alive() const;

  void Awake() override;
  void Start() override;
  void Update() override;  // clears dead hunters away
  void OnDestroy() override;

  static void Reflect(eng::Reflector<AutomateLevelManager>& r);

 private:
  void LogOnce(unsigned which, const std::string& message) const;
  eng::GameObject* SpawnHunter();
  struct Hunter {
    eng::Ref<eng::GameObject> body;
    bool dead = false;
  };
  std::vector<Hunter> hunters_;
  mutable unsigned logged_ = 0;
};

}  // namespace game
