// Leaving a match by "next" and "restart": which build index gets loaded, through the
// timed loader, with the class-wide values they reset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/frontend/loading.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using game::GameConfiguration;
using game::GameStat;

namespace {

// Eight scenes "S0".."S7", each with a controller and its two loading objects.
struct Content {
  // Must stay ahead of dir, which is initialised from its path.
  eng::test::ScratchDir scratch;
  fs::path dir = scratch.path();
  Content() {
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "prefabs");
    std::string list;
    for (int i = 0; i < 8; ++i) {
      list += (i ? ", " : "") + std::string("\"S") + std::to_string(i) + "\"";
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before any scene is loaded.
      std::ofstream(dir / "scenes" / ("S" + std::to_string(i) + ".scene.json")) << R"({
        "format": "strikeline-scene", "version": 1, "objects": [
          {"name": "MatchUI", "components": [{"type": "GameStat",
             "loadingScreen": {"ref": "MatchUI/Loader"}, "LoadingPanel": {"ref": "MatchUI/TeamLoader"}}],
           "children": [
             {"name": "Loader", "active": false, "components": [
               {"type": "LoadingScene", "next_Scene": "S0"}, {"type": "Loading"}]},
             {"name": "TeamLoader", "active": false, "components": [
               {"type": "LoadingScene", "isGamePlay": true}]}]}]})";
    }
    // The order of this list makes scene "S<i>" build index i, which the expected indices in the
    // tests depend on.
    std::ofstream(dir / "build.json") << "{\"scenes\": [" << list << "]}";
  }
};

class Navigation : public ::testing::Test {
 protected:
  // The scene files name their components by type, so the types are registered before a scene is
  // read.
  void SetUp() override {
    eng::Register<GameStat>();
    eng::Register<game::LoadingScene>();
    eng::Register<game::Loading>();
    eng::Prefs::SetCurrent(store.get());
  }
  void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

  // A world with scene `index` loaded and started.
  std::unique_ptr<eng::World> Open(int index) {
    // The order matters: the scene system joins the world and reads the build list before the
    // scene is loaded by name and index. The frame at the end lets the controller start, so
    // GameStat::instance is ready for the caller.
    auto w = std::make_unique<eng::World>();
    auto* sys = w->AddSystem(std::make_unique<eng::SceneSystem>(*w, content.dir.string()));
    std::string err;
    EXPECT_TRUE(sys->library().LoadBuildList(err)) << err;
    std::vector<std::string> errors;
    EXPECT_TRUE(w->LoadSceneNow("S" + std::to_string(index), index, &errors))
        << (errors.empty() ? "" : errors[0]);
    w->Frame(0.1f);
    return w;
  }
  // Each frame is 0.1 seconds, so n frames move the world on by n / 10 seconds.
  static void Frames(eng::World& w, int n) {
    for (int i = 0; i < n; ++i) w.Frame(0.1f);
  }

  Content content;
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
};

}  // namespace

// Team mode ignores the scene it leaves: environment 1 loads 1 + 2 = 3, while 9 and -1 fall back
// to 0 + 2 = 2. In mode 0 the environment is ignored instead, so scene 4 reloads as 4 although
// environment 3 is selected.
TEST_F(Navigation, NextLoadsTheSelectedEnvironmentInTeamModeAndTheSameSceneOtherwise) {
  struct Case {
    int mode, env, from, want;
  };
  // Team mode: environment E is build scene E + 2, an unknown environment plays 0.
  const Case cases[] = {{1, 1, 2, 3}, {1, 2, 3, 4},  {1, 4, 6, 6}, {1, 0, 7, 2},
                        {1, 9, 5, 2}, {1, -1, 3, 2}, {0, 3, 4, 4}, {0, 0, 6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " env " << c.env);
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, c.mode);
    GameConfiguration::SetSelectedEnvironment(c.env);
    auto w = Open(c.from);
    // These belong to the class and survive a scene load, so Next() has to clear them itself.
    GameStat::myPoints = GameStat::oponentsPoints = GameStat::playerPoints = 4;
    // The reference turns false once its controller is destroyed. That proves a reload even where
    // the index stays the same, as with environment 4 left from scene 6.
    eng::Ref<GameStat> before = GameStat::instance;
    before->Next();
    EXPECT_EQ(GameStat::DummyVar, 1);
    EXPECT_EQ(GameStat::myPoints + GameStat::oponentsPoints + GameStat::playerPoints, 0);
    // Eight frames make 0.8 seconds, so the old controller must still be alive. Three more bring
    // it to 1.1, past the loader's wait.
    Frames(*w, 8);  // the loader waits for more than a second
    EXPECT_TRUE(before);
    Frames(*w, 3);
    EXPECT_FALSE(before) << "the scene was loaded again";
    EXPECT_EQ(w->activeSceneIndex(), c.want);
  }
}

// Failing sets the time scale to 0, yet the loader must still get through its wait of over a
// second, so that wait can't depend on scaled time. The twelve frames give it 1.2 seconds.
TEST_F(Navigation, RestartReloadsTheSameSceneEvenWhenTimeIsFrozen) {
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, 1);
  auto w = Open(6);
  GameStat::instance->FailFun("health");  // time scale 0
  GameStat::playerPoints = 2;
  GameStat::instance->Restart();
  EXPECT_EQ(GameStat::DummyVar, 0) << "restart leaves the menu flag alone";
  EXPECT_EQ(GameStat::playerPoints, 0);
  EXPECT_EQ(GameStat::MatchState(), "leaving");
  // Mode 1 uses the team loader, the one marked isGamePlay, which names no next scene of its own.
  EXPECT_TRUE(w->Find("MatchUI/TeamLoader")->activeSelf());
  Frames(*w, 12);
  EXPECT_EQ(w->activeSceneIndex(), 6);
  EXPECT_EQ(GameStat::MatchState(), "playing") << "a fresh controller runs the reloaded scene";
}
