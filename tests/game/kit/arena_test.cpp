// The arena (Arena) as the game runs it: the real strikeline binary, headless, with
// the demo input script; and the soldier templates' death events as the content binds them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/damage.hpp"
#include "game/mission/wave_manager.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

std::string Quote(const std::string& s) {
  return eng::test::ShellQuote(s);
}

// Runs the game; returns the last line of its standard output.
std::string RunGame(const std::string& args) {
  return eng::test::RunBinary(STRIKELINE_BINARY_PATH, args).lastLine;
}

struct DataDir {
  eng::test::ScratchDir scratch;
  fs::path path = scratch.path();
};

nlohmann::json PlayArena(const DataDir& dir, double seconds) {
  std::string script = (kSource / "content/scripts/arena_headshot.input").string();
  std::string line = RunGame("--headless --scene Arena --input " + Quote(script) + " --seconds " +
                             std::to_string(seconds) + " --data-dir " + Quote(dir.path.string()));
  return nlohmann::json::parse(line, nullptr, false);
}

TEST(Arena, TheScriptedPlayerTurnsAimsAndKillsAnEnemyWithAHeadShotWorthFiftyCoins) {
  DataDir dir;
  nlohmann::json before = PlayArena(dir, 1.75);  // on the head, not yet fired
  ASSERT_TRUE(before.is_object());
  EXPECT_EQ(before["crosshair"], "ui/kit/reticle_enemy");  // a living enemy under it
  EXPECT_EQ(before["kills"], 0);

  DataDir fresh;
  nlohmann::json after = PlayArena(fresh, 4);
  ASSERT_TRUE(after.is_object());
  EXPECT_EQ(after["scene"], "Arena");
  EXPECT_EQ(after["kills"], 1);
  EXPECT_EQ(after["head_shots"], 1);
  EXPECT_EQ(after["cash"], 50);
  EXPECT_EQ(after["enemies_to_kill"], 2);
  EXPECT_EQ(after["crosshair"], "ui/kit/reticle");  // the body no longer counts
  EXPECT_EQ(after["draw_calls"], 0);                // headless: nothing is planned or drawn
  std::string stored = RunGame("prefs get Cash --data-dir " + Quote(fresh.path.string()));
  EXPECT_EQ(stored, "50");
}

// The templates bind their death event to AiDie with their own side.
TEST(SoldierTemplates, DeathReportsTheBoundFactionToTheWaveManager) {
  auto store = eng::PrefStore::InMemory();
  eng::Prefs::SetCurrent(store.get());
  {
    eng::World world;
    eng::EngineOptions options;
    eng::EngineContext ctx{world, options, {}, nullptr};
    app::InstallModules(ctx);
    eng::SceneLibrary library(world, kSource / "content");

    auto* waves = world.CreateObject("Waves")->AddComponent<game::MyNPCWaveManager>();
    game::EnvironmentLogic layout;
    layout.enemies_ToBe_Killed_PerLevel = {5};
    waves->env_Enem_Player_SP_Array = {layout};
    world.Frame(1.0f / 60);

    struct Case {
      const char* prefab;
      int remaining;  // enemies still to kill after its death
    };
    const Case cases[] = {{"SoldierTeam", 5}, {"SoldierEnemy", 4}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.prefab);
      std::vector<std::string> errors;
      eng::GameObject* tmpl = library.Prefab(c.prefab, &errors);
      ASSERT_NE(tmpl, nullptr) << (errors.empty() ? "" : errors[0]);
      eng::GameObject* soldier = world.Instantiate(tmpl);
      auto* body = soldier->GetComponent<game::CharacterDamage>();
      ASSERT_NE(body, nullptr);
      world.Frame(1.0f / 60);
      body->ApplyDamage(500, {0, 0, 1}, {}, nullptr, false, false, nullptr, 0, false);
      EXPECT_TRUE(body->isDead);
      EXPECT_EQ(waves->totalEnemies_To_Be_Killed, c.remaining);
    }
  }
  eng::Prefs::SetCurrent(nullptr);
}

}  // namespace
