#include "game/mission/wave_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/random.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace game {

namespace {
constexpr int kWinningPoints = 30;
int Mode() {
  return GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0);
}
}  // namespace

void NPCSpawnPoint::Reflect(eng::Reflector<NPCSpawnPoint>& r) {
  r.Field("HasPlayer", &NPCSpawnPoint::HasPlayer);
}

void NPCSpawnPoint::OnTriggerEnter(eng::Collider& other) {
  if (other.gameObject()->CompareTag("Player")) HasPlayer = true;
}

void NPCSpawnPoint::OnTriggerExit(eng::Collider& other) {
  if (other.gameObject()->CompareTag("Player")) HasPlayer = false;
}

void MyNPCWaveManager::Reflect(eng::Reflector<MyNPCWaveManager>& r) {
  r.Field("environment", &MyNPCWaveManager::environment)
      .Field("_testenv", &MyNPCWaveManager::_testenv)
      .Field("_envno", &MyNPCWaveManager::_envno)
      .Field("_testlvl", &MyNPCWaveManager::_testlvl)
      .Field("_levlno", &MyNPCWaveManager::_levlno)
      .Field("fps_Player", &MyNPCWaveManager::fps_Player)
      .Field("playerCameraSmoothMouseLook", &MyNPCWaveManager::playerCameraSmoothMouseLook)
      .Field("giftBoxes", &MyNPCWaveManager::giftBoxes)
      .Field("npCRegistry", &MyNPCWaveManager::npCRegistry)
      .Field("env_Enem_Player_SP_Array", &MyNPCWaveManager::env_Enem_Player_SP_Array)
      .Field("typesOfNPC", &MyNPCWaveManager::typesOfNPC)
      .Field("time_BTW_NPC_Spawn", &MyNPCWaveManager::time_BTW_NPC_Spawn)
      .Field("winTeamText", &MyNPCWaveManager::winTeamText)
      .Field("TotalCash", &MyNPCWaveManager::TotalCash)
      .Field("HeadShot", &MyNPCWaveManager::HeadShot)
      .Field("Timeremain", &MyNPCWaveManager::Timeremain)
      .Field("totalEnemykilled", &MyNPCWaveManager::totalEnemykilled)
      .Field("NoofCollectcoinpack", &MyNPCWaveManager::NoofCollectcoinpack)
      .Field("Coincollected", &MyNPCWaveManager::Coincollected)
      .Field("Coinheadshot", &MyNPCWaveManager::Coinheadshot)
      .Field("Cointime", &MyNPCWaveManager::Cointime)
      .Field("Coinenemykilled", &MyNPCWaveManager::Coinenemykilled)
      .Field("min", &MyNPCWaveManager::min)
      .Field("sec", &MyNPCWaveManager::sec)
      .Field("gameplayTimeText1", &MyNPCWaveManager::gameplayTimeText1)
      .Field("gameplayTimeText2", &MyNPCWaveManager::gameplayTimeText2)
      .Method("OnAIDie", &MyNPCWaveManager::OnAIDie)
      .Method("Check_If_All_Enemies_Dead", &MyNPCWaveManager::Check_If_All_Enemies_Dead)
      .Method("ActivateTeams", &MyNPCWaveManager::ActivateTeams)
      .Method("TimeCounterStart", &MyNPCWaveManager::TimeCounterStart)
      .Method("GameFailrComplete", &MyNPCWaveManager::GameFailrComplete)
      .Coroutine("VictoryDance", &MyNPCWaveManager::VictoryDance)
      .Coroutine("SpawnEnemies", &MyNPCWaveManager::SpawnEnemies)
      .Coroutine("SpwanTeamMember", &MyNPCWaveManager::SpwanTeamMember);
}

void MyNPCWaveManager::Singleton() {
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
}

void MyNPCWaveManager::Awake() {
  Singleton();
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->StopBgMusic();
}

void MyNPCWaveManager::OnDestroy() {
  if (instance.get() == this) instance.reset();
}

void MyNPCWaveManager::Start() {
  Singleton();
  Initialization();
  PlayerInitialization();
  // Stand-in for the objective panel's OK, which will start the clock itself.
  TimeCounterStart();
}

