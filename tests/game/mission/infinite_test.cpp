// The infinite mode in small worlds built in code: rounds of hunters from the real soldier
// template, the kill counter, the start point, the level's arrays and the result record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/time.hpp"
#include "engine/platform/random.hpp"
#include "engine/ui/text.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/npc.hpp"
#include "game/mission/automate_level_manager.hpp"
#include "game/mission/decrease_enemy_counter.hpp"
#include "game/mission/fail_panel_infinite.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"

using game::AutomateLevelManager;
using game::GameConfiguration;

namespace {

// Builds small infinite-mode worlds in code, lets frames run and reads back what the manager, the
// counter and the stored figures say. Build makes a player, camera, counter and spawn points,
// fills the manager while its object is off, then switches it on and runs a frame; mode and level
// must be stored before that. Hunters and Kill act on the soldiers it spawns. Clear empties the
// world between cases but leaves the stored figures, and the object pointers kept here are stale
// until the next Build.
struct InfiniteWorld : frontend_test::Game {
  eng::GameObject* player = nullptr;
  game::SmoothMouseLook* look = nullptr;
  AutomateLevelManager* manager = nullptr;
  game::EnemyCounter* counter = nullptr;

  InfiniteWorld() {
    dt = 0.1f;
    eng::Random::InitState(11);
    eng::Time::setTimeScale(1);
    GameConfiguration::SetStringKeyValue("InfiniteMode", "Yes");
    // A static counter, so a value from an earlier test would carry over.
    game::FailPanelInfinitMode::flagsCaptured = 0;
  }
  ~InfiniteWorld() { eng::Time::setTimeScale(1); }

  eng::GameObject* Obj(const std::string& name, eng::GameObject* parent = nullptr) {
    return world.CreateObject(name, parent ? &parent->transform() : nullptr);
  }
  // A manager with hunters from the enemy soldier template, spawn points at the edges and
  // three player starts, each at x = 10 i and turned 30 i degrees.
  AutomateLevelManager* Build(std::vector<int> perLevel, float before, float between,
                              std::vector<float> damage = {6}) {
    player = Obj("Player");
    player->tag = "Player";
    look = Obj("Camera")->AddComponent<game::SmoothMouseLook>();
    counter = Obj("Counter")->AddComponent<game::EnemyCounter>();
    // A figure other than 0 lets a test see that kills start from 0 and not from the level's
    // count.
    counter->LevelEnemies.assign(20, 7);
    eng::GameObject* m = Obj("Infinite");
    m->SetActive(false);
    manager = m->AddComponent<AutomateLevelManager>();
    m->AddComponent<game::DecreaseEnemyCounter>();
    manager->fps_Player = player;
    manager->playerCameraSmoothMouseLook = look;
    for (int i = 0; i < 3; ++i) {
      eng::GameObject* s = Obj("Start");
      // Place and turn grow together, so yaw is 3 times x: the second start has x 20 and 60
      // degrees.
      s->transform().setPosition(eng::vec3(10.f * static_cast<float>(i + 1), 0, 0));
      s->transform().setEulerAngles(eng::vec3(0, 30.f * static_cast<float>(i + 1), 0));
      manager->player_Spawn_Points.emplace_back(s);
    }
    for (int i = 0; i < 6; ++i) {
      eng::GameObject* p = Obj("Edge");
      p->transform().setPosition(eng::vec3(-40, 0, 10.f * static_cast<float>(i)));
      manager->npc_Spawn_Points.emplace_back(p);
    }
    manager->types_OF_NPC = {library().Prefab("SoldierEnemy")};
    manager->total_Enemies_Per_Level = std::move(perLevel);
    manager->damageToPlayer = std::move(damage);
    manager->time_Before_Start_Spawning = before;
    manager->time_BTW_NPC_Spawns = between;
    m->SetActive(true);
    Frames(1);
    return manager;
  }
  // A body keeps its CharacterDamage until it is removed, so the dead are filtered out here.
  std::vector<game::CharacterDamage*> Hunters() {
    std::vector<game::CharacterDamage*> out;
    for (auto* d : world.FindObjectsOfType<game::CharacterDamage>())
      if (!d->isDead && d->gameObject()->activeInHierarchy()) out.push_back(d);
    return out;
  }
  static void Kill(game::CharacterDamage* d) {
    d->ApplyDamage(10000, eng::vec3(0, 0, 1), eng::vec3(0), nullptr, true, false, nullptr, 0,
                   false);
  }
  // Adding 0.5 rounds to the nearest frame, so a quotient just under 20 is not cut to 19.
  void RunFor(float seconds) { Frames(static_cast<int>(seconds / dt + 0.5f)); }
  // Empties the world between the cases of a table.
  void Clear() {
    for (eng::GameObject* r : world.roots()) world.Destroy(r);
    // The frame lets the destruction finish, so that a search in the next case does not find these
    // objects.
    Frames(1);
  }
};

struct Infinite : ::testing::Test, InfiniteWorld {};

}  // namespace

