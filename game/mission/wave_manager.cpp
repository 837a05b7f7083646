/*
 * Runs a mission from level setup to result: it places the player, spawns AI in timed sequences,
 * runs the clock and keeps score. In mode 0 kills count down to the level's target; in mode 1 two
 * sides race to a point limit or the end of the clock. Start prepares the level, but the clock and
 * the spawns wait for TimeCounterStart and ActivateTeams. Deaths come in through OnAIDie and
 * OnPlayerRespawn, which order replacements and update the score. Outcomes are passed on through
 * GameStat's flags and calls, while SetGameCompleteTexts works out the cash shown.
 */
#include "game/mission/wave_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/objectives.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace game {

namespace {
// Points that end a mode 1 match for either side, tested in TeamOutcome.
constexpr int kWinningPoints = 30;
// Seconds before the first spawn of each sequence, so a replacement also arrives this long after
// the death.
constexpr float kSpawnDelay = 3;
const char* const kEarnedInPlay = "earned in play";
// Each value is a separate bit, because LogOnce collects them in one mask; a new fault needs the
// next free power of two, 32.
enum Fault : unsigned {
  kNoSpawnPoints = 1,
  kNoRoute = 2,
  kNoEnemyTemplate = 4,
  kNoMateTemplate = 8,
  kBadLevel = 16
};
// Read from the stored settings at each call and not cached, so running sequences see a change of
// mode at their next test.
int Mode() {
  return GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0);
}
}  // namespace

void NPCSpawnPoint::Reflect(eng::Reflector<NPCSpawnPoint>& r) {
  r.Field("HasPlayer", &NPCSpawnPoint::HasPlayer);
}

// DrawFreeSpawnPoint passes over points with this flag set, which keeps enemies from appearing on
// top of the player.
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
      .Field("enemyMat", &MyNPCWaveManager::enemyMat)
      .Field("enemySingleModeTex", &MyNPCWaveManager::enemySingleModeTex)
      .Field("enemyMultiModeTex", &MyNPCWaveManager::enemyMultiModeTex)
      .Method("OnPlayerRespawn", &MyNPCWaveManager::OnPlayerRespawn)
      .Method("PlayerInitialization", &MyNPCWaveManager::PlayerInitialization)
      .Method("OnAIDie", &MyNPCWaveManager::OnAIDie)
      .Method("Check_If_All_Enemies_Dead", &MyNPCWaveManager::Check_If_All_Enemies_Dead)
      .Method("ActivateTeams", &MyNPCWaveManager::ActivateTeams)
      .Method("TimeCounterStart", &MyNPCWaveManager::TimeCounterStart)
      .Method("GameFailrComplete", &MyNPCWaveManager::GameFailrComplete)
      .Coroutine("VictoryDance", &MyNPCWaveManager::VictoryDance)
      .Coroutine("EnemyDownVoice", &MyNPCWaveManager::EnemyDownVoice)
      .Coroutine("SpawnEnemies", &MyNPCWaveManager::SpawnEnemies)
      .Coroutine("SpwanTeamMember", &MyNPCWaveManager::SpwanTeamMember)
      .Order(1);
}

// The first manager keeps the place and a later one destroys its own object. Awake and Start both
// call this; for the holder the second call changes nothing.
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
  // Only the holder clears the reference, so a duplicate being destroyed does not unregister the
  // live manager.
  if (instance.get() == this) instance.reset();
}

void MyNPCWaveManager::Start() {
  Singleton();
  // Must come first: it picks the spawn points PlayerInitialization uses and the level number
  // CheckGiftBoxes tests.
  Initialization();
  PlayerInitialization();
  if (FPSPlayer* p = fps_Player ? fps_Player->GetComponent<FPSPlayer>() : FPSPlayer::Find()) {
    // The listener keeps a reference and tests it before use, because the player's event may fire
    // after this manager is gone.
    eng::Ref<MyNPCWaveManager> self = this;
    p->onTeamRespawn.AddListener([self] {
      if (self) self->OnPlayerRespawn();
    });
  }
  if (Mode() == 0) {
    if (enemyMat) enemyMat->texture = enemySingleModeTex;
    CheckGiftBoxes();
  } else if (enemyMat) {
    enemyMat->texture = enemyMultiModeTex;
  }
  // Without an objective panel nobody presses OK: such a scene plays at once.
  if (!world().FindObjectOfType<OnObjectives>(true)) {
    TimeCounterStart();
    ActivateTeams();
  }
}

