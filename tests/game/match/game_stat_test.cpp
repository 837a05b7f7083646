/*
 * Plays whole matches through their controller and checks what each outcome leaves behind: the
 * panels shown, the time scale, the match state, the saved level progression and the analytics
 * events. A test writes the mode and levels into an in-memory preference store, builds the
 * controller with its panels, calls what a button, the clock or the last kill would call, and
 * reads the results back. The store has to be filled before the build, because the mode is read at
 * creation, while team points are set after it, because the start clears them. Preferences,
 * analytics and the class-wide points outlive a world, so tables of cases renew or clear them as
 * needed.
 */
#include "game/match/game_stat.hpp"

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/loading.hpp"
#include "game/kit/fps_player.hpp"
#include "game/match/kill_bar_ui.hpp"
#include "game/match/stack_layout.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"

using game::GameConfiguration;
using game::GameStat;

namespace {

constexpr float kFrame = 0.1f;

// A controller with every panel it drives, built the way the scene holds them: panels
// hidden, heads-up objects shown, the player (kept asleep) and an inactive loading screen.
class Match : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Prefs::SetCurrent(store.get());
    eng::Analytics::ClearMemory();
    // Values other than zero, so a test can see that the start of a match really resets them.
    GameStat::DummyVar = 7;
    GameStat::myPoints = GameStat::oponentsPoints = GameStat::playerPoints = 5;
  }
  // The current store is a plain pointer to one that the fixture owns, so it is withdrawn before
  // the fixture goes.
  void TearDown() override { eng::Prefs::SetCurrent(nullptr); }

  eng::GameObject* Obj(const std::string& name, bool active, eng::GameObject* parent = nullptr) {
    eng::GameObject* go = w->CreateObject(name, parent ? &parent->transform() : nullptr);
    go->SetActive(active);
    return go;
  }
  eng::Text* Label(const std::string& name, eng::GameObject* parent) {
    return Obj(name, true, parent)->AddComponent<eng::Text>();
  }

  // Mode, infinite flag, environment, selected level and completed count of the store.
  void Store(int mode, const std::string& infinite, int env, int level, int completed) {
    // Writes to the current preference store. The selected level and the completed count are kept
    // per environment, so a test reads them back with the same env.
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, mode);
    GameConfiguration::SetStringKeyValue("InfiniteMode", infinite);
    GameConfiguration::SetSelectedEnvironment(env);
    GameConfiguration::SetSelectedLevel(env, level);
    GameConfiguration::SetCompleteLevel(env, completed);
  }

  // The parent object stays inactive while the controller is added and its references are filled,
  // so its creation code runs only at SetActive(true), with everything linked. One frame then runs
  // the start. The result belongs to the world and is gone after NewWorld, as are the raw pointers
  // stored in the fixture.
  GameStat* Build() {
    player = Obj("Player", false);
    playerBody = player->AddComponent<game::FPSPlayer>();
    ui = Obj("MatchUI", false);
    auto* g = ui->AddComponent<GameStat>();
    g->fpsPlayer = playerBody;
    for (auto* f :
         {&g->PausePanel, &g->FailPanel, &g->CompletePanel, &g->StatsPanel, &g->VictoryEffect,
          &g->weaponSelectionPanel, &g->headShotImage, &g->LoadingPanel, &g->bottomPanelSingle,
          &g->bottomPanelMultiplayer, &g->timerMultiplayer, &g->minimap, &g->talentsBar})
      *f = Obj("panel", false, ui);
    // Built hidden, so a test that finds them shown knows that the controller did it.
    g->gameplayUI = {Obj("hud0", false, ui), Obj("hud1", false, ui)};
    g->fireBtns = {Obj("fire0", true, ui), Obj("fire1", true, ui)};
    g->giftBoxes = {Obj("gift0", false, ui), Obj("gift1", false, ui)};
    g->objectiveText = Label("objective", ui);
    // The mode is the index: 0 takes the first message, 1 the second.
    g->objectiveMsg = {"Kill every enemy", "Win the team fight"};
    g->VictoryDefeatText = Label("statement", g->VictoryEffect.get());
    g->contentPanel = Obj("feed", true, ui);
    g->loadingScreen = Obj("loadingScreen", false, ui);
    loadingScene = g->loadingScreen->AddComponent<game::LoadingScene>();
    // A known starting value, so the defeat test can see it replaced by the name of the active
    // scene.
    loadingScene->next_Scene = "MainMenu";
    g->loadingScreen->AddComponent<game::Loading>();

    // The kill-feed template, kept hidden like the scene does.
    eng::GameObject* tpl = Obj("KillBar", false, ui);
    auto* bar = tpl->AddComponent<game::KillBarUI>();
    bar->killerText = Label("killer", tpl);
    bar->killedText = Label("killed", tpl);
    g->killBarPrefab = tpl;

    ui->SetActive(true);  // creation
    w->Frame(kFrame);     // start
    return g;
  }

  // Each case of a table plays in a world of its own.
  void NewWorld() {
    // Destroys the old world first; assigning straight away would build the new one while the old
    // still stood. The store and the class-wide values are kept, so the case calls Store and Build
    // again.
    w.reset();
    w = std::make_unique<eng::World>();
  }

  // The small margin absorbs the rounding of repeated 0.1 steps: 0.9 s must give nine frames, and
  // a sum that falls just short of 0.9 would otherwise add a tenth. The tests then look one frame
  // before and one after a deadline.
  void RunFor(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) w->Frame(kFrame);
  }
  // Looks at the object's own flag and not at its parents, so a panel under a hidden parent still
  // counts as shown. An empty reference counts as hidden.
  static bool Shown(const eng::Ref<eng::GameObject>& go) { return go && go->activeSelf(); }
  int Selected(int env) { return GameConfiguration::GetSelectedLevel(env); }
  int Completed(int env) { return GameConfiguration::GetCompleteLevel(env); }
  const std::vector<std::string>& Events() { return eng::Analytics::events(); }

  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  std::unique_ptr<eng::World> w = std::make_unique<eng::World>();
  eng::GameObject* player = nullptr;
  game::FPSPlayer* playerBody = nullptr;
  eng::GameObject* ui = nullptr;
  game::LoadingScene* loadingScene = nullptr;
};

}  // namespace