TEST_F(Infinite, WaitsOfZeroSpawnARoundInConsecutiveFrames) {
  Build({4}, 0, 0);
  // Build has already run a frame, so its count goes in first; the search below then finds the
  // frame of the first soldier, whichever it is.
  std::vector<int> perFrame = {manager->spawned};
  for (int i = 0; i < 6; ++i) {
    Frames(1);
    perFrame.push_back(manager->spawned);
  }
  // One more each frame until the round is out, then no more while it lives.
  size_t first = 0;
  while (first < perFrame.size() && perFrame[first] == 0) ++first;
  ASSERT_LT(first + 3, perFrame.size());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(perFrame[first + size_t(k)], k + 1);
  EXPECT_EQ(perFrame.back(), 4);
  EXPECT_EQ(manager->Alive(), 4);
  for (auto* h : Hunters()) {
    auto* ai = h->GetComponent<game::AI>();
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(ai->huntPlayer);
    EXPECT_FLOAT_EQ(h->GetComponent<game::NPCAttack>()->damage, 6);
  }
}

TEST_F(Infinite, RoundTwoWaitsForRoundOneAndKillsCountUp) {
  Build({2}, 0.5f, 0.2f);
  EXPECT_EQ(counter->RemainingEnemies, 0) << "kills start at 0, not at the level's count";
  RunFor(2);
  ASSERT_EQ(manager->spawned, 2);
  auto hunters = Hunters();
  ASSERT_EQ(hunters.size(), 2u);
  Kill(hunters[0]);
  eng::GameObject* body = hunters[0]->gameObject();
  // Three seconds are far beyond both waits, so a round that did not wait for the last soldier
  // would show here.
  RunFor(3);
  EXPECT_EQ(manager->spawned, 2) << "one of the round still lives";
  EXPECT_EQ(counter->RemainingEnemies, 1);
  Kill(hunters[1]);
  int most = 0;
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    most = std::max(most, manager->Alive());
  }
  EXPECT_EQ(manager->spawned, 4);
  EXPECT_EQ(manager->rounds, 2);
  EXPECT_LE(most, 2) << "never more alive than the level's count";
  EXPECT_EQ(counter->RemainingEnemies, 2);
  // The first body lies 5 s, then goes.
  EXPECT_EQ(world.FindObjectsOfType<game::CharacterDamage>().size(), 4u);
  (void)body;
  // Now about 6.5 s after the first kill and 3.5 s after the second: one body has gone, and the
  // other still counts beside the two living soldiers, which makes 3.
  RunFor(1.5f);
  EXPECT_EQ(world.FindObjectsOfType<game::CharacterDamage>().size(), 3u);
}

TEST_F(Infinite, OneStartGivesPlaceAndFacing) {
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    eng::Random::InitState(static_cast<uint32_t>(seed));
    Clear();
    // The wait of 10 s keeps hunters out of the way; the eight seeds vary which start is drawn.
    Build({1}, 10, 1);
    float x = player->transform().position().x;
    float yaw = eng::math::EulerAngles(look->originalRotation).y;
    EXPECT_NEAR(yaw, 3 * x, 0.01f);
  }
}

// Here Level_Num is an index from 0, limited to each array by itself: level 1 takes 2 from {1, 2,
// 3} and 5 from {4, 5}, while 50 takes the last of both and -3 the first. An empty array gives 0.
TEST_F(Infinite, TheLevelIsClampedIntoEachArray) {
  struct Case {
    int level;
    std::vector<int> counts;
    std::vector<float> damage;
    int round;
    float hit;
  };
  const Case cases[] = {
      {50, {1, 2, 3}, {4, 5}, 3, 5},  // past both: the last entry of each
      {1, {1, 2, 3}, {4, 5}, 2, 5},
      {-3, {7, 8}, {9}, 7, 9},
      {0, {}, {}, 0, 0},  // empty: nothing spawns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Clear();
    GameConfiguration::SetIntegerKeyValue("Level_Num", c.level);
    Build(c.counts, 0, 0, c.damage);
    EXPECT_EQ(manager->RoundSize(), c.round);
    EXPECT_FLOAT_EQ(manager->RoundDamage(), c.hit);
    // One second is 10 frames, enough for the largest round of 7 at one soldier a frame.
    RunFor(1);
    EXPECT_EQ(manager->spawned, c.round);
  }
}

TEST_F(Infinite, NoStartsLeaveThePlayerWhereHeIs) {
  player = Obj("Player");
  player->transform().setPosition(eng::vec3(3, 0, 4));
  eng::GameObject* m = Obj("Infinite");
  m->SetActive(false);
  // Built by hand with just the player set: no starts, spawn points or soldier types, so start-up
  // has to cope with empty lists.
  auto* a = m->AddComponent<AutomateLevelManager>();
  a->fps_Player = player;
  m->SetActive(true);
  Frames(2);
  EXPECT_FLOAT_EQ(player->transform().position().x, 3);
  EXPECT_EQ(a->spawned, 0);
}

