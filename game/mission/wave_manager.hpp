// The per-level mission controller: counts soldier deaths, decides a single mission's
// victory and team mode's points, places the player on a spawn point, and fills the
// result texts.
//
// The objective panel's OK starts the clock and the waves; a scene without one starts
// them with the level, since nothing else would.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"

namespace eng::ui {
class Text;
}

namespace game {

class SmoothMouseLook;
class NPCRegistry;

// One environment layout of a gameplay scene.
struct EnvironmentLogic {
  std::string level_Name;
  int total_Levels = 0;
  int enemies_PerLevel_AtStart = 0;
  std::vector<int> enemies_ToBe_Killed_PerLevel;
  // The clock each level starts from, in seconds; without an entry the scene's min:sec.
  std::vector<int> seconds_PerLevel;
  eng::Ref<eng::GameObject> spawnPoints_Parent;
  eng::Ref<eng::GameObject> enemyPatrolPointsParent;

  static void Reflect(eng::Reflector<EnvironmentLogic>& r) {
    r.Field("level_Name", &EnvironmentLogic::level_Name)
        .Field("total_Levels", &EnvironmentLogic::total_Levels)
        .Field("enemies_PerLevel_AtStart", &EnvironmentLogic::enemies_PerLevel_AtStart)
        .Field("enemies_ToBe_Killed_PerLevel", &EnvironmentLogic::enemies_ToBe_Killed_PerLevel)
        .Field("seconds_PerLevel", &EnvironmentLogic::seconds_PerLevel)
        .Field("spawnPoints_Parent", &EnvironmentLogic::spawnPoints_Parent)
        .Field("enemyPatrolPointsParent", &EnvironmentLogic::enemyPatrolPointsParent);
  }
};

// Whether the player stands in the spawn point's trigger.
class NPCSpawnPoint : public eng::Behaviour {
  SL_COMPONENT(NPCSpawnPoint)
 public:
  bool HasPlayer = false;

  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Reflect(eng::Reflector<NPCSpawnPoint>& r);
};

class MyNPCWaveManager : public eng::Behaviour {
  SL_COMPONENT(MyNPCWaveManager)
 public:
  static inline eng::Ref<MyNPCWaveManager> instance;

  // ---- set-up ----
  eng::Ref<eng::GameObject> environment;
  bool _testenv = false;
  int _envno = 0;
  bool _testlvl = false;
  int _levlno = 0;
  eng::Ref<eng::GameObject> fps_Player;
  eng::Ref<SmoothMouseLook> playerCameraSmoothMouseLook;
  std::vector<eng::Ref<eng::GameObject>> giftBoxes;
  eng::Ref<NPCRegistry> npCRegistry;
  std::vector<EnvironmentLogic> env_Enem_Player_SP_Array;
  EnvironmentLogic activeEnvironment_Logic;
  std::vector<eng::Ref<eng::GameObject>> typesOfNPC;  // 0 team mate, 1 enemy
  float time_BTW_NPC_Spawn = 1;
  int totalEnemies_To_Be_Killed = 0;
  int totalEnemies_Spawned = 0;
  int player_SpawnPoint_Number = 0;
  int current_Environment_Number = 0;
  int current_Level_Number = 0;
  int tempCounter = 0;
  int companion_SpawnPoint_Number = 0;
  eng::render::MaterialPtr enemyMat;
  std::string enemySingleModeTex;
  std::string enemyMultiModeTex;

  // ---- outcome and results ----
  bool isFlagCaptured = false;
  eng::Ref<eng::ui::Text> winTeamText;
  eng::Ref<eng::ui::Text> TotalCash;
  eng::Ref<eng::ui::Text> HeadShot;
  eng::Ref<eng::ui::Text> Timeremain;
  eng::Ref<eng::ui::Text> totalEnemykilled;
  eng::Ref<eng::ui::Text> NoofCollectcoinpack;
  eng::Ref<eng::ui::Text> Coincollected;
  eng::Ref<eng::ui::Text> Coinheadshot;
  eng::Ref<eng::ui::Text> Cointime;
  eng::Ref<eng::ui::Text> Coinenemykilled;
  int CoinsCollected = 0;
  float min = 8;
  float sec = 40;
  int secd = 0;
  bool useTime = false;
  eng::Ref<eng::ui::Text> gameplayTimeText1;
  eng::Ref<eng::ui::Text> gameplayTimeText2;

  void Singleton();
  void Initialization();
  void PlayerInitialization();
  void CheckGiftBoxes();
  void ActivateTeams();
  void LevelInitialization();
  eng::Routine SpawnEnemies(int count);
  eng::Routine SpwanTeamMember(int numberOfCompanion);

  void OnAIDie(int factionNo);
  // The voice that follows a kill in a single mission while enemies remain, 2 s later.
  eng::Routine EnemyDownVoice();
  void Check_If_All_Enemies_Dead();
  void LevelComplete();
  eng::Routine VictoryDance();
  void GameFailrComplete();
  int SetGameCompleteTexts();
  // Left unused: a 1 s count-check loop and a check that would restart the opening wave
  // with one soldier while fewer than the cap have spawned. OnAIDie already spawns the
  // next enemy against the cap at every death, so neither has anything left to do.
  // The more-coins talent: TotalCash shows the level total raised by `percentage` whole
  // hundredths, and only the bonus is credited (the level total is paid by the counter).
  void AddMoreCoins(int percentage);
  int totalcash = 0;    // the level total the result texts showed last
  int currentCash = 0;  // the saved coins after the bonus
  void TimeCounterStart() { useTime = true; }
  // The player's own death in team mode, bound to the player's respawn event: back on a
  // spawn point, a point for the opponents and the same 30-point test as a soldier's death.
  void OnPlayerRespawn();
  // Whether spawn point i holds the player (false for a missing point).
  bool check_IF_SpawnPointHasPlayer(int pointIndx) const;
  // A random spawn point without the player, -1 when every point holds him.
  int DrawFreeSpawnPoint() const;
  // Enemies spawned or on their way: the spawn cap counts a spawn when it is started.
  int EnemiesSpawnedOrDue() const { return totalEnemies_Spawned + enemiesDue_; }
  // The clock as shown: mm:ss of the rounded total left.
  static std::string ClockText(float min, float sec);
  // The level's kill target (the per-level entry), 0 when the layout has none.
  int LevelKillTarget() const;
  // Whether the match clock still shows time.
  bool ClockShowsTime() const { return min > 0 || sec > 0; }

  void Awake() override;
  void Start() override;
  // The match clock: counts down while useTime is set; time up decides the match.
  void Update() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<MyNPCWaveManager>& r);

 private:
  void TeamOutcome();
  // Starts an enemy spawn sequence and reserves its soldiers against the cap.
  void StartEnemySpawns(int count);
  void LogOnce(int which, const std::string& message);
  // Whether a soldier of that side can spawn: template, spawn points and routes are there
  // (logged once when not).
  bool CanSpawn(bool mate);
  int enemiesDue_ = 0;
  unsigned loggedFaults_ = 0;
};

}  // namespace game