namespace {
std::string TwoDigits(float v) {
  long n = std::lround(v);
  std::string t = std::to_string(n < 0 ? -n : n);
  if (t.size() < 2) t = "0" + t;
  return n < 0 ? "-" + t : t;
}
}  // namespace

void MyNPCWaveManager::Update() {
  if (!useTime) return;
  // The texts show the time from before this frame's step.
  std::string shown = TwoDigits(min) + ":" + TwoDigits(sec);
  kit::SetText(gameplayTimeText1, shown);
  kit::SetText(gameplayTimeText2, shown);
  sec -= eng::Time::deltaTime();
  secd = static_cast<int>(sec);
  if (sec < 0 && min > 0) {
    min -= 1;
    sec = 60;
    return;
  }
  if (sec <= 0 && min <= 0) {
    GameStat* stat = GameStat::instance.get();
    if (GameStat::oponentsPoints < GameStat::myPoints) {
      if (stat) {
        stat->MultiplayerVictory("Victory");
        stat->isGameComplete = true;
      }
    } else if (stat) {
      stat->FailFun("Time");
      stat->isGameOver = true;
    }
    useTime = false;
  }
}

void MyNPCWaveManager::Initialization() {
  current_Environment_Number = _testenv ? _envno : GameConfiguration::GetSelectedEnvironment();
  current_Level_Number =
      _testlvl ? _levlno : GameConfiguration::GetSelectedLevel(current_Environment_Number);
  if (environment) environment->SetActive(true);
  if (!env_Enem_Player_SP_Array.empty()) activeEnvironment_Logic = env_Enem_Player_SP_Array[0];
  totalEnemies_To_Be_Killed = LevelKillTarget();
}

int MyNPCWaveManager::LevelKillTarget() const {
  const auto& perLevel = activeEnvironment_Logic.enemies_ToBe_Killed_PerLevel;
  if (perLevel.empty()) return 0;
  int i = std::clamp(current_Level_Number, 0, static_cast<int>(perLevel.size()) - 1);
  return perLevel[static_cast<size_t>(i)];
}

void MyNPCWaveManager::PlayerInitialization() {
  eng::GameObject* points = activeEnvironment_Logic.spawnPoints_Parent;
  if (!points || points->transform().childCount() == 0) return;
  player_SpawnPoint_Number = eng::Random::Range(0, points->transform().childCount());
  eng::Transform* t = points->transform().GetChild(player_SpawnPoint_Number);
  eng::GameObject* player = fps_Player.get();
  if (!player) {
    if (FPSPlayer* p = FPSPlayer::Find()) player = p->gameObject();
  }
  if (player) player->transform().setPosition(t->position());
  SmoothMouseLook* look = playerCameraSmoothMouseLook;
  if (!look) look = world().FindObjectOfType<SmoothMouseLook>();
  if (look) {
    eng::vec3 e = t->eulerAngles();
    look->originalRotation = eng::math::Euler(e.x, e.y, 0);
    look->playerMovedTime = eng::Time::time();
  }
}

void MyNPCWaveManager::ActivateTeams() {
  LevelInitialization();
  if (Mode() == 1)
    StartCoroutine(SpwanTeamMember(activeEnvironment_Logic.enemies_PerLevel_AtStart),
                   "SpwanTeamMember");
}

void MyNPCWaveManager::LevelInitialization() {
  StartCoroutine(SpawnEnemies(activeEnvironment_Logic.enemies_PerLevel_AtStart), "SpawnEnemies");
}

eng::Routine MyNPCWaveManager::SpawnEnemies(int count) {
  co_await eng::WaitForSeconds(3);
  for (int i = 0; i < count; ++i) co_await eng::WaitForSeconds(time_BTW_NPC_Spawn);
}

eng::Routine MyNPCWaveManager::SpwanTeamMember(int numberOfCompanion) {
  co_await eng::WaitForSeconds(3);
  for (int i = 0; i < numberOfCompanion; ++i) co_await eng::WaitForSeconds(time_BTW_NPC_Spawn);
}