void MyNPCWaveManager::LogOnce(int which, const std::string& message) {
  // The spawn checks run again for each NPC, so an unmarked fault would be logged over and over.
  if (loggedFaults_ & static_cast<unsigned>(which)) return;
  loggedFaults_ |= static_cast<unsigned>(which);
  eng::Debug::LogWarning(message);
}

namespace {
std::string TwoDigits(long n) {
  std::string t = std::to_string(n);
  return t.size() < 2 ? "0" + t : t;
}
}  // namespace

// A time of 1 min 59.6 s rounds to 120 and reads "02:00"; a total below zero reads "00:00".
std::string MyNPCWaveManager::ClockText(float min, float sec) {
  // From the rounded total, so the seconds never read 60.
  long total = std::max(0L, std::lround(static_cast<double>(min) * 60 + sec));
  std::string out = TwoDigits(total / 60);
  out += ':';
  out += TwoDigits(total % 60);
  return out;
}

void MyNPCWaveManager::Update() {
  // While the clock is off the texts are not written either, so they keep their last value.
  if (!useTime) return;
  // The texts show the time from before this frame's step.
  std::string shown = ClockText(min, sec);
  kit::SetText(gameplayTimeText1, shown);
  kit::SetText(gameplayTimeText2, shown);
  sec -= eng::Time::deltaTime();
  secd = static_cast<int>(sec);
  // At 2 min and 0.01 s a step of 0.03 gives -0.02, which becomes 1 min and 59.98 s. With no
  // minute left to borrow, the test below ends the match instead.
  if (sec < 0 && min > 0) {
    // The fraction below 0 carries over into the new minute.
    min -= 1;
    sec += 60;
    return;
  }
  if (sec <= 0 && min <= 0) {
    GameStat* stat = GameStat::instance.get();
    // Equal points take the failure branch, so a match in which nobody scored ends as "Time".
    if (GameStat::oponentsPoints < GameStat::myPoints) {
      if (stat) {
        stat->MultiplayerVictory("Victory");
        stat->isGameComplete = true;
      }
    } else if (stat) {
      stat->FailFun("Time");
      stat->isGameOver = true;
    }
    // Switching the clock off makes this ending run once; otherwise each following frame would
    // report it again.
    useTime = false;
  }
}

void MyNPCWaveManager::Initialization() {
  // The two test switches replace the stored selection with scene values. The environment number
  // chooses the stored level and goes into the event names, while the spawn data comes from entry
  // 0 whatever the number.
  current_Environment_Number = _testenv ? _envno : GameConfiguration::GetSelectedEnvironment();
  current_Level_Number =
      _testlvl ? _levlno : GameConfiguration::GetSelectedLevel(current_Environment_Number);
  if (environment) environment->SetActive(true);
  if (!env_Enem_Player_SP_Array.empty()) activeEnvironment_Logic = env_Enem_Player_SP_Array[0];
  const auto& perLevel = activeEnvironment_Logic.enemies_ToBe_Killed_PerLevel;
  // Corrected here once, so the kill target, clock, gift boxes and event names all speak of the
  // same level. An empty list skips the correction, and the kill target is then 0.
  if (!perLevel.empty() &&
      (current_Level_Number < 0 || current_Level_Number >= static_cast<int>(perLevel.size()))) {
    LogOnce(kBadLevel, "Wave manager: level " + std::to_string(current_Level_Number) +
                           " is not in the level list, playing level 0");
    current_Level_Number = 0;
  }
  totalEnemies_To_Be_Killed = LevelKillTarget();
  const auto& clock = activeEnvironment_Logic.seconds_PerLevel;
  // An entry of 150 gives 2 min and 30 s. A level without an entry keeps the min and sec set in
  // the scene.
  if (current_Level_Number >= 0 && static_cast<size_t>(current_Level_Number) < clock.size()) {
    const int s = clock[static_cast<size_t>(current_Level_Number)];
    min = static_cast<float>(s / 60);
    sec = static_cast<float>(s % 60);
  }
}