// The mode alone decides hit points, bottom panel, timer and heads-up display; the gift boxes are
// shown in both modes.
TEST_F(Match, CreationSetsHitPointsAndDisplayByMode) {
  struct Case {
    int mode;
    float hp;
    bool single, multi, timer, hud;
    const char* objective;
  };
  const Case cases[] = {
      {0, 200, true, false, false, true, "Kill every enemy"},
      {1, 40, false, true, true, false, "Win the team fight"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    NewWorld();
    Store(c.mode, "No", 0, 0, 0);
    GameStat* g = Build();
    EXPECT_EQ(GameStat::instance.get(), g);
    EXPECT_EQ(playerBody->hitPoints, c.hp);
    EXPECT_EQ(playerBody->maximumHitPoints, c.hp);
    EXPECT_EQ(Shown(g->bottomPanelSingle), c.single);
    EXPECT_EQ(Shown(g->bottomPanelMultiplayer), c.multi);
    EXPECT_EQ(Shown(g->timerMultiplayer), c.timer);
    EXPECT_EQ(Shown(g->gameplayUI[0]), c.hud);
    EXPECT_EQ(Shown(g->minimap), c.hud);
    EXPECT_EQ(g->objectiveText->text, c.objective);
    EXPECT_TRUE(Shown(g->giftBoxes[0]) && Shown(g->giftBoxes[1]));
    // The start resets the class-wide values and runs time.
    EXPECT_EQ(GameStat::DummyVar, 0);
    EXPECT_EQ(GameStat::myPoints + GameStat::oponentsPoints + GameStat::playerPoints, 0);
    EXPECT_EQ(eng::Time::timeScale(), 1);
    EXPECT_EQ(GameStat::MatchState(), "playing");
  }
}

// The later controller must give way and take its whole object with it, not just the component,
// while the shared instance keeps pointing to the first.
TEST_F(Match, SecondControllerRemovesItself) {
  Store(0, "No", 0, 0, 0);
  GameStat* first = Build();
  eng::GameObject* extra = Obj("Extra", true);
  extra->AddComponent<GameStat>();
  w->Frame(kFrame);
  EXPECT_EQ(GameStat::instance.get(), first);
  EXPECT_EQ(w->Find("Extra"), nullptr);
}

TEST_F(Match, PauseAndResumeDriveTimeScaleAndState) {
  Store(0, "No", 0, 0, 0);
  GameStat* g = Build();
  g->SetTimeScaleToZero();  // nothing while the pause panel is hidden
  EXPECT_EQ(eng::Time::timeScale(), 1);
  g->PauseFun();
  EXPECT_TRUE(Shown(g->PausePanel));
  EXPECT_EQ(eng::Time::timeScale(), 0);
  EXPECT_EQ(GameStat::MatchState(), "paused");
  g->ResumeFun();
  EXPECT_FALSE(Shown(g->PausePanel));
  EXPECT_EQ(eng::Time::timeScale(), 1);
  // Shown by hand this time, without PauseFun: the freeze depends on the panel being visible, not
  // on how it came to be.
  g->PausePanel->SetActive(true);
  g->SetTimeScaleToZero();
  EXPECT_EQ(eng::Time::timeScale(), 0);
}

// Winning selects the next level and raises the completed count only when the level won was the
// newest. From 18 upwards the selection wraps to 0, and a selection far out of range, such as 25,
// wraps as well without touching the count.
TEST_F(Match, CompletionAdvancesTheLevelProgression) {
  struct Case {
    int selected, completed;
    int wantSelected, wantCompleted;
  };
  const Case cases[] = {
      {5, 5, 6, 6},     // the newest level: unlock the next one
      {3, 7, 4, 7},     // a replay leaves the count
      {18, 18, 0, 19},  // the last level raises the count to 19 and wraps
      {18, 19, 0, 19},  // 19 is never raised
      {19, 19, 0, 19}, {25, 3, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.selected << "/" << c.completed);
    NewWorld();
    Store(0, "No", 2, c.selected, c.completed);
    GameStat* g = Build();
    g->CompleteFun();
    EXPECT_EQ(Selected(2), c.wantSelected);
    EXPECT_EQ(Completed(2), c.wantCompleted);
    EXPECT_EQ(GameConfiguration::GetSelectedEnvironment(), 2);
    EXPECT_TRUE(Shown(g->CompletePanel));
    EXPECT_FALSE(Shown(g->loadingScreen)) << "missions stay on the completion panel";
    EXPECT_EQ(eng::Time::timeScale(), 1);
    // Replaying from the completion panel selects the level just won, never -1.
    g->ReplayWonLevel();
    // After winning level 18 the selection is already 0, so taking one off would give -1. The
    // level won has to be remembered instead.
    EXPECT_EQ(Selected(2), c.selected);
  }
}

// The failure sets the time scale to 0, so a wait in game time would never end. The panel must
// still be hidden at 0.9 s and there by 1.1 s.
TEST_F(Match, StatisticsPanelFollowsAfterOneSecondOfRealTime) {
  Store(0, "No", 1, 4, 4);
  GameStat* g = Build();
  g->FailFun("health");  // freezes time
  RunFor(0.9f);
  EXPECT_FALSE(Shown(g->StatsPanel));
  RunFor(0.2f);
  EXPECT_TRUE(Shown(g->StatsPanel));
}

TEST_F(Match, TeamWinTakesTheTourOnAndLeavesTheChoiceToThePanel) {
  // One tour: 0 to 4, then back to 1; an unknown environment goes to 0.
  const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {7, 0}};
  for (auto [env, next] : cases) {
    SCOPED_TRACE(env);
    NewWorld();
    Store(1, "No", env, 0, 0);
    GameStat* g = Build();
    // Set after Build, because the start has just cleared the points.
    GameStat::myPoints = 30;
    GameStat::oponentsPoints = 12;
    g->MultiplayerVictory("Victory");
    EXPECT_EQ(eng::Time::timeScale(), 0);
    EXPECT_EQ(g->VictoryDefeatText->text, "Victory");
    EXPECT_EQ(GameStat::MatchState(), "end_screen");
    g->NextButtonClicked();
    EXPECT_FALSE(Shown(g->VictoryEffect));
    EXPECT_EQ(GameConfiguration::GetSelectedEnvironment(), next);
    EXPECT_EQ(Selected(next), next) << "team mode plays environment E at level E";
    EXPECT_TRUE(Shown(g->CompletePanel));
    EXPECT_FALSE(Shown(g->loadingScreen)) << "nothing loads before NEXT or HOME";
    EXPECT_EQ(GameStat::MatchState(), "complete");
    // HOME still wins: the mode's loader, not a reload.
    g->Home(true);
    EXPECT_TRUE(Shown(g->LoadingPanel));
    EXPECT_FALSE(Shown(g->loadingScreen));
  }
}

