// A mission as the wave manager runs it, in small worlds built in code: the clock, the
// spawning of soldiers from the real templates, the outcomes and the result texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/random.hpp"
#include "engine/ui/text.hpp"
#include "game/kit/npc.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/objectives.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"

using game::GameConfiguration;
using game::GameStat;
using game::MyNPCWaveManager;

namespace {

// Build makes the scene, Go starts the mission and RunFor moves it on. The pointers are plain
// views of objects made in the world, filled by Build, and stat stays null when Build is told to
// leave the match object out.
struct Level : frontend_test::Game {
  eng::GameObject* player = nullptr;
  eng::GameObject* points = nullptr;
  eng::GameObject* routes = nullptr;
  GameStat* stat = nullptr;
  MyNPCWaveManager* waves = nullptr;
  game::EnemyCounter* counter = nullptr;
  game::OnObjectives* ok = nullptr;
  // Scene settings given before the wave manager wakes.
  std::function<void(MyNPCWaveManager&)> settings;

  Level() {
    // The frame step is a tenth of a second. RunFor divides by it, so a test that changes dt also
    // changes how many frames a second takes.
    dt = 0.1f;
    // A fixed seed makes the random picks repeat from run to run.
    eng::Random::InitState(7);
    // Events are kept outside the world, so without this Logged would also count those of earlier
    // tests and earlier table rows.
    eng::Analytics::ClearMemory();
    eng::Time::setTimeScale(1);
  }
  // The time scale is global too. A test that ends with the game frozen would otherwise hand a
  // standing clock to the next one.
  ~Level() { eng::Time::setTimeScale(1); }

  // Call this before Build, because the wave manager takes its mode and level from these stored
  // values when it starts. The level is stored per environment, so both numbers go in together.
  static void Store(int mode, int env, int level) {
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, mode);
    GameConfiguration::SetStringKeyValue("InfiniteMode", "No");
    GameConfiguration::SetSelectedEnvironment(env);
    GameConfiguration::SetSelectedLevel(env, level);
  }

  eng::GameObject* Obj(const std::string& name, eng::GameObject* parent = nullptr) {
    return world.CreateObject(name, parent ? &parent->transform() : nullptr);
  }

  // Spawn points at x = 10, 20, 30 ...; those listed hold the player. Each point is
  // turned, so a copy placed with the point's rotation would show it.
  void Points(int n, const std::vector<int>& holdingPlayer = {}) {
    // The indices in holdingPlayer count from zero: with n = 3 and {0, 1} the points at x = 10 and
    // x = 20 are held and the one at x = 30 is free.
    for (int i = 0; i < n; ++i) {
      eng::GameObject* p = Obj("Point", points);
      p->transform().setPosition(eng::vec3(10.f * static_cast<float>(i + 1), 0, 0));
      p->transform().setEulerAngles(eng::vec3(0, 90, 0));
      auto* sp = p->AddComponent<game::NPCSpawnPoint>();
      for (int h : holdingPlayer) sp->HasPlayer = sp->HasPlayer || h == i;
    }
  }

  // The wave manager of a level: `atStart` soldiers in the opening wave, a kill target of
  // `target` on every level, both soldier templates of the game.
  MyNPCWaveManager* Build(int atStart, int target, int nPoints = 3,
                          const std::vector<int>& holding = {}, bool withStat = true) {
    player = Obj("Player");
    player->tag = "Player";
    points = Obj("Spawn Points");
    Points(nPoints, holding);
    routes = Obj("Routes");
    for (int i = 0; i < 3; ++i) Obj("Route", routes)->AddComponent<game::WaypointGroup>();
    if (withStat) stat = Obj("Match")->AddComponent<GameStat>();
    eng::GameObject* m = Obj("Wave Manager");
    // The object sleeps while it is filled, so that the manager finds its environment, templates
    // and the test's own settings in place when it wakes.
    m->SetActive(false);
    waves = m->AddComponent<MyNPCWaveManager>();
    game::EnvironmentLogic env;
    env.enemies_PerLevel_AtStart = atStart;
    // Twenty equal entries, so whichever level a test stores from 0 to 19 has the same kill
    // target.
    env.enemies_ToBe_Killed_PerLevel.assign(20, target);
    env.spawnPoints_Parent = points;
    env.enemyPatrolPointsParent = routes;
    waves->env_Enem_Player_SP_Array = {env};
    waves->fps_Player = player;
    // Order matters: the team mate's template comes first and the enemy's second. Once spawned,
    // they are told apart by factionNum, 1 for the team and 2 for the enemies.
    waves->typesOfNPC = {library().Prefab("SoldierTeam"), library().Prefab("SoldierEnemy")};
    waves->time_BTW_NPC_Spawn = 1;
    // An objective panel, so nothing starts before the test says so.
    ok = Obj("Objectives")->AddComponent<game::OnObjectives>();
    counter = Obj("Counter")->AddComponent<game::EnemyCounter>();
    counter->LevelEnemies.assign(20, target);
    // This is the last chance to change the manager before it wakes. The table of gift boxes and
    // textures depends on it, as those are applied during set-up.
    if (settings) settings(*waves);
    m->SetActive(true);
    // One frame lets the new components start, so a test that sets min, sec or the points after
    // Build is not overwritten by their set-up.
    Frames(1);
    return waves;
  }