void MyNPCWaveManager::CheckGiftBoxes() {
  // Boxes are shown on levels 0, 3, 6 and so on, and hidden on the others.
  for (auto& box : giftBoxes)
    if (box) box->SetActive(current_Level_Number % 3 == 0);
}

// The level's full target, which stays the same during play; totalEnemies_To_Be_Killed starts from
// it and counts down. It also limits how many enemies OnAIDie orders in mode 0.
int MyNPCWaveManager::LevelKillTarget() const {
  const auto& perLevel = activeEnvironment_Logic.enemies_ToBe_Killed_PerLevel;
  if (perLevel.empty()) return 0;
  if (current_Level_Number < 0 || current_Level_Number >= static_cast<int>(perLevel.size()))
    return perLevel[0];
  return perLevel[static_cast<size_t>(current_Level_Number)];
}

// Used at the start and again at each respawn, with a new random point each time. Without spawn
// points the player stays where he is.
void MyNPCWaveManager::PlayerInitialization() {
  eng::GameObject* points = activeEnvironment_Logic.spawnPoints_Parent;
  if (!points || points->transform().childCount() == 0) return;
  player_SpawnPoint_Number = eng::Random::Range(0, points->transform().childCount());
  eng::Transform* t = points->transform().GetChild(player_SpawnPoint_Number);
  // The scene's reference wins; the search is only for scenes that leave it empty.
  eng::GameObject* player = fps_Player.get();
  if (!player) {
    if (FPSPlayer* p = FPSPlayer::Find()) player = p->gameObject();
  }
  if (player) player->transform().setPosition(t->position());
  SmoothMouseLook* look = playerCameraSmoothMouseLook;
  if (!look) look = world().FindObjectOfType<SmoothMouseLook>();
  if (look) {
    eng::vec3 e = t->eulerAngles();
    // The view takes pitch and yaw from the spawn point, while roll is set to 0 so that a tilted
    // point does not tilt the camera.
    look->originalRotation = eng::math::Euler(e.x, e.y, 0);
    look->playerMovedTime = eng::Time::time();
  }
}

// In mode 1 both sides start with the same number, since the one starting count serves enemies and
// team mates alike.
void MyNPCWaveManager::ActivateTeams() {
  LevelInitialization();
  if (Mode() == 1)
    StartCoroutine(SpwanTeamMember(activeEnvironment_Logic.enemies_PerLevel_AtStart),
                   "SpwanTeamMember");
}

void MyNPCWaveManager::LevelInitialization() {
  StartEnemySpawns(activeEnvironment_Logic.enemies_PerLevel_AtStart);
}

void MyNPCWaveManager::StartEnemySpawns(int count) {
  if (count <= 0) return;
  // Booked now and not when the enemies appear: the spawns come seconds later, and kills in
  // between must already see these places as taken.
  enemiesDue_ += count;
  StartCoroutine(SpawnEnemies(count), "SpawnEnemies");
}

// A missing parent, an index out of range and a point without an NPCSpawnPoint all count as free.
bool MyNPCWaveManager::check_IF_SpawnPointHasPlayer(int pointIndx) const {
  eng::GameObject* points = activeEnvironment_Logic.spawnPoints_Parent;
  if (!points || pointIndx < 0 || pointIndx >= points->transform().childCount()) return false;
  auto* sp = points->transform().GetChild(pointIndx)->gameObject()->GetComponent<NPCSpawnPoint>();
  return sp && sp->HasPlayer;
}