// A draw counts as a loss, so only a higher score wins. The defeat path names the active scene as
// the next one, which replays the match, and leaves environment and level as they were.
TEST_F(Match, TeamDrawOrLossTakesTheDefeatPath) {
  const std::pair<int, int> cases[] = {{12, 12}, {10, 30}};
  for (auto [mine, theirs] : cases) {
    SCOPED_TRACE(mine);
    NewWorld();
    Store(1, "No", 0, 3, 3);
    GameStat* g = Build();
    GameStat::myPoints = mine;
    GameStat::oponentsPoints = theirs;
    g->MultiplayerVictory("Defeat");
    g->NextButtonClicked();
    EXPECT_EQ(g->FailDueTo, "Greater Number of Enemies Kill");
    EXPECT_TRUE(Shown(g->loadingScreen));
    EXPECT_EQ(loadingScene->next_Scene, w->activeSceneName());
    EXPECT_TRUE(Shown(g->FailPanel));
    EXPECT_EQ(eng::Time::timeScale(), 0) << "until the loading screen starts";
    EXPECT_EQ(Selected(0), 3);
    EXPECT_EQ(GameConfiguration::GetSelectedEnvironment(), 0);
    EXPECT_EQ(Events(), std::vector<std::string>{"Single_Mode_Failed_Env_0_Level_3"});
    // The recorded events outlive the world, so without this the second case would find two.
    eng::Analytics::ClearMemory();
  }
}

