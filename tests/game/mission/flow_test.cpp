// The simple level flow: which level plays, what a completion pays and stores, that a
// level ends once, the gun it equips, and the on-screen controls around the cut scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/reflect.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/weapons/weapon_behavior.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Plays small missions by direct calls and checks what they leave behind: stored preferences, open
// panels, the time scale, and flags on levels and guns. The Flow fixture writes the preferences
// first, wires a UI, guns, three levels and a controller, then switches the controller on and runs
// a frame, so a test starts with a level already chosen. The last test loads the Training scene
// instead and watches its controls. Ending a level freezes the time scale, which is shared by the
// whole process.
constexpr int kAbsent = -1000;

// The object at `path` (from a root), active or not.
eng::GameObject* Below(eng::GameObject* go, const std::string& path) {
  // Depth-first search on full paths from the root. It gives the first match, or null when nothing
  // below has that path.
  if (eng::PathOf(go) == path) return go;
  for (eng::Transform* c : go->transform().children())
    if (eng::GameObject* found = Below(c->gameObject(), path)) return found;
  return nullptr;
}

// kAbsent leaves the key unwritten, which lets a table tell a preference that was never stored
// from one stored as 0.
void Store(const std::string& key, int v) {
  if (v != kAbsent) eng::Prefs::SetInt(key, v);
}

struct Flow : frontend_test::Game {
  game::GameController* gc = nullptr;
  game::UIController* ui = nullptr;
  std::vector<game::LevelController*> levels;
  std::vector<game::WeaponBehavior*> guns;
  eng::GameObject* complete = nullptr;
  eng::GameObject* failed = nullptr;

  // Three levels: simple (2 enemies, reward 100), wave, destination.
  explicit Flow(int levelNum, int completed = kAbsent, int item = kAbsent) {
    dt = 0.02f;
    Store("Level_Num", levelNum);
    Store("CompletedLevels", completed);
    Store("SelectedItem", item);
    eng::GameObject* uiObj = world.CreateObject("UI");
    uiObj->SetActive(false);
    ui = uiObj->AddComponent<game::UIController>();
    complete = world.CreateObject("Complete");
    failed = world.CreateObject("Failed");
    complete->SetActive(false);
    failed->SetActive(false);
    ui->LevelCompletePanel = complete;
    ui->LevelFailedPanel = failed;
    ui->ObjectivePanel = world.CreateObject("Objective");
    ui->ObjectivePanel->SetActive(false);
    uiObj->SetActive(true);

    eng::GameObject* gunRack = world.CreateObject("Guns");
    gunRack->SetActive(false);  // bare guns: only their flags matter here
    // The numbers are out of order so that a gun's place in the list differs from its
    // weaponNumber, and all start as owned so that a test can see the others being dropped.
    for (int n : {3, 1, 5}) {
      auto* w =
          world.CreateObject("Gun", &gunRack->transform())->AddComponent<game::WeaponBehavior>();
      w->weaponNumber = n;
      w->haveWeapon = true;
      guns.push_back(w);
    }

    eng::GameObject* gcObj = world.CreateObject("GameController");
    gcObj->SetActive(false);
    gc = gcObj->AddComponent<game::GameController>();
    for (int i = 0; i < 3; ++i) {
      eng::GameObject* root = world.CreateObject(eng::test::Numbered("Level ", i + 1));
      auto* lc = root->AddComponent<game::LevelController>();
      lc->levelType = static_cast<game::LevelType>(i);
      lc->LevelObjectiveString = eng::test::Numbered("Level ", i + 1);
      if (i == 0) {
        lc->levelCompletionReward = 100;
        lc->enemies = {world.CreateObject("E1"), world.CreateObject("E2")};
      }
      gc->Levels.push_back(root);
      levels.push_back(lc);
    }
    for (auto* w : guns) gc->weaponsUsedinGame.push_back(w);
    // Switched on last, once its levels and guns are listed; the frame after it lets start-up
    // finish before a test looks.
    gcObj->SetActive(true);
    Frames(1);
  }
  // A finished or failed level leaves the scale at 0, and that outlives the fixture, so the next
  // test would start frozen without this.
  ~Flow() { eng::Time::setTimeScale(1); }