TEST_F(Infinite, TheCounterMovesByMode) {
  const std::pair<const char*, int> cases[] = {{"Yes", 1}, {"No", -1}, {"", 0}};
  for (auto [mode, step] : cases) {
    SCOPED_TRACE(mode);
    Clear();
    auto* c = Obj("Counter")->AddComponent<game::EnemyCounter>();
    auto* d = Obj("Decrease")->AddComponent<game::DecreaseEnemyCounter>();
    Frames(1);
    GameConfiguration::SetStringKeyValue("InfiniteMode", mode);
    // Set after the first frame so that the counter's own start-up cannot replace it. From 5,
    // "Yes" gives 6 and "No" gives 4.
    c->RemainingEnemies = 5;
    d->DecreaseCounter();
    EXPECT_EQ(c->RemainingEnemies, 5 + step);
  }
}

TEST_F(Infinite, TheModeKeepsOneGroup) {
  const std::pair<const char*, bool> cases[] = {{"Yes", true}, {"No", false}, {"", false}};
  for (auto [mode, infinite] : cases) {
    SCOPED_TRACE(mode);
    Clear();
    GameConfiguration::SetStringKeyValue("InfiniteMode", mode);
    eng::GameObject* mission = Obj("Mission");
    eng::GameObject* inf = Obj("Infinite");
    // The groups begin the wrong way round for "Yes", so that case needs both of them changed.
    inf->SetActive(false);
    eng::GameObject* sel = Obj("Groups");
    sel->SetActive(false);
    auto* g = sel->AddComponent<game::InfiniteModeGroups>();
    g->missionGroup = {mission};
    g->infiniteGroup = {inf};
    sel->SetActive(true);
    Frames(1);
    EXPECT_EQ(world.Find("Mission") != nullptr, !infinite);
    EXPECT_EQ(world.Find("Infinite") != nullptr, infinite);
  }
}

// Kills and flags keep their best figures apart: 12 kills with 0 flags against a stored 8 and 2
// leave 12 and 2. The previous texts show the record from before this run, except on a first run,
// where they repeat the current figures.
TEST_F(Infinite, TheRecordKeepsTheBestRun) {
  struct Case {
    const char* what;
    int once, storedKills, storedFlags;  // once -1: never stored
    int kills, flags;
    const char *prevK, *curK, *prevF, *curF;
    int keptKills, keptFlags;
  };
  const Case cases[] = {
      {"first run", -1, 0, 0, 5, 1, "5", "5", "1", "1", 5, 1},
      {"a lower run keeps the record", 1, 8, 2, 3, 0, "8", "3", "2", "0", 8, 2},
      {"kills without flags", 1, 8, 2, 12, 0, "8", "12", "2", "0", 12, 2},
      {"a 0-kill run still fills", 1, 4, 1, 0, 0, "4", "0", "1", "0", 4, 1},
      {"negative stored figures read as 0", 1, -3, -1, 2, 0, "0", "2", "0", "0", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    // This also wipes the mode, which is why it is stored again next.
    eng::Prefs::DeleteAll();
    GameConfiguration::SetStringKeyValue("InfiniteMode", "Yes");
    if (c.once >= 0) {
      GameConfiguration::SetIntegerKeyValue("Once", c.once);
      GameConfiguration::SetIntegerKeyValue("PreviousEnemyKills", c.storedKills);
      GameConfiguration::SetIntegerKeyValue("PreviousFlagCaptured", c.storedFlags);
    }
    auto* count = Obj("Counter")->AddComponent<game::EnemyCounter>();
    Frames(1);
    count->RemainingEnemies = c.kills;
    game::FailPanelInfinitMode::flagsCaptured = c.flags;
    eng::GameObject* panel = Obj("Result");
    panel->SetActive(false);
    auto* f = panel->AddComponent<game::FailPanelInfinitMode>();
    eng::Text* t[4];
    for (auto*& x : t) x = Obj("t", panel)->AddComponent<eng::Text>();
    f->previousEnemyKillsText = t[0];
    f->currentEnemyKillsText = t[1];
    f->previousFlagsCapturedText = t[2];
    f->currentFlagsCapturedText = t[3];
    // Switching the panel on makes it fill the texts and save the record, so the kills, flags and
    // text fields must be in place first.
    panel->SetActive(true);
    Frames(1);
    EXPECT_EQ(t[0]->text, c.prevK);
    EXPECT_EQ(t[1]->text, c.curK);
    EXPECT_EQ(t[2]->text, c.prevF);
    EXPECT_EQ(t[3]->text, c.curF);
    // Once marks that a record exists; it must be 1 after a run, the first included.
    EXPECT_EQ(GameConfiguration::GetIntegerKeyValue("Once", 0), 1);
    EXPECT_EQ(GameConfiguration::GetIntegerKeyValue("PreviousEnemyKills", 0), c.keptKills);
    EXPECT_EQ(GameConfiguration::GetIntegerKeyValue("PreviousFlagCaptured", 0), c.keptFlags);
  }
}
