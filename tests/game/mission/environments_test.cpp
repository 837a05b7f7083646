// The five generated mission environments: the committed files are what the generator
// writes, every point a mission uses stands on one connected navigation mesh, and the
// mission content checks name what a broken copy lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/renderers.hpp"
#include "game/mission/mission_check.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Holds the committed environment scenes against their generator, against the navigation mesh and
// against the mission content check. The generator tests run the Python script and compare its
// files or its list of spots with what is in the source tree. The scene tests load an environment
// into a test game, after setting the mode or level where it matters, and read the wave manager,
// the points or the materials. The content check works on scratch copies, so the source tree is
// never written to.
const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;
constexpr int kEnvironments = 5;

std::string SceneFile(int e) {
  return eng::test::Numbered("Environment", static_cast<size_t>(e)) + ".scene.json";
}

// Only the script's path is quoted here. The arguments go into the command as they are, so a
// caller that passes a path must quote it first.
std::string Python(const std::string& args) {
  std::string cmd = eng::test::ShellQuote((kSource / "tools/envgen/generate.py").string());
  cmd += " ";
  cmd += args;
  return cmd;
}

TEST(EnvironmentGenerator, TheCommittedScenesAreWhatTwoFreshRunsWriteByteForByte) {
  eng::test::ScratchDir a, b;
  // Two separate output directories tell two failures apart: runs that differ from each other mean
  // the generator is not repeatable, while equal runs that differ from the source tree mean the
  // committed scene is stale.
  for (const auto* dir : {&a, &b}) {
    std::string args = "--out ";
    args += eng::test::ShellQuote(dir->path().string());
    ASSERT_EQ(eng::test::RunBinary("python3", Python(args)).code, 0);
  }
  for (int e = 0; e < kEnvironments; ++e) {
    SCOPED_TRACE(SceneFile(e));
    std::string fresh = eng::test::ReadBytes(a / SceneFile(e));
    // Two empty strings would compare equal, so an empty result has to stop the test before the
    // comparisons.
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh, eng::test::ReadBytes(b / SceneFile(e))) << "two runs differ";
    // Compared inside EXPECT_TRUE so that a mismatch prints the short advice instead of two whole
    // scenes.
    EXPECT_TRUE(fresh == eng::test::ReadBytes(kSource / "content/scenes" / SceneFile(e)))
        << "stale: run python3 tools/envgen/generate.py and commit the scenes";
  }
}