  int Cash() const { return eng::Prefs::GetInt("Cash", 0); }
};

// Level_Num counts from 1 while Levels counts from 0: a stored 3 plays index 2. A value that is
// missing or outside 1 to 3 falls back to the first level, and 1 is written back.
TEST(SimpleFlow, PlaysTheStoredLevelOrTheFirstAndStoresIt) {
  struct Case {
    int stored, plays, storedAfter;
  } cases[] = {{kAbsent, 0, 1}, {0, 0, 1}, {1, 0, 1}, {3, 2, 3}, {4, 0, 1}, {99, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Flow f(c.stored);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.gc->Levels[i]->activeSelf(), i == c.plays) << i;
    EXPECT_EQ(game::LevelController::instance.get(), f.levels[c.plays]);
    EXPECT_EQ(eng::Prefs::GetInt("Level_Num", 0), c.storedAfter);
    EXPECT_TRUE(f.ui->ObjectivePanel->activeSelf());
  }
}

// A completion pays a flat 50, plus 10 a kill and 1 a head shot: 3 kills with 2 head shots give 50
// + 30 + 2 = 82. Finishing level 2 raises CompletedLevels to 3 but leaves a higher count alone, so
// 5 stays 5.
TEST(SimpleFlow, ACompletionPaysAndOpensTheNextLevelOnce) {
  struct Case {
    const char* what;
    int levelNum, completed, kills, headshots;
    int cash, completedAfter;  // kAbsent: not stored
  } cases[] = {
      {"nothing done, no level reward", 2, kAbsent, 0, 0, 50, 3},
      {"a level below the completed count pays, stores nothing", 2, 5, 0, 0, 50, 5},
      {"kills and head shots", 2, 2, 3, 2, 50 + 30 + 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flow f(c.levelNum, c.completed);
    f.gc->enemyKilled = c.kills;
    f.gc->headshotCount = c.headshots;
    f.gc->SetLevelComplete();
    EXPECT_EQ(f.Cash(), c.cash);
    EXPECT_EQ(eng::Prefs::GetInt("CompletedLevels", kAbsent), c.completedAfter);
    EXPECT_TRUE(f.complete->activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 0);
    EXPECT_TRUE(f.levels[1]->isLevelCompleted);
    // Ends once: no second reward, and the clock running out no longer fails it.
    f.gc->SetLevelComplete();
    f.levels[1]->timeForTHisLevel = 0;
    f.levels[1]->UpdateTimeForThisLevel();
    EXPECT_EQ(f.Cash(), c.cash);
    EXPECT_FALSE(f.failed->activeSelf());
  }
}

TEST(SimpleFlow, TheLastEnemyOfASimpleLevelCompletesItWithItsReward) {
  Flow f(1);
  game::LevelController* lc = f.levels[0];
  ASSERT_EQ(lc->totalNumOfEnemies, 2);
  lc->UpdateEnemyCount();
  EXPECT_FALSE(f.gc->levelComplete);
  lc->UpdateEnemyCount();
  EXPECT_TRUE(f.gc->levelComplete);
  // The reward of 100, two kills at 10 and the flat 50 make 170. The test does not set enemyKilled
  // itself, so the kills paid here come from the enemy count calls.
  EXPECT_EQ(f.Cash(), 100 + 2 * 10 + 50);
  EXPECT_EQ(eng::Prefs::GetInt("CompletedLevels", 0), 2);
}

TEST(SimpleFlow, TheClockFailsTheLevelOnceAtHalfASecond) {
  Flow f(1);
  game::LevelController* lc = f.levels[0];
  lc->timeForTHisLevel = 0.53f;
  lc->UpdateTimeForThisLevel();  // 0.51 left
  lc->UpdateTimeForThisLevel();  // 0.49 left
  // The limit is tested before the step is taken off: the second call still began at 0.51, so the
  // third, which begins at 0.49, is the one that fails the level.
  EXPECT_FALSE(f.failed->activeSelf());
  lc->UpdateTimeForThisLevel();
  EXPECT_TRUE(f.failed->activeSelf());
  EXPECT_EQ(eng::Time::timeScale(), 0);
  f.failed->SetActive(false);
  lc->UpdateTimeForThisLevel();
  EXPECT_FALSE(f.failed->activeSelf()) << "shown once";
  EXPECT_EQ(game::LevelController::ClockText(75.9f), "01:15");
}

// SelectedItem also counts from 1 and means a place in the list, not a weaponNumber: 3 equips
// index 2, whose number is 5. Missing, zero, negative and too large values take index 0.
TEST(SimpleFlow, EquipsTheStoredGunOrTheFirstOne) {
  struct Case {
    int item, equipped;
  } cases[] = {{kAbsent, 0}, {0, 0}, {2, 1}, {3, 2}, {4, 0}, {-7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Flow f(1, kAbsent, c.item);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.guns[i]->haveWeapon, i == c.equipped) << i;
    EXPECT_EQ(f.gc->currentWeaponIndex, c.equipped);
  }
}

// Training on its real scene: every on-screen control (the rig's sticks and buttons, the
// fire buttons, the HUD) stays off while the objective shows and, on the level with a cut
// scene, until the scene and its fade are over.
TEST(SimpleFlow, OnScreenControlsWaitForTheCutScene) {
  struct Case {
    int level;
    bool cutScene;
  } cases[] = {{1, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    frontend_test::Game g;
    g.store->SetInt("Level_Num", c.level);
    g.Load("Training");
    g.Frames(2);
    std::vector<eng::GameObject*> controls;
    for (const char* path : {"Player Rig/HUD", "Match UI/FireButtons", "Match UI/HUD"}) {
      for (eng::GameObject* r : g.world.roots())
        if (eng::GameObject* go = Below(r, path)) controls.push_back(go);
    }
    // All three must be found, otherwise an empty result from shown() would prove nothing.
    ASSERT_EQ(controls.size(), 3u);
    // The controls on screen, by path.
    auto shown = [&] {
      std::string on;
      for (eng::GameObject* go : controls) {
        if (!go->activeSelf()) continue;
        if (!on.empty()) on += ", ";
        on += eng::PathOf(go);
      }
      return on;
    };
    const std::string all = "Player Rig/HUD, Match UI/FireButtons, Match UI/HUD";
    game::UIController* ui = game::UIController::instance;
    ASSERT_TRUE(ui && ui->ObjectivePanel->activeSelf());
    EXPECT_EQ(shown(), "") << "under the objective";
    ui->OnOkBtnCick();
    g.Frames(1);
    if (!c.cutScene) {
      EXPECT_EQ(shown(), all);
      continue;
    }
    game::LevelController* lc = game::LevelController::instance;
    ASSERT_TRUE(lc && lc->hasCutScene && lc->cutSceneObj);
    // The cut scene plays 5 s, then the fade takes 2 s.
    for (float t = 0; t < game::UIController::kCutSceneTime + game::UIController::kFadeTime - 0.1f;
         t += 0.5f) {
      // Steps of 0.5 s up to 6.9 s give 14 rounds, the last at 6.5; the 0.1 taken off keeps
      // rounding from adding a check at 7 s, when the fade is due to end.
      EXPECT_TRUE(lc->cutSceneObj->activeSelf()) << t;
      EXPECT_EQ(shown(), "") << t;
      g.Frames(30);
    }
    g.Frames(12);
    EXPECT_FALSE(lc->cutSceneObj->activeSelf());
    EXPECT_EQ(shown(), all) << "back after the fade";
  }
}

}  // namespace