// Collects the free points first, so each has the same chance. The result -1 means no parent or no
// free point; SpawnEnemies reads it as "try again", having ruled out a missing parent through
// CanSpawn.
int MyNPCWaveManager::DrawFreeSpawnPoint() const {
  eng::GameObject* points = activeEnvironment_Logic.spawnPoints_Parent;
  if (!points) return -1;
  std::vector<int> free;
  for (int i = 0; i < points->transform().childCount(); ++i)
    if (!check_IF_SpawnPointHasPlayer(i)) free.push_back(i);
  if (free.empty()) return -1;
  return free[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(free.size())))];
}

// Tests what a spawn is about to use, so the sequences can use the template, points and route
// without further tests. Only the first fault found is reported, and each kind once.
bool MyNPCWaveManager::CanSpawn(bool mate) {
  eng::GameObject* points = activeEnvironment_Logic.spawnPoints_Parent;
  eng::GameObject* routes = activeEnvironment_Logic.enemyPatrolPointsParent;
  // Entry 0 is the team-mate template and entry 1 the enemy, so a list with one entry still allows
  // team mates.
  const size_t slot = mate ? 0 : 1;
  const char* who = mate ? "team mates" : "enemies";
  std::string why;
  int fault = 0;
  if (typesOfNPC.size() <= slot || !typesOfNPC[slot]) {
    fault = mate ? kNoMateTemplate : kNoEnemyTemplate;
    why = mate ? "no team-mate template" : "no enemy template";
  } else if (!points || points->transform().childCount() == 0) {
    fault = kNoSpawnPoints;
    why = "no spawn points";
  } else if (!routes || routes->transform().childCount() < (mate ? 2 : 1)) {
    // Team mates walk the second route.
    fault = kNoRoute;
    why = mate ? "fewer than two patrol routes" : "no patrol routes";
  } else {
    return true;
  }
  std::string msg = "Wave manager: ";
  msg += why;
  msg += ", no ";
  msg += who;
  msg += " spawn";
  LogOnce(fault, msg);
  return false;
}

// Start it through StartEnemySpawns, which adds count to enemiesDue_; each round here takes one
// off again, and an early end returns the rest.
eng::Routine MyNPCWaveManager::SpawnEnemies(int count) {
  co_await eng::WaitForSeconds(kSpawnDelay);
  for (int i = 0; i < count; ++i) {
    if (!CanSpawn(false)) {
      // With a count of 5 and a failure at i = 2, three places are returned.
      enemiesDue_ -= count - i;  // their places under the cap go back
      co_return;
    }
    // Every point may hold the player for a moment: try again an interval later.
    int index = DrawFreeSpawnPoint();
    while (index < 0) {
      // The minimum of 0.1 s keeps this loop waiting even when the scene sets the interval to 0.
      co_await eng::WaitForSeconds(std::max(time_BTW_NPC_Spawn, 0.1f));
      index = DrawFreeSpawnPoint();
    }
    // Fetched after the last wait and used before the next, so neither reference is held while the
    // sequence sleeps.
    eng::Transform& points = activeEnvironment_Logic.spawnPoints_Parent->transform();
    eng::Transform& routes = activeEnvironment_Logic.enemyPatrolPointsParent->transform();
    eng::GameObject* enemy = world().Instantiate(
        typesOfNPC[1].get(), points.GetChild(index)->position(), eng::math::Identity());
    // The enemy moves from due to spawned with no wait between, so a death handled meanwhile
    // cannot see it in neither count.
    --enemiesDue_;
    ++totalEnemies_Spawned;
    if (enemy) {
      enemy->SetActive(true);
      if (AI* ai = enemy->GetComponent<AI>()) {
        tempCounter = 2;
        // Enemies take any route at random, while team mates are tied to the second one.
        int route = eng::Random::Range(0, routes.childCount());
        ai->waypointGroup = routes.GetChild(route)->gameObject()->GetComponent<WaypointGroup>();
        ai->standWatch = false;
        ai->walkOnPatrol = true;
        ai->huntPlayer = false;
        tempCounter = 0;
      }
    }
    co_await eng::WaitForSeconds(time_BTW_NPC_Spawn);
  }
}