// Every spot the generator names, every spawn point, route point and level start: on the
// mesh and reachable on foot from the first level's start, so no soldier, pickup or
// player start is walled in. Spawn triggers stand apart, so the player fills one at most.
TEST(Environments, EveryMissionPointIsOnOneConnectedNavigationMesh) {
  eng::test::GameRun spots = eng::test::RunBinary("python3", Python("--spots"));
  ASSERT_EQ(spots.code, 0);
  // With exceptions turned off, bad output gives a discarded value, which fails the is_array check
  // below and shows the text that was printed.
  json all = json::parse(spots.lastLine, nullptr, false);
  ASSERT_TRUE(all.is_array() && all.size() == kEnvironments) << spots.lastLine;
  for (int e = 0; e < kEnvironments; ++e) {
    SCOPED_TRACE(SceneFile(e));
    frontend_test::Game g;
    g.Load(eng::test::Numbered("Environment", static_cast<size_t>(e)));
    g.Frames(1);
    ASSERT_TRUE(eng::NavMesh::available());
    std::vector<std::pair<std::string, eng::vec3>> points;
    // Gathers points from two levels: a child without children is a point itself, as a level start
    // may be, while a child with children, such as a route, gives its children instead. Anything
    // deeper is not visited. The ASSERT inside leaves only the lambda, so the test goes on after a
    // missing parent.
    auto children = [&](const std::string& parent) {
      eng::GameObject* p = g.world.Find(parent);
      ASSERT_NE(p, nullptr) << parent;
      for (int i = 0; i < p->transform().childCount(); ++i) {
        eng::Transform* c = p->transform().GetChild(i);
        if (c->childCount() == 0)
          points.emplace_back(parent + "/" + c->gameObject()->name, c->position());
        for (int k = 0; k < c->childCount(); ++k)
          points.emplace_back(
              parent + "/" + c->gameObject()->name + "/" + c->GetChild(k)->gameObject()->name,
              c->GetChild(k)->position());
      }
    };
    // Has to come first: points[0] is the start from which every path below is calculated.
    children("Level Starts");
    children("Spawn Points");
    children("Routes");
    // The spots the extras hook is promised, with their counts.
    const json& named = all[static_cast<size_t>(e)];
    // A single spot is three plain numbers. The last condition rejects a list of three spots,
    // which also has size 3.
    for (const char* one : {"flag_a", "flag_b", "side_room_door", "side_room", "kit", "coins",
                            "bullets", "grenade_crate", "medkit_crate", "token"})
      EXPECT_TRUE(named.contains(one) && named[one].size() == 3 && !named[one][0].is_array())
          << one;
    EXPECT_EQ(named.value("infinite_starts", json::array()).size(), 3u);
    EXPECT_EQ(named.value("edge_spawns", json::array()).size(), 6u);
    // Takes every name the generator prints, including ones not listed above. If the first element
    // is an array, the value is a list of spots and each is added; otherwise the value is itself
    // one spot and the loop runs once.
    for (auto& [name, v] : named.items()) {
      const bool many = v[0].is_array();
      for (size_t i = 0; i < (many ? v.size() : 1); ++i) {
        const json& p = many ? v[i] : v;
        points.emplace_back(name,
                            eng::vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>()));
      }
    }
    // Guards against a scene or spot list that has lost most of its points and would pass the loop
    // below with little to check.
    ASSERT_GT(points.size(), 60u);
    eng::GameObject* spawns = g.world.Find("Spawn Points");
    ASSERT_GE(spawns->transform().childCount(), 8);
    for (int i = 0; i < spawns->transform().childCount(); ++i) {
      eng::GameObject* a = spawns->transform().GetChild(i)->gameObject();
      auto* box = a->GetComponent<eng::BoxCollider>();
      ASSERT_TRUE(box && box->isTrigger) << a->name;
      // Looks only at earlier triggers, so each pair is measured once. A gap along one axis is
      // enough: for a box 4 by 3, the centres must be more than 5 apart in x or in z.
      for (int k = 0; k < i; ++k) {
        eng::vec3 d = a->transform().position() - spawns->transform().GetChild(k)->position();
        // Wider apart than a trigger and a player (1 m) side by side.
        EXPECT_GT(std::max(std::abs(d.x), std::abs(d.z)), std::max(box->size.x, box->size.z) + 1)
            << a->name << " and spawn " << k + 1;
      }
    }
    eng::NavMeshHit from;
    ASSERT_TRUE(eng::NavMesh::SamplePosition(points[0].second, from, 1.0f));
    for (const auto& [name, at] : points) {
      eng::NavMeshHit hit;
      ASSERT_TRUE(eng::NavMesh::SamplePosition(at, hit, 1.0f)) << name << " is off the mesh";
      // The sample may land up to 1 m away, so a point just inside a wall could still find the
      // mesh beside it. This tighter limit on the ground plane catches that, while a difference in
      // height is left to the sample radius.
      EXPECT_LT(std::hypot(hit.position.x - at.x, hit.position.z - at.z), 0.6f) << name;
      eng::NavMeshPath path;
      // The path's status is tested as well as the return value, since a path that stops short of
      // its target does not count as reachable. As all paths share one start, passing every point
      // means they lie on one connected mesh.
      EXPECT_TRUE(eng::NavMesh::CalculatePath(from.position, hit.position, path) &&
                  path.status == eng::NavMeshPathStatus::PathComplete)
          << name << " cannot be reached from the first level start";
    }
  }
}

