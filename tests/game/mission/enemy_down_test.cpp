// The call-out after a kill: "iSR-Enemy_Down" 2 s after each enemy death of a single
// mission while enemies remain, and nothing for a team mate, the last kill or team mode.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/objectives.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"

using game::GameConfiguration;

namespace {

struct Level : frontend_test::Game {
  eng::AudioSource* sfx = nullptr;
  game::MyNPCWaveManager* waves = nullptr;

  Level(int mode, int target) {
    dt = 0.1f;
    eng::Time::setTimeScale(1);
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, mode);
    GameConfiguration::SetStringKeyValue("InfiniteMode", "No");
    GameConfiguration::SetSelectedEnvironment(0);
    GameConfiguration::SetSelectedLevel(0, 0);
    // The sound manager's effects output shows what it played last.
    eng::GameObject* sm = world.CreateObject("Sound Manager");
    sm->SetActive(false);
    sfx = sm->AddComponent<eng::AudioSource>();
    sfx->playOnAwake = false;
    sm->AddComponent<game::ZarvoSoundManager>()->audioClips = {"iSR-Enemy_Down"};
    sm->SetActive(true);
    world.CreateObject("Match")->AddComponent<game::GameStat>();
    // An objective panel, so no wave starts by itself.
    world.CreateObject("Objectives")->AddComponent<game::OnObjectives>();
    world.CreateObject("Counter")->AddComponent<game::EnemyCounter>()->LevelEnemies.assign(20,
                                                                                           target);
    eng::GameObject* points = world.CreateObject("Spawn Points");
    world.CreateObject("Point", &points->transform())->AddComponent<game::NPCSpawnPoint>();
    eng::GameObject* m = world.CreateObject("Wave Manager");
    m->SetActive(false);
    waves = m->AddComponent<game::MyNPCWaveManager>();
    game::EnvironmentLogic env;
    env.enemies_ToBe_Killed_PerLevel.assign(20, target);
    env.spawnPoints_Parent = points;
    waves->env_Enem_Player_SP_Array = {env};
    m->SetActive(true);
    Frames(1);
    // What the panel's OK does.
    eng::Time::setTimeScale(1);
    waves->ActivateTeams();
  }
  ~Level() { eng::Time::setTimeScale(1); }
};

TEST(EnemyDown, TheVoiceFollowsAKillByTwoSecondsWhileEnemiesRemain) {
  struct Case {
    const char* what;
    int mode, target, faction;
    bool voice;
  } cases[] = {
      {"an enemy of three", 0, 3, 2, true},
      {"a faction-3 soldier counts as an enemy", 0, 3, 3, true},
      {"the last enemy: the victory speaks", 0, 1, 2, false},
      {"a team mate", 0, 3, 1, false},
      {"team mode", 1, 3, 2, false},
  };
  for (const Case& c : cases) {
    Level l(c.mode, c.target);
    l.waves->OnAIDie(c.faction);
    l.Frames(19);  // 1.9 s
    EXPECT_NE(l.sfx->clip, "iSR-Enemy_Down") << c.what << ": not before 2 s";
    l.Frames(2);
    EXPECT_EQ(l.sfx->clip == "iSR-Enemy_Down", c.voice) << c.what;
  }
}

TEST(EnemyDown, EachKillHasItsOwnCallOut) {
  Level l(0, 5);
  l.waves->OnAIDie(2);
  l.Frames(10);
  l.waves->OnAIDie(2);
  l.Frames(11);  // 2.1 s after the first
  ASSERT_EQ(l.sfx->clip, "iSR-Enemy_Down");
  l.sfx->clip.clear();
  l.Frames(10);  // 2.1 s after the second
  EXPECT_EQ(l.sfx->clip, "iSR-Enemy_Down");
}

}  // namespace