// Both modes freeze time, keep the reason and end in the failed state without touching the store.
// Only the normal mission shows the fail and statistics panels and logs an event. The 1.5 s run is
// past the one second after which statistics would appear.
TEST_F(Match, FailureByModeAndItsAnalytics) {
  struct Case {
    std::string infinite;
    bool panel;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"No", true, {"Single_Mode_Failed_Env_3_Level_11"}},
      {"Yes", false, {}},  // the infinite mode shows its own result panel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.infinite);
    NewWorld();
    eng::Analytics::ClearMemory();
    Store(0, c.infinite, 3, 11, 12);
    GameStat* g = Build();
    // Build leaves this label out, and other tests fail a match without it, so the controller has
    // to cope with it missing.
    g->failReasonText = Label("reason", g->FailPanel.get());
    g->FailFun("Time");
    EXPECT_EQ(g->FailDueTo, "Time");
    EXPECT_EQ(g->failReasonText->text, "Time");
    EXPECT_EQ(eng::Time::timeScale(), 0);
    EXPECT_EQ(Shown(g->FailPanel), c.panel);
    RunFor(1.5f);
    EXPECT_EQ(Shown(g->StatsPanel), c.panel);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(Selected(3), 11);
    EXPECT_EQ(Completed(3), 12);
    EXPECT_EQ(GameStat::MatchState(), "failed");
  }
}