  // What the objective panel's OK or team mode's countdown does.
  void Go(bool clock = false) {
    // The objective panel holds the game at time scale 0, and neither the clock nor the spawn
    // waits would move without this.
    eng::Time::setTimeScale(1);
    if (clock) waves->TimeCounterStart();
    waves->ActivateTeams();
  }
  // Adding a half rounds to the nearest frame. 2.9 s at 0.1 s a frame should be 29 frames, but a
  // quotient a hair under 29 would be cut to 28.
  void RunFor(float seconds) { Frames(static_cast<int>(seconds / dt + 0.5f)); }

  std::vector<game::AI*> Soldiers(int faction) {
    std::vector<game::AI*> out;
    for (game::AI* ai : world.FindObjectsOfType<game::AI>())
      if (ai->factionNum == faction) out.push_back(ai);
    return out;
  }
  size_t Logged(const std::string& event) {
    size_t n = 0;
    // Each comparison adds 0 or 1, so only events whose whole name matches are counted.
    for (auto& e : eng::Analytics::events()) n += e == event;
    return n;
  }
};

// One case a world; a table makes its own in turn.
struct Mission : ::testing::Test, Level {};

// ---- the clock ----

TEST(MissionClock, ShowsMinutesAndSecondsOfTheRoundedTotal) {
  // Minutes and seconds are joined and rounded before they are split again: 7 min 59.75 s is
  // 479.75 s, which rounds to 480 and shows 08:00. A half goes up, so 59.5 s shows 01:00, and a
  // total just below zero shows 00:00.
  struct Case {
    float min, sec;
    const char* shown;
  } cases[] = {
      {8, 40, "08:40"},   {7, 59.75f, "08:00"}, {7, 59, "07:59"},
      {0, 60, "01:00"},   {0, 59.4f, "00:59"},  {0, 59.5f, "01:00"},
      {0, 0.4f, "00:00"}, {0, -0.3f, "00:00"},  {3, 7, "03:07"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MyNPCWaveManager::ClockText(c.min, c.sec), c.shown) << c.min << ":" << c.sec;
}

TEST_F(Mission, ClockCarriesTheFractionIntoTheNextMinute) {
  Store(0, 0, 0);
  Build(0, 3);
  waves->min = 8;
  waves->sec = 40;
  Go(true);
  // A quarter second is exact in binary, so 161 steps add up without drift and the roll-over falls
  // on a known frame.
  dt = 0.25f;
  // 40.25 s: the minute rolls over a quarter second past 08:00, 41 s a second past it.
  Frames(161);
  EXPECT_EQ(waves->min, 7);
  EXPECT_NEAR(waves->sec, 59.75f, 1e-3f);
  EXPECT_EQ(MyNPCWaveManager::ClockText(waves->min, waves->sec), "08:00");
  Frames(3);
  EXPECT_EQ(MyNPCWaveManager::ClockText(waves->min, waves->sec), "07:59");
}

TEST(MissionTable, TimeUpDecidesByPoints) {
  // A draw counts as a loss, at 0:0 as well as at 12:12; only a lead wins when the time runs out.
  struct Case {
    int mine, theirs;
    bool won;
  } cases[] = {{0, 0, false}, {12, 12, false}, {13, 12, true}, {11, 12, false}};
  for (const Case& c : cases) {
    Level m;
    m.Store(1, 0, 0);
    m.Build(0, 3);
    // The points are static and outlive a world, so each row sets both sides anew.
    GameStat::myPoints = c.mine;
    GameStat::oponentsPoints = c.theirs;
    m.waves->min = 0;
    // Two frames of 0.1 s use up 0.15 s: the first leaves 0.05 s, the second reaches the end and
    // stops the clock.
    m.waves->sec = 0.15f;
    m.Go(true);
    m.Frames(2);
    EXPECT_FALSE(m.waves->useTime);
    EXPECT_EQ(m.stat->isGameComplete, c.won) << c.mine << ":" << c.theirs;
    EXPECT_EQ(m.stat->isGameOver, !c.won);
    EXPECT_EQ(m.stat->FailDueTo, c.won ? "" : "Time");
  }
}

TEST_F(Mission, TheLastKillStopsTheClockThroughTheVictoryPause) {
  Store(0, 0, 2);
  Build(0, 3);
  Go(true);
  // The target is 3, so the third death completes the mission. The check follows each death, and
  // the first two must not end anything.
  for (int i = 0; i < 3; ++i) {
    waves->OnAIDie(2);
    waves->Check_If_All_Enemies_Dead();
  }
  // The event is logged at the kill itself, before another frame runs, and just once.
  EXPECT_EQ(Logged("Single_Mode_Completed_Env_0_Level_2"), 1u);
  float left = waves->sec;
  // The pause ends between 2.0 and 2.3 s after the last kill. The seconds read before it must
  // still stand afterwards, since the time left is paid out as coins.
  RunFor(2.0f);
  EXPECT_EQ(GameStat::MatchState(), "playing") << "the panel waits out the victory pause";
  EXPECT_EQ(waves->sec, left);
  RunFor(0.3f);
  EXPECT_EQ(GameStat::MatchState(), "complete");
  EXPECT_EQ(waves->sec, left);
}

// ---- set-up ----

TEST(MissionTable, GiftBoxesEveryThirdLevelAndTheEnemyDressByMode) {
  // In single missions the boxes show when the level number divides by three, counting from 0.
  // Team mode shows them on levels 1 and 4 too, where a single mission hides them.
  struct Case {
    int mode, level;
    bool boxes;
    const char* texture;
  } cases[] = {{0, 0, true, "single"},  {0, 3, true, "single"},  {0, 6, true, "single"},
               {0, 1, false, "single"}, {0, 2, false, "single"}, {0, 5, false, "single"},
               {1, 1, true, "team"},    {1, 4, true, "team"}};
  for (const Case& c : cases) {
    Level m;
    m.Store(c.mode, 0, c.level);
    auto mat = std::make_shared<eng::render::Material>();
    eng::GameObject* box = m.Obj("Gift");  // shown, as the scene has it
    m.settings = [&](MyNPCWaveManager& w) {
      w.enemyMat = mat;
      w.enemySingleModeTex = "single";
      w.enemyMultiModeTex = "team";
      // The empty second slot checks that a gap in the list does not stop the set-up.
      w.giftBoxes = {box, nullptr};
    };
    m.Build(0, 3);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
    EXPECT_EQ(box->activeSelf(), c.boxes);
    EXPECT_EQ(mat->texture, c.texture);
  }
}

// ---- spawning ----

TEST_F(Mission, EnemiesSpawnOnFreePointsUnturnedOnPatrol) {
  Store(0, 0, 0);
  Build(4, 10, 3, {0, 1});
  Go();
  RunFor(2.9f);
  EXPECT_TRUE(Soldiers(2).empty()) << "the wave waits 3 s";
  // That makes 7.4 s in all: the 3 s wait and then time for four spawns a second apart.
  RunFor(4.5f);
  auto enemies = Soldiers(2);
  ASSERT_EQ(enemies.size(), 4u);
  EXPECT_EQ(waves->totalEnemies_Spawned, 4);
  for (game::AI* ai : enemies) {
    eng::Transform& t = ai->transform();
    EXPECT_NEAR(t.position().x, 30, 1e-3f) << "only the third point is free of the player";
    // The quaternion's w is 1 or -1 for no turn, hence the absolute value. A copy that took the
    // point's 90 degrees would have w near 0.71.
    EXPECT_NEAR(std::abs(t.rotation().w), 1, 1e-4f) << "no rotation";
    ASSERT_TRUE(ai->waypointGroup);
    EXPECT_EQ(ai->waypointGroup->transform().parent(), &routes->transform());
    EXPECT_TRUE(ai->walkOnPatrol);
    EXPECT_FALSE(ai->huntPlayer);
    EXPECT_FALSE(ai->standWatch);
  }
  EXPECT_TRUE(Soldiers(1).empty()) << "no team mates in a single mission";
}

TEST(MissionTable, TeamMatesWalkTheSecondRouteInTeamModeOnly) {
  for (int mode : {0, 1}) {
    Level m;
    m.Store(mode, 0, 0);
    m.Build(2, 10);
    m.Go();
    // The death asks for a replacement, so team mode ends with the opening 2 plus 1 = 3 team
    // mates. In a single mission the same call must add nobody.
    m.waves->OnAIDie(1);
    m.RunFor(6);
    auto mates = m.Soldiers(1);
    EXPECT_EQ(mates.size(), mode == 1 ? 3u : 0u) << "mode " << mode;
    for (game::AI* ai : mates) {
      ASSERT_TRUE(ai->waypointGroup);
      EXPECT_EQ(ai->waypointGroup->gameObject(), m.routes->transform().GetChild(1)->gameObject());
    }
  }
}

TEST_F(Mission, AnEnemyWaitsWhileThePlayerHoldsTheOnlyPoint) {
  Store(0, 0, 0);
  Build(1, 10, 1, {0});
  Go();
  // Ten seconds is well past the opening wait, so the spawn has been due for a while. It is held
  // back, not dropped, and is not counted until a soldier really appears.
  RunFor(10);
  EXPECT_TRUE(Soldiers(2).empty());
  EXPECT_EQ(waves->totalEnemies_Spawned, 0);
  points->transform().GetChild(0)->gameObject()->GetComponent<game::NPCSpawnPoint>()->HasPlayer =
      false;
  // A waiting spawn looks again about once a second, so a second and one frame is enough after the
  // point is freed.
  RunFor(1.1f);
  EXPECT_EQ(Soldiers(2).size(), 1u);
}

TEST_F(Mission, DeathsInOneFrameDoNotPassTheSpawnCap) {
  Store(0, 0, 0);
  Build(1, 3);
  Go();
  RunFor(4);
  ASSERT_EQ(waves->totalEnemies_Spawned, 1);
  // One enemy is out and the target is 3, so of these five deaths only two may bring a
  // replacement: 1 + 2 = 3. OnAIDie only reports a death, so the first soldier is still in the
  // world and is counted below.
  for (int i = 0; i < 5; ++i) waves->OnAIDie(2);
  RunFor(10);
  EXPECT_EQ(waves->totalEnemies_Spawned, 3);
  EXPECT_EQ(Soldiers(2).size(), 3u);
}

TEST_F(Mission, AnEmptyOpeningWaveSpawnsNobody) {
  Store(1, 0, 0);
  Build(0, 3);
  Go();
  RunFor(6);
  EXPECT_TRUE(Soldiers(1).empty());
  EXPECT_TRUE(Soldiers(2).empty());
}

TEST(MissionTable, AMissingTemplatePointOrRouteSpawnsNothing) {
  struct Case {
    const char* what;
    // Each row takes away one thing a spawn needs, after Build and before Go. By then the manager
    // is working from activeEnvironment_Logic, so the edit goes there and not into the array.
    std::function<void(Level&)> breakIt;
  } cases[] = {
      {"templates", [](Level& m) { m.waves->typesOfNPC.clear(); }},
      {"spawn points", [](Level& m) { m.waves->activeEnvironment_Logic.spawnPoints_Parent = {}; }},
      {"routes", [](Level& m) { m.waves->activeEnvironment_Logic.enemyPatrolPointsParent = {}; }},
  };
  for (const Case& c : cases) {
    Level m;
    // Team mode makes both sides try to spawn, so each missing piece is met by team mates and
    // enemies alike.
    m.Store(1, 0, 0);
    m.Build(2, 3);
    c.breakIt(m);
    m.Go();
    m.RunFor(6);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(m.waves->totalEnemies_Spawned, 0);
    EXPECT_EQ(m.waves->EnemiesSpawnedOrDue(), 0) << "the abandoned spawns give their places back";
    EXPECT_TRUE(m.Soldiers(1).empty());
    EXPECT_TRUE(m.Soldiers(2).empty());
  }
}

// ---- outcomes ----

TEST_F(Mission, TeamMateDeathInASingleMissionChangesNothing) {
  Store(0, 0, 0);
  Build(0, 3);
  Go();
  waves->OnAIDie(1);
  RunFor(5);
  // The target stays at 3: only enemy deaths may count towards it in a single mission.
  EXPECT_EQ(waves->totalEnemies_To_Be_Killed, 3);
  EXPECT_TRUE(Soldiers(1).empty());
  EXPECT_TRUE(Soldiers(2).empty());
}

TEST(MissionTable, TeamPointsAndTheThirtyPointTest) {
  // The first side at 30 points ends the match. An enemy's death gives us a point and a team
  // mate's gives the opponents one, so 29:29 goes either way by who dies, while 10:10 becomes
  // 11:10 and play goes on.
  struct Case {
    int mine, theirs;
    int dying;  // faction that dies; 0 for the player's own death
    const char* result;
  } cases[] = {
      {29, 29, 2, "Victory"},
      {29, 30, 2, "Defeat"},  // both reach 30: the opponents are tested first
      {29, 29, 1, "Defeat"},
      {20, 29, 0, "Defeat"},  // the player's death takes the opponents to 30
      {10, 10, 2, ""},
  };
  for (const Case& c : cases) {
    Level m;
    m.Store(1, 3, 3);
    m.Build(0, 3);
    // No Go and no frame follows here: the result must come straight from the death call.
    GameStat::myPoints = c.mine;
    GameStat::oponentsPoints = c.theirs;
    if (c.dying == 0)
      m.waves->OnPlayerRespawn();
    else
      m.waves->OnAIDie(c.dying);
    std::string shown = GameStat::MatchState() == "end_screen" ? "end" : "";
    SCOPED_TRACE(std::to_string(c.mine) + ":" + std::to_string(c.theirs));
    if (std::string(c.result) == "Victory") {
      EXPECT_TRUE(m.stat->isGameComplete);
      // The event carries the stored environment number, 3, although the manager's array holds a
      // single entry.
      EXPECT_EQ(m.Logged("Multiplayer_Mode_Completed_Env_3"), 1u);
    } else if (std::string(c.result) == "Defeat") {
      EXPECT_TRUE(m.stat->isGameOver);
      EXPECT_EQ(m.Logged("Multiplayer_Mode_Failed_Env_3"), 1u);
    } else {
      EXPECT_FALSE(m.stat->isGameOver || m.stat->isGameComplete);
    }
    // The end screen must be up exactly when the row names a result.
    EXPECT_EQ(shown, *c.result ? "end" : "");
  }
}

TEST_F(Mission, DeathsAfterTheClockScoreNothing) {
  Store(1, 0, 0);
  Build(0, 3);
  // A clock at 00:00 means the match is over, so deaths on both sides must leave the points at 4
  // each and bring no replacements.
  waves->min = 0;
  waves->sec = 0;
  GameStat::myPoints = GameStat::oponentsPoints = 4;
  Go();
  waves->OnAIDie(2);
  waves->OnAIDie(1);
  RunFor(5);
  EXPECT_EQ(GameStat::myPoints, 4);
  EXPECT_EQ(GameStat::oponentsPoints, 4);
  EXPECT_TRUE(Soldiers(1).empty());
  EXPECT_TRUE(Soldiers(2).empty());
}

TEST_F(Mission, ResultsPayKillsAndTimeHeadShotsAndCoinsWereEarnedInPlay) {
  Store(0, 0, 0);
  Build(0, 8);
  // Keeps the texts in the order of the fields, which is the order of the strings expected below.
  std::vector<eng::Text*> t;
  for (eng::Ref<eng::Text>* f :
       {&waves->HeadShot, &waves->Coinheadshot, &waves->NoofCollectcoinpack, &waves->Coincollected,
        &waves->totalEnemykilled, &waves->Coinenemykilled, &waves->Timeremain, &waves->Cointime,
        &waves->TotalCash}) {
    *f = Obj("text")->AddComponent<eng::Text>();
    t.push_back(f->get());
  }
  counter->HeadSHotCOunter = 1;
  // Kills are the target less the remaining: 8 - 3 = 5, paid at 200 each, which makes 1000.
  counter->RemainingEnemies = 3;
  waves->CoinsCollected = 2;
  waves->min = 3;
  // The fraction is dropped: 3 min 7.6 s pays 3 * 60 + 7 = 187, a coin a second, and shows as 3:7
  // without the padding of ClockText. The total is 1000 + 187 = 1187; head shots and coin packs
  // add nothing here.
  waves->sec = 7.6f;
  counter->SetEnabled(false);  // keep RemainingEnemies as set
  EXPECT_EQ(waves->SetGameCompleteTexts(), 1187);
  std::vector<std::string> shown;
  for (eng::Text* x : t) shown.push_back(x->text);
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "earned in play", "2", "earned in play", "5",
                                             "1000", "3:7", "187", "1187"}));
}

}  // namespace

