// Soldiers' overhead labels as their templates build them, and the level triggers: the
// climbing trigger, and the respawn that catches a falling body.
#include "game/mission/companions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/nav/nav_agent.hpp"
#include "engine/nav/nav_system.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/ui.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"

namespace {

// Builds small worlds by hand and checks three things in them: the labels of soldiers made from
// templates, the level triggers and the hand-over of a squad. Soldiers fixes the mode and the
// optional pools before anything is spawned, so a finished label can be compared with the pools it
// was drawn from. Yard supplies boxes, a ball and a fixed frame time for the tests that let
// physics or navigation run. Preferences, pools and references are set before the frames whose
// results are read.
bool In(const std::vector<std::string>& pool, const std::string& s) {
  return std::find(pool.begin(), pool.end(), s) != pool.end();
}

struct Soldiers : frontend_test::Game {
  game::GameStat* stat = nullptr;

  explicit Soldiers(int mode, bool withStat) {
    eng::Prefs::SetInt("SelectMode", mode);
    if (!withStat) return;
    stat = world.CreateObject("Match")->AddComponent<game::GameStat>();
    // Pools of different sizes: a name from the wrong pool would show.
    stat->teamNames = {"Rook"};
    stat->enemyNames = {"Viper", "Cobra", "Raptor"};
    stat->iconSprites = {"ui/avatars/Player_5"};
    stat->flagSprites = {"ui/flags/Layer 44", "ui/flags/Layer 67"};
  }
  // Returns null when the template or its controller is missing, so callers must check the result.
  // ASSERT macros need a void function, which is why the failure is recorded with EXPECT and the
  // null handed on. One frame runs before the label is read.
  game::CustomAIController* Spawn(const char* prefab) {
    eng::GameObject* t = library().Prefab(prefab);
    EXPECT_NE(t, nullptr) << prefab;
    if (!t) return nullptr;
    eng::GameObject* s = world.Instantiate(t);
    Frames(1);
    return s->GetComponent<game::CustomAIController>();
  }
};

TEST(SoldierLabels, DrawnFromThePoolsAndShownOutsideSingleMissions) {
  struct Case {
    const char* prefab;
    int mode;  // 0: single mission
    bool stat;
    // Null in the rows with a GameStat, which leave the name to the pools; it is read only in the
    // branch without one.
    const char* name;  // the template's name when no GameStat draws one
  } cases[] = {
      {"SoldierTeam", 0, true, nullptr},     {"SoldierEnemy", 0, true, nullptr},
      {"SoldierTeam", 1, true, nullptr},     {"SoldierEnemy", 2, true, nullptr},
      {"SoldierTeam", 1, false, "GORILLAZ"}, {"SoldierEnemy", 0, false, "PANTHERX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prefab) + " mode " + std::to_string(c.mode) +
                 (c.stat ? "" : ", no GameStat"));
    // Each round builds a new world and draws again, so four draws per row are held against the
    // pools, not just one.
    for (int round = 0; round < 4; ++round) {
      Soldiers w(c.mode, c.stat);
      game::CustomAIController* ai = w.Spawn(c.prefab);
      ASSERT_NE(ai, nullptr);
      ASSERT_TRUE(ai->healthCanvas && ai->nametext && ai->playerIcon && ai->playerFlag);
      // Only the canvas depends on the mode. The name, icon and flag checks below also run for
      // mode 0, where the label is filled but hidden.
      EXPECT_EQ(ai->healthCanvas->activeSelf(), c.mode != 0) << "hidden in single missions";
      EXPECT_EQ(ai->nametext->text, ai->playerName);
      if (!c.stat) {
        EXPECT_EQ(ai->playerName, c.name);
        EXPECT_EQ(ai->playerIcon->sprite.find("ui/avatars/"), 0u) << "the template's picture";
        continue;
      }
      bool mate = std::string(c.prefab) == "SoldierTeam";
      // Comparing two booleans checks both directions: a SoldierTeam must have faction 1 and a
      // SoldierEnemy must not.
      EXPECT_EQ(ai->factionNumber == 1, mate);
      EXPECT_TRUE(In(mate ? w.stat->teamNames : w.stat->enemyNames, ai->playerName))
          << ai->playerName;
      EXPECT_EQ(ai->playerIcon->sprite, "ui/avatars/Player_5");
      EXPECT_TRUE(In(w.stat->flagSprites, ai->playerFlag->sprite)) << ai->playerFlag->sprite;
    }
  }
}

struct Yard : frontend_test::Game {
  // At 0.02 s a frame, the 80 frames used below are 1.6 s of play.
  Yard() { dt = 0.02f; }
  eng::GameObject* Box(const char* name, eng::vec3 at, eng::vec3 size, bool trigger) {
    eng::GameObject* go = world.CreateObject(name);
    go->transform().setPosition(at);
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return go;
  }
  eng::Rigidbody* Ball(eng::vec3 at) {
    eng::GameObject* go = world.CreateObject("Ball");
    go->transform().setPosition(at);
    go->AddComponent<eng::SphereCollider>()->radius = 0.3f;
    return go->AddComponent<eng::Rigidbody>();
  }
};

TEST(LevelTriggers, TheClimbTriggerOpensAndStaysOpen) {
  Yard y;
  eng::GameObject* ledge = y.Box("Ledge climb", {0, 1, 5}, {2, 2, 1}, true);
  // Starts disabled, so finding it enabled later can only be the pad's doing.
  ledge->GetComponent<eng::BoxCollider>()->SetEnabled(false);
  eng::GameObject* pad = y.Box("Pad", {0, 0, 0}, {2, 2, 2}, true);
  pad->AddComponent<game::EdgeClimbTriggerActivate>()->triggerToActivate =
      ledge->GetComponent<eng::BoxCollider>();
  eng::Rigidbody* ball = y.Ball({0, 5, 0});
  y.Frames(80);  // falls through the pad
  EXPECT_TRUE(ledge->GetComponent<eng::BoxCollider>()->enabled());
  // Transform and body both go back to height 5 and the speed of the first fall is cleared, so the
  // second pass starts like the first. A trigger that toggled would pass the first check and fail
  // the one after this pass.
  ball->gameObject()->transform().setPosition({0, 5, 0});
  ball->MovePosition({0, 5, 0});
  ball->setVelocity({0, 0, 0});
  y.Frames(80);  // and again
  EXPECT_TRUE(ledge->GetComponent<eng::BoxCollider>()->enabled()) << "a second entry keeps it on";
}

TEST(LevelTriggers, RespawnPutsAFallingBodyAtTheNodeAndStopsIt) {
  Yard y;
  eng::GameObject* node = y.world.CreateObject("Respawn node");
  node->transform().setPosition({10, 50, 0});
  eng::GameObject* pit = y.Box("Pit", {0, -20, 0}, {40, 4, 40}, true);
  pit->AddComponent<game::Respawn>()->RespawnNode = node;
  eng::Rigidbody* ball = y.Ball({0, 0, 0});
  // Without gravity the speed stays at 30 m/s, or 0.6 m a frame, too little to jump over the 4 m
  // thick pit. It also means that any drift after the respawn comes from leftover velocity: 10
  // more frames at 30 m/s would be 6 m.
  ball->useGravity = false;
  ball->setVelocity({0, -30, 0});
  y.RunUntil([&] { return ball->gameObject()->transform().position().y > 40; }, 5);
  eng::vec3 p = ball->gameObject()->transform().position();
  EXPECT_NEAR(p.x, 10, 0.01f);
  EXPECT_NEAR(p.y, 50, 0.01f);
  EXPECT_NEAR(glm::length(ball->velocity()), 0, 1e-3f) << "it does not keep falling";
  y.Frames(10);
  EXPECT_NEAR(ball->gameObject()->transform().position().y, 50, 0.01f);
}

TEST(LevelTriggers, RespawnWarpsASoldiersAgentSoHeStaysAtTheNode) {
  Yard y;
  // One unit high and centred at -0.5, so its top lies at y 0, where the node and the soldier
  // stand.
  y.Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, false)->AddComponent<eng::NavMeshStatic>()->walkable =
      true;
  ASSERT_TRUE(y.world.GetSystem<eng::NavSystem>()->BuildNow());
  eng::GameObject* node = y.world.CreateObject("Respawn node");
  node->transform().setPosition({8, 0, 8});
  // This pit has no collider; the test calls MoveBack itself, so no physics contact is involved.
  auto* respawn = y.world.CreateObject("Pit")->AddComponent<game::Respawn>();
  respawn->RespawnNode = node;
  eng::GameObject* soldier = y.world.CreateObject("Soldier");
  soldier->transform().setPosition({-5, 0, -5});
  auto* agent = soldier->AddComponent<eng::NavMeshAgent>();
  y.Frames(5);
  agent->SetDestination({-5, 0, 15});  // walking away when he falls
  y.Frames(5);
  respawn->MoveBack(*soldier);
  // Drops the old destination. Otherwise he could rightly walk off from the node, and the check
  // could not tell that from an agent still holding its old position.
  agent->ResetPath();
  y.Frames(20);
  eng::vec3 p = soldier->transform().position();
  EXPECT_NEAR(p.x, 8, 0.1f);
  EXPECT_NEAR(p.z, 8, 0.1f) << "the agent does not pull him back";
}

TEST(Squads, TheSetterHandsTheCaptainHisFollowers) {
  frontend_test::Game g;
  auto* captain = g.world.CreateObject("Captain")->AddComponent<game::SquadCaptain>();
  eng::GameObject* squad = g.world.CreateObject("Squad");
  // Kept inactive while the captain and members are filled in; the hand-over happens on
  // activation, as the empty list before it and the full one after it show.
  squad->SetActive(false);
  auto* setter = squad->AddComponent<game::SquadMemberSetter>();
  setter->captain = captain;
  setter->squadMembers = {g.world.CreateObject("A"), g.world.CreateObject("B")};
  EXPECT_TRUE(captain->followers.empty());
  squad->SetActive(true);
  ASSERT_EQ(captain->followers.size(), 2u);
  EXPECT_EQ(captain->followers[1]->name, "B");
}

}  // namespace