// Team mates have no limit and no count of places due, so stopping early leaves nothing to return.
eng::Routine MyNPCWaveManager::SpwanTeamMember(int numberOfCompanion) {
  co_await eng::WaitForSeconds(kSpawnDelay);
  for (int i = 0; i < numberOfCompanion; ++i) {
    // Outside team mode the sequence only waits.
    if (Mode() == 1) {
      if (!CanSpawn(true)) co_return;
      eng::Transform& points = activeEnvironment_Logic.spawnPoints_Parent->transform();
      eng::Transform& routes = activeEnvironment_Logic.enemyPatrolPointsParent->transform();
      // Team mates may share the player's point.
      companion_SpawnPoint_Number = eng::Random::Range(0, points.childCount());
      eng::GameObject* mate = world().Instantiate(
          typesOfNPC[0].get(), points.GetChild(companion_SpawnPoint_Number)->position(),
          eng::math::Identity());
      if (mate) {
        mate->SetActive(true);
        if (AI* ai = mate->GetComponent<AI>()) {
          ai->huntPlayer = false;
          ai->walkOnPatrol = true;
          ai->waypointGroup = routes.GetChild(1)->gameObject()->GetComponent<WaypointGroup>();
        }
      }
    }
    co_await eng::WaitForSeconds(time_BTW_NPC_Spawn);
  }
}

// Faction 1 is a fallen team mate, and any other number counts as an enemy. Outside mode 1 only
// enemy deaths move the score, and victory is left to Check_If_All_Enemies_Dead.
void MyNPCWaveManager::OnAIDie(int factionNo) {
  if (Mode() != 1) {
    if (factionNo == 1) {
      StartCoroutine(SpwanTeamMember(1), "SpwanTeamMember");
      return;
    }
    --totalEnemies_To_Be_Killed;
    // Replacements stop once the target is covered: with a target of 10 and 10 enemies spawned or
    // due, a kill brings no new one.
    if (EnemiesSpawnedOrDue() < LevelKillTarget()) StartEnemySpawns(1);
    // Each kill gets its own call-out; the last one gets the victory's instead.
    if (totalEnemies_To_Be_Killed > 0) StartCoroutine(EnemyDownVoice());
    return;
  }
  GameStat* stat = GameStat::instance;
  // When the clock shows no time, a death brings neither a point nor a replacement, but the
  // outcome is still tested below.
  if (ClockShowsTime()) {
    if (factionNo == 1) {
      ++GameStat::oponentsPoints;
      if (stat) kit::SetText(stat->oponentKills, " " + std::to_string(GameStat::oponentsPoints));
      StartCoroutine(SpwanTeamMember(1), "SpwanTeamMember");
    } else {
      // In mode 1 enemies are replaced without the target limit, since the match ends by points or
      // time.
      ++GameStat::myPoints;
      if (stat) kit::SetText(stat->myKills, " " + std::to_string(GameStat::myPoints));
      StartEnemySpawns(1);
    }
  }
  TeamOutcome();
}

eng::Routine MyNPCWaveManager::EnemyDownVoice() {
  co_await eng::WaitForSeconds(2);
  // A match that ended in the meantime has its own voice.
  if (GameStat* stat = GameStat::instance; stat && (stat->isGameComplete || stat->isGameOver))
    co_return;
  if (ZarvoSoundManager::_instance) ZarvoSoundManager::_instance->PlaySound("iSR-Enemy_Down");
}

// The player's own death scores here, at his return, and not through OnAIDie. Outside mode 1 he is
// only moved.
void MyNPCWaveManager::OnPlayerRespawn() {
  PlayerInitialization();
  if (Mode() != 1) return;
  ++GameStat::oponentsPoints;
  if (GameStat* stat = GameStat::instance)
    kit::SetText(stat->oponentKills, " " + std::to_string(GameStat::oponentsPoints));
  TeamOutcome();
}