namespace {

// The arena as the game loads it: a soldier spawned from the real template joins the
// soldiers' registry and walks his route on the navigation mesh.
TEST(MissionArena, ASpawnedSoldierJoinsTheArenaAndWalksHisRoute) {
  Level m;
  m.Store(0, 0, 0);
  m.dt = 1 / 30.f;
  m.Load("Arena");
  m.Frames(2);
  // Set by hand because the loaded scene may have frozen the game during its own opening.
  eng::Time::setTimeScale(1);
  MyNPCWaveManager* waves = MyNPCWaveManager::instance;
  ASSERT_NE(waves, nullptr);
  // A spawn point on the start of Route A, far from the player.
  eng::GameObject* point = m.Obj("Route Start", waves->activeEnvironment_Logic.spawnPoints_Parent);
  point->transform().setPosition(eng::vec3(-14, 0, 1));
  point->AddComponent<game::NPCSpawnPoint>();
  // The first child is marked as held by the player, which steers the spawn to the point added
  // above.
  waves->activeEnvironment_Logic.spawnPoints_Parent->transform()
      .GetChild(0)
      ->gameObject()
      ->AddComponent<game::NPCSpawnPoint>()
      ->HasPlayer = true;
  waves->typesOfNPC = {m.library().Prefab("SoldierTeam"), m.library().Prefab("SoldierEnemy")};
  // The arena may have enemies of its own, so the test looks for one more than before, not for
  // exactly one.
  size_t before = m.Soldiers(2).size();
  waves->activeEnvironment_Logic.enemies_PerLevel_AtStart = 1;
  waves->ActivateTeams();
  // Just past the 3 s opening wait, so the soldier is caught while still close to his spawn point.
  m.RunFor(3.2f);
  auto enemies = m.Soldiers(2);
  ASSERT_EQ(enemies.size(), before + 1);
  // The new soldier is known by having a route and standing within half a unit of x = -14, where
  // the added point is.
  game::AI* fresh = nullptr;
  for (game::AI* ai : enemies)
    if (ai->waypointGroup && std::abs(ai->transform().position().x + 14) < 0.5f) fresh = ai;
  ASSERT_NE(fresh, nullptr);
  game::NPCRegistry* reg = game::NPCRegistry::Find();
  ASSERT_NE(reg, nullptr);
  bool registered = false;
  for (auto& r : reg->Npcs) registered = registered || r.get() == fresh;
  EXPECT_TRUE(registered);
  float z0 = fresh->transform().position().z;
  // Four seconds must carry him more than one unit along z, which a soldier stuck off the
  // navigation mesh would not manage.
  m.RunFor(4);
  EXPECT_GT(fresh->transform().position().z, z0 + 1) << "walking towards the route's far end";
}

}  // namespace