void MyNPCWaveManager::OnAIDie(int factionNo) {
  if (Mode() != 1) {
    if (factionNo == 1) {
      StartCoroutine(SpwanTeamMember(1), "SpwanTeamMember");
      return;
    }
    --totalEnemies_To_Be_Killed;
    if (totalEnemies_Spawned < LevelKillTarget()) StartCoroutine(SpawnEnemies(1), "SpawnEnemies");
    return;
  }
  GameStat* stat = GameStat::instance;
  if (ClockShowsTime()) {
    if (factionNo == 1) {
      ++GameStat::oponentsPoints;
      if (stat) kit::SetText(stat->oponentKills, " " + std::to_string(GameStat::oponentsPoints));
      StartCoroutine(SpwanTeamMember(1), "SpwanTeamMember");
    } else {
      ++GameStat::myPoints;
      if (stat) kit::SetText(stat->myKills, " " + std::to_string(GameStat::myPoints));
      StartCoroutine(SpawnEnemies(1), "SpawnEnemies");
    }
  }
  std::string env = std::to_string(current_Environment_Number);
  if (GameStat::oponentsPoints >= kWinningPoints) {
    eng::Analytics::LogEvent("Multiplayer_Mode_Failed_Env_" + env);
    kit::SetText(winTeamText, "PANTHERX WIN");
    if (stat) {
      stat->MultiplayerVictory("Defeat");
      stat->isGameOver = true;
    }
  } else if (GameStat::myPoints >= kWinningPoints) {
    eng::Analytics::LogEvent("Multiplayer_Mode_Completed_Env_" + env);
    kit::SetText(winTeamText, "GORILLAZ WIN");
    if (stat) {
      stat->MultiplayerVictory("Victory");
      stat->isGameComplete = true;
    }
  }
}

void MyNPCWaveManager::Check_If_All_Enemies_Dead() {
  if (totalEnemies_To_Be_Killed != 0 || isFlagCaptured) return;
  if (Mode() == 0) {
    if (GameStat::instance) GameStat::instance->isGameComplete = true;
    LevelComplete();
  }
  isFlagCaptured = true;
  SetGameCompleteTexts();
}

void MyNPCWaveManager::LevelComplete() {
  eng::Analytics::LogEvent("Single_Mode_Completed_Env_" +
                           std::to_string(current_Environment_Number) + "_Level_" +
                           std::to_string(current_Level_Number));
  StartCoroutine(VictoryDance(), "VictoryDance");
}

eng::Routine MyNPCWaveManager::VictoryDance() {
  co_await eng::WaitForSeconds(2);
  auto show = [](bool on) {
    if (GameStat* stat = GameStat::instance) {
      if (stat->GamePlayUI) stat->GamePlayUI->SetActive(on);
      if (stat->miniMapCanvas) stat->miniMapCanvas->SetActive(on);
    }
  };
  show(false);
  co_await eng::WaitForSeconds(0.1f);
  show(true);
  if (Mode() == 0 && GameStat::instance) GameStat::instance->CompleteFun();
}

void MyNPCWaveManager::GameFailrComplete() {
  SetGameCompleteTexts();
}

int MyNPCWaveManager::SetGameCompleteTexts() {
  EnemyCounter* counter = EnemyCounter::instance;
  int h = counter ? counter->HeadSHotCOunter : 0;
  int c = CoinsCollected;
  kit::SetText(HeadShot, std::to_string(h));
  kit::SetText(Coinheadshot, std::to_string(h * 50));
  kit::SetText(Coincollected, std::to_string(c * 50));
  kit::SetText(NoofCollectcoinpack, std::to_string(c));
  int k = Mode() == 1 ? GameStat::myPoints
                      : LevelKillTarget() - (counter ? counter->RemainingEnemies : 0);
  kit::SetText(totalEnemykilled, std::to_string(k));
  kit::SetText(Coinenemykilled, std::to_string(k * 200));
  secd = static_cast<int>(sec);
  kit::SetText(Timeremain, std::to_string(static_cast<int>(min)) + ":" + std::to_string(secd));
  int s = static_cast<int>(min) * 60 + secd;
  kit::SetText(Cointime, std::to_string(s));
  kit::SetText(TotalCash, std::to_string(s + k * 200 + (c + h) * 50));
  return s + k * 200;
}

}  // namespace game