void MyNPCWaveManager::TeamOutcome() {
  GameStat* stat = GameStat::instance;
  std::string env = std::to_string(current_Environment_Number);
  // The opponents are tested first, so if both sides stood at the limit the result would be a
  // defeat. Below it nothing happens, which lets callers run this after each point.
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
  // The flag lets the ending run once, however often this is called after the last kill.
  if (totalEnemies_To_Be_Killed != 0 || isFlagCaptured) return;
  if (Mode() == 0) {
    // The last kill stops the clock: the victory pause must not run it out.
    useTime = false;
    // Set before the victory pause, so a kill call-out still waiting in EnemyDownVoice stays
    // silent.
    if (GameStat::instance) GameStat::instance->isGameComplete = true;
    LevelComplete();
  }
  isFlagCaptured = true;
  // In mode 0 the clock has already stopped, so the time paid for is what was left at the last
  // kill.
  SetGameCompleteTexts();
}

void MyNPCWaveManager::LevelComplete() {
  // Level 4 of environment 1 is logged as "Single_Mode_Completed_Env_1_Level_4".
  eng::Analytics::LogEvent("Single_Mode_Completed_Env_" +
                           std::to_string(current_Environment_Number) + "_Level_" +
                           std::to_string(current_Level_Number));
  StartCoroutine(VictoryDance(), "VictoryDance");
}

// Lets the last kill play out for two seconds, blinks the play UI and map off for a tenth of a
// second, then hands over to CompleteFun. GameStat is looked up afresh after each wait, as it may
// be gone by then.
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

// Fills the result texts and keeps the sum in totalcash, which AddMoreCoins falls back on. Nothing
// is credited here, so calling it again only refreshes the figures. With 1 min 30 s left and 5
// kills the sum is 90 + 5 * 200 = 1090.
int MyNPCWaveManager::SetGameCompleteTexts() {
  EnemyCounter* counter = EnemyCounter::instance;
  int h = counter ? counter->HeadSHotCOunter : 0;
  int c = CoinsCollected;
  kit::SetText(HeadShot, std::to_string(h));
  // Head shots and coin packs were paid when they happened: the total leaves them out.
  kit::SetText(Coinheadshot, kEarnedInPlay);
  kit::SetText(Coincollected, kEarnedInPlay);
  kit::SetText(NoofCollectcoinpack, std::to_string(c));
  // Mode 1 pays for the side's points; otherwise the kills are the target less those remaining, so
  // a level of 10 with 3 left gives 7. Without a counter the whole target counts as killed.
  int k = Mode() == 1 ? GameStat::myPoints
                      : LevelKillTarget() - (counter ? counter->RemainingEnemies : 0);
  kit::SetText(totalEnemykilled, std::to_string(k));
  kit::SetText(Coinenemykilled, std::to_string(k * 200));
  // Cut to whole seconds, so a started second earns nothing and the text agrees with the cash.
  secd = static_cast<int>(sec);
  kit::SetText(Timeremain, std::to_string(static_cast<int>(min)) + ":" + std::to_string(secd));
  int s = static_cast<int>(min) * 60 + secd;
  kit::SetText(Cointime, std::to_string(s));
  totalcash = s + k * 200;
  kit::SetText(TotalCash, std::to_string(totalcash));
  return totalcash;
}

void MyNPCWaveManager::AddMoreCoins(int percentage) {
  GameStat* stat = GameStat::instance;
  // The match's fixed total when there is one: the texts may have been refilled since.
  int total = stat && stat->payout.fixed ? stat->payout.total : totalcash;
  // The bonus is a share of the total chosen above, so text and payment rest on the same figure.
  int bonus = GameStat::BonusFor(total, percentage);
  eng::Debug::Log("B");
  if (stat && stat->payout.fixed) {
    if (stat->payout.bonusPaid) bonus = stat->payout.bonus;  // shown again, never paid twice
    stat->PayBonus(bonus);
  } else {
    // Without a fixed payout there is no record of a bonus, so it is credited directly.
    GameStat::CreditCash(bonus);
  }
  // Added as long long, because the sum of two large int values could overflow.
  kit::SetText(TotalCash, std::to_string(static_cast<long long>(total) + bonus));
  // Read after the payment, so it includes the bonus just credited.
  currentCash = GameConfiguration::getTotalCash();
  eng::Debug::Log("How much Coins Added  :  " + std::to_string(bonus));
}

}  // namespace game