// The first outcome stands. A pending win refuses failures even before the completion panel is up,
// and isGameOver alone does not block the completion. The second CompleteFun must not advance
// again, so level 4 becomes 5 and not 6.
TEST_F(Match, AMatchEndsOnce) {
  // Won first (the victory pause has set isGameComplete): the clock running out or the
  // player dying is refused, and so is a second completion.
  {
    Store(0, "No", 0, 4, 4);
    GameStat* g = Build();
    g->isGameComplete = true;
    g->FailFun("Time");
    g->FailFun("health");
    EXPECT_FALSE(Shown(g->FailPanel));
    EXPECT_EQ(eng::Time::timeScale(), 1);
    g->isGameOver = true;  // what the clock sets after its refused failure
    g->CompleteFun();
    g->CompleteFun();
    EXPECT_TRUE(Shown(g->CompletePanel));
    EXPECT_EQ(Selected(0), 5);
    EXPECT_EQ(Completed(0), 5);
    g->FailFun("health");
    EXPECT_FALSE(Shown(g->FailPanel));
    // CompleteFun logs nothing by itself; the completed event appears in the test that wins
    // through the wave manager.
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(GameStat::MatchState(), "complete");
  }
  // Failed first: a late completion changes nothing in the store.
  {
    NewWorld();
    Store(0, "No", 0, 4, 4);
    GameStat* g = Build();
    g->FailFun("health");
    g->CompleteFun();
    g->FailFun("Time");
    EXPECT_FALSE(Shown(g->CompletePanel));
    EXPECT_EQ(Selected(0), 4);
    EXPECT_EQ(Completed(0), 4);
    EXPECT_EQ(g->FailDueTo, "health");
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_EQ(GameStat::MatchState(), "failed");
  }
}

// The clock's failure arrives 1 s into the 2.1 s victory pause and must be ignored. Another 1.3 s
// makes 2.3 s, past the pause, and by then the completion must have run with its panel, coins,
// progress and event.
TEST_F(Match, ClockRunningOutDuringTheVictoryPauseKeepsTheWin) {
  Store(0, "No", 1, 2, 2);
  eng::GameObject* waves = Obj("Waves", true);
  auto* wm = waves->AddComponent<game::MyNPCWaveManager>();
  wm->TotalCash = Label("total", waves);
  GameStat* g = Build();
  wm->TimeCounterStart();
  wm->Check_If_All_Enemies_Dead();  // the last enemy fell: 2.1 s of victory pause follow
  ASSERT_TRUE(g->isGameComplete);
  RunFor(1);
  g->FailFun("Time");  // what the clock does when it reaches 0:00
  g->isGameOver = true;
  EXPECT_FALSE(Shown(g->FailPanel));
  EXPECT_EQ(eng::Time::timeScale(), 1);
  RunFor(1.3f);
  EXPECT_TRUE(Shown(g->CompletePanel));
  EXPECT_FALSE(wm->useTime) << "the completion stops the clock";
  // The clock ran from the level's start until the completion stopped it: 1 coin a second left.
  EXPECT_EQ(wm->TotalCash->text, std::to_string(static_cast<int>(wm->min) * 60 + wm->secd));
  EXPECT_LT(std::stoi(wm->TotalCash->text), 520);
  EXPECT_EQ(Selected(1), 3);
  EXPECT_EQ(Completed(1), 3);
  EXPECT_EQ(Events(), std::vector<std::string>{"Single_Mode_Completed_Env_1_Level_2"});
}