// A broken copy of an environment, checked: the message names the file, the object and
// the field.
TEST(Environments, TheMissionChecksNameFileObjectAndFieldOfWhatACopyLacks) {
  json base = json::parse(eng::test::ReadBytes(kSource / "content/scenes/Environment0.scene.json"));
  // Returns a reference into the scene it is given, so the edits below change that copy in place.
  // It searches top-level objects only, and an unknown name throws, which fails the test instead
  // of editing nothing.
  auto object = [](json& scene, const std::string& name) -> json& {
    for (json& o : scene["objects"])
      if (o.value("name", "") == name) return o;
    throw std::runtime_error(name);
  };
  auto env = [&](json& s) -> json& {
    return object(s, "Wave Manager")["components"][0]["env_Enem_Player_SP_Array"][0];
  };
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* expected;
  };
  const Case cases[] = {
      {"19 kill targets",
       [&](json& s) {
         // Entry 19 is the last of 20. The HUD counter's list is shortened along with it so the
         // two stay the same length, because each case must produce exactly one message.
         env(s)["enemies_ToBe_Killed_PerLevel"].erase(19);
         object(s, "HUD Counter")["components"][0]["LevelEnemies"].erase(19);
       },
       "object \"Wave Manager\": enemies_ToBe_Killed_PerLevel: 19 entries"},
      {"19 clocks", [&](json& s) { env(s)["seconds_PerLevel"].erase(19); },
       "object \"Wave Manager\": seconds_PerLevel: 19 entries"},
      {"no opening wave", [&](json& s) { env(s)["enemies_PerLevel_AtStart"] = 0; },
       "object \"Wave Manager\": enemies_PerLevel_AtStart: the opening wave needs 1"},
      {"one route",
       [&](json& s) {
         json& routes = object(s, "Routes")["children"];
         routes.erase(routes.begin() + 1, routes.end());
       },
       "object \"Wave Manager\": enemyPatrolPointsParent: 1 patrol routes"},
      {"a spawn point without its trigger",
       [&](json& s) {
         // Index 3 is the object named "Spawn 4", as the names count from 1. Its first component
         // is the one removed.
         json& comps = object(s, "Spawn Points")["children"][3]["components"];
         comps.erase(comps.begin());
       },
       "object \"Spawn 4\": spawnPoints_Parent: a spawn point needs"},
      {"19 level starts",
       [&](json& s) { object(s, "Level Setup")["components"][0]["LevelPositions"].erase(19); },
       "object \"Level Setup\": LevelSettings.LevelPositions: 19 entries"},
      {"19 cut-scene cameras",
       [&](json& s) { object(s, "Cut Scene")["components"][0]["Camera2OfLevels"].erase(19); },
       "object \"Cut Scene\": CutSceneScript.Camera2OfLevels: 19 entries"},
  };
  frontend_test::Game g;  // the game's components, registered
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::test::ScratchDir dir;
    // The scratch content holds only the prefabs and the one edited scene, so a finding can come
    // from no other environment.
    fs::create_directories(dir / "scenes");
    fs::copy(kSource / "content/prefabs", dir / "prefabs", fs::copy_options::recursive);
    json copy = base;
    c.edit(copy);
    eng::test::WriteBytes(dir / "scenes/Environment0.scene.json", copy.dump(1));
    std::vector<std::string> found = game::CheckMissionContent(dir.path());
    std::string all;
    for (const std::string& f : found) all += f + "\n";
    // Exactly one finding is required: a second would mean that the edit broke something else too,
    // or that the check reports one fault twice.
    ASSERT_EQ(found.size(), 1u) << all;
    EXPECT_EQ(found[0].rfind("scenes/Environment0.scene.json: ", 0), 0u) << found[0];
    EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
  }
}

// The clock of each level comes from the environment's list: 4:00 on the first level,
// 8:40 on the last.
TEST(Environments, EachLevelStartsItsOwnClock) {
  struct Case {
    int level;
    const char* shown;
  };
  // The three clocks lie on an even slope: 240 s to 520 s over 19 steps is about 14.7 s a level,
  // so level 10 has about 387 s, shown as 06:27.
  for (const Case& c : {Case{0, "04:00"}, Case{10, "06:27"}, Case{19, "08:40"}}) {
    SCOPED_TRACE(c.level);
    frontend_test::Game g;
    // Mode, environment and level are chosen before the scene loads, and the clock is read one
    // frame later. The level is stored per environment, hence the 3 in both calls.
    game::GameConfiguration::SetStringKeyValue("InfiniteMode", "No");
    game::GameConfiguration::SetSelectedEnvironment(3);
    game::GameConfiguration::SetSelectedLevel(3, c.level);
    g.Load("Environment3");
    g.Frames(1);
    game::MyNPCWaveManager* w = game::MyNPCWaveManager::instance;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(game::MyNPCWaveManager::ClockText(w->min, w->sec), c.shown);
  }
}

// The wave manager's material is the one the enemy soldier model draws with, so the
// uniform follows the mode: desert tan in single missions, olive khaki in team matches.
TEST(Environments, EnemiesWearTheUniformOfTheMode) {
  const struct {
    int mode;
    const char* uniform;
  } cases[] = {{0, "models/Soldier.enemy.png"}, {1, "models/Soldier.enemy-team.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    frontend_test::Game g;
    // Set before loading, so the scene comes up in the mode whose uniform is expected.
    g.store->SetInt("SelectMode", c.mode);
    g.Load("Environment0");
    g.Frames(1);
    auto* w = g.world.FindObjectOfType<game::MyNPCWaveManager>(true);
    ASSERT_NE(w, nullptr);
    // Rules out a null material here, since two nulls would pass the sharing check further down.
    ASSERT_TRUE(w->enemyMat);
    eng::GameObject* enemy = g.library().Prefab("SoldierEnemy");
    ASSERT_NE(enemy, nullptr);
    eng::GameObject* body = g.world.Instantiate(enemy);
    eng::Transform* model = body->transform().Find("Model");
    ASSERT_NE(model, nullptr);
    auto* r = model->gameObject()->GetComponent<eng::SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    // Sharing is checked before the texture: a soldier with a material of his own would not follow
    // a change made to the wave manager's.
    EXPECT_EQ(r->sharedMaterial, w->enemyMat)
        << "the drawn soldier does not share the mode's material";
    ASSERT_TRUE(r->sharedMaterial);
    EXPECT_EQ(r->sharedMaterial->texture, c.uniform);
  }
}

}  // namespace