TEST_F(Match, ClockRunsDownAndTimeUpDecidesTheMatch) {
  struct Case {
    const char* what;
    int mode, mine, theirs;
    bool won;
  };
  const Case cases[] = {
      {"single mission: time up fails", 0, 0, 0, false},
      {"team mode, a draw fails", 1, 4, 4, false},
      {"team mode, ahead wins", 1, 5, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewWorld();
    eng::Analytics::ClearMemory();
    Store(c.mode, "No", 1, 2, 2);
    eng::GameObject* waves = Obj("Waves", true);
    auto* wm = waves->AddComponent<game::MyNPCWaveManager>();
    wm->gameplayTimeText1 = Label("clock", waves);
    wm->min = 1;
    wm->sec = 0.45f;
    GameStat* g = Build();
    GameStat::myPoints = c.mine;
    GameStat::oponentsPoints = c.theirs;
    ASSERT_TRUE(wm->useTime) << "the clock runs from the start of the level";
    EXPECT_EQ(wm->gameplayTimeText1->text, "01:00") << "1 min and 0.45 s, rounded";
    // The frame inside Build counts too: 0.45 - 0.1 - 0.4 = -0.05, so the minute is taken and 60 -
    // 0.05 = 59.95 s remain. The 60.1 s that follow carry the clock past zero.
    RunFor(0.4f);  // below zero: a minute turns into 60 s, less what went past zero
    EXPECT_EQ(wm->min, 0);
    EXPECT_NEAR(wm->sec, 59.95f, 1e-4f);
    RunFor(60.1f);
    EXPECT_FALSE(wm->useTime);
    // Exactly one of the two flags may be set once time is up.
    EXPECT_EQ(g->isGameComplete, c.won);
    EXPECT_EQ(g->isGameOver, !c.won);
    EXPECT_EQ(eng::Time::timeScale(), 0) << "the end freezes play";
    if (!c.won && c.mode == 0) {
      EXPECT_TRUE(Shown(g->FailPanel));
      EXPECT_EQ(Events(), std::vector<std::string>{"Single_Mode_Failed_Env_1_Level_2"});
    }
    if (c.won) {
      EXPECT_TRUE(Shown(g->VictoryEffect));
    }
  }
}

// The argument decides what is left for the menu in DummyVar: 0 for true, 1 for false. The mode
// decides the loader: team mode uses LoadingPanel, the other mode loadingScreen. Both clear the
// points.
TEST_F(Match, HomeShowsTheModesLoaderAndTellsTheMenuWhereToOpen) {
  struct Case {
    int mode;
    bool isHome;
    int dummy;
  };
  const Case cases[] = {{0, true, 0}, {0, false, 1}, {1, true, 0}, {1, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.isHome);
    NewWorld();
    Store(c.mode, "No", 0, 0, 0);
    GameStat* g = Build();
    GameStat::myPoints = GameStat::oponentsPoints = GameStat::playerPoints = 3;
    g->Home(c.isHome);
    EXPECT_EQ(GameStat::DummyVar, c.dummy);
    EXPECT_EQ(Shown(g->LoadingPanel), c.mode == 1);
    EXPECT_EQ(Shown(g->loadingScreen), c.mode != 1);
    EXPECT_EQ(GameStat::myPoints + GameStat::oponentsPoints + GameStat::playerPoints, 0);
  }
}

TEST_F(Match, HeadShotImageHidesAfterTwoSecondsOfRealTimeEvenWhilePaused) {
  Store(0, "No", 0, 0, 0);
  GameStat* g = Build();
  g->PauseFun();
  g->headShotImage->SetActive(true);
  g->DeactiveObject();
  RunFor(1.9f);
  EXPECT_TRUE(Shown(g->headShotImage));
  RunFor(0.2f);
  EXPECT_FALSE(Shown(g->headShotImage));
  // Overlapping shots: the first sequence to end hides the image.
  g->headShotImage->SetActive(true);
  g->DeactiveObject();
  RunFor(1.0f);
  g->DeactiveObject();
  // The second call came 1 s after the first. By now about 2.1 s have passed since the first and
  // only 1.1 s since the second, so the image is hidden by the first wait and the later shot does
  // not extend it.
  RunFor(1.05f);
  EXPECT_FALSE(Shown(g->headShotImage));
}

// The names are put on the controller first, then KillBarPanel copies the template into the feed
// and leaves the new entry in a. The entry is active although its template is hidden.
TEST_F(Match, KillFeedEntryShowsNamesInColourAndLeavesAfterTwoSecondsOfGameTime) {
  Store(1, "No", 0, 0, 0);
  GameStat* g = Build();
  g->killer = "Player006";
  g->killed = "Viper";
  g->KillBarPanel();
  eng::GameObject* entry = g->a.get();
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->activeInHierarchy());
  EXPECT_EQ(entry->transform().parent(), &g->contentPanel->transform());
  EXPECT_EQ(entry->transform().localScale(), eng::vec3(1, 1, 0));
  auto* bar = entry->GetComponent<game::KillBarUI>();
  EXPECT_EQ(bar->killerText->text, "Player006");
  EXPECT_EQ(bar->killerText->color, eng::Color::green());
  EXPECT_EQ(bar->killedText->text, "Viper");
  EXPECT_EQ(bar->killedText->color, eng::Color::red());
  // The copy must refer to its own labels; if it shared the template's, each kill would overwrite
  // the names in every other entry.
  EXPECT_NE(bar->killerText.get(),
            g->killBarPrefab->GetComponent<game::KillBarUI>()->killerText.get());

  // Paused, the entry stands still; running again, it goes after 2 s of game time.
  g->PauseFun();
  RunFor(3);
  EXPECT_TRUE(g->a);
  g->ResumeFun();
  RunFor(1.9f);
  EXPECT_TRUE(g->a);
  RunFor(0.2f);
  // The reference turns false once the entry is destroyed, so no frame may use it after that
  // without a check.
  EXPECT_FALSE(g->a);
  EXPECT_TRUE(g->killBarPrefab) << "the template stays";
}

TEST_F(Match, SmallServicesShowAndHideTheirObjects) {
  Store(0, "No", 0, 0, 0);
  GameStat* g = Build();
  // The argument is the state to set, so false hides the buttons and true shows them.
  g->FireBtnDisable(false);
  EXPECT_FALSE(Shown(g->fireBtns[0]) || Shown(g->fireBtns[1]));
  g->FireBtnDisable(true);
  EXPECT_TRUE(Shown(g->fireBtns[0]) && Shown(g->fireBtns[1]));
  g->GiftBoxesState(false);
  EXPECT_FALSE(Shown(g->giftBoxes[0]) || Shown(g->giftBoxes[1]));
  // Each call flips the panel, and isClick follows whether it is shown.
  g->WeaponSelectionPanel();
  EXPECT_TRUE(Shown(g->weaponSelectionPanel));
  EXPECT_TRUE(g->isClick);
  g->WeaponSelectionPanel();
  EXPECT_FALSE(Shown(g->weaponSelectionPanel));
  EXPECT_FALSE(g->isClick);
}

TEST(KillFeedLayout, ShownEntriesStackInSiblingOrder) {
  eng::World w;
  eng::GameObject* feed = w.CreateObject("feed");
  feed->AddComponent<game::StackLayout>()->spacing = 6;
  std::vector<eng::ui::RectTransform*> rows;
  for (bool shown : {true, false, true, true}) {
    eng::GameObject* row = w.CreateObject("row", &feed->transform());
    rows.push_back(row->AddComponent<eng::ui::RectTransform>());
    rows.back()->sizeDelta = {600, 50};
    row->SetActive(shown);
  }
  w.Frame(kFrame);
  // A row takes its height plus the spacing, 50 + 6 = 56, so the shown rows sit at 0, 56 and 112.
  // If the hidden second row kept its place, the last two would be at 112 and 168.
  EXPECT_EQ(rows[0]->anchoredPosition.y, 0);
  EXPECT_EQ(rows[2]->anchoredPosition.y, 56) << "a hidden entry takes no room";
  EXPECT_EQ(rows[3]->anchoredPosition.y, 112);
}
