// What a completion pays: the coin counter, the more-coins bonus and the doubling, each
// credited once however often the panel shows, and in full when the match is left early;
// and team mode's result sequence.
#include <gtest/gtest.h>

#include <climits>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/match/coin_animate.hpp"
#include "game/match/game_stat.hpp"
#include "game/match/level_complete.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"

using game::CoinAnimate;
using game::GameConfiguration;
using game::GameStat;

namespace {

constexpr float kFrame = 0.1f;

struct Rewards : ::testing::Test {
  void SetUp() override {
    eng::Prefs::SetCurrent(store.get());
    eng::Prefs::SetString("InfiniteMode", "No");
  }
  void TearDown() override {
    w.reset();
    eng::Prefs::SetCurrent(nullptr);
  }
  eng::GameObject* Obj(const char* name, bool active, eng::GameObject* parent) {
    eng::GameObject* go = w->CreateObject(name, parent ? &parent->transform() : nullptr);
    go->SetActive(active);
    return go;
  }
  eng::Text* Label(const char* name, eng::GameObject* parent, const char* s) {
    auto* t = Obj(name, true, parent)->AddComponent<eng::Text>();
    t->text = s;
    return t;
  }
  // A match controller whose completion panel carries the counter and the doubling, and a
  // sleeping wave manager whose clock fills a total of `total` coins (no kills).
  void Build(int total) {
    w = std::make_unique<eng::World>();
    eng::GameObject* ui = Obj("MatchUI", true, nullptr);
    g = ui->AddComponent<GameStat>();
    panel = Obj("CompletePanel", false, ui);
    totalText = Label("TotalCash", panel, "");
    auto* coins = panel->AddComponent<CoinAnimate>();
    coins->totalCashText = totalText;
    coins->mainCoinsText = Label("Coins", panel, "");
    panel->AddComponent<game::DoubleCoin>()->TotalCash = totalText;
    g->CompletePanel = panel;
    eng::GameObject* waves = Obj("Wave Manager", false, nullptr);
    auto* wm = waves->AddComponent<game::MyNPCWaveManager>();
    wm->TotalCash = totalText;
    wm->min = static_cast<float>(total / 60);
    wm->sec = static_cast<float>(total % 60);
    game::MyNPCWaveManager::instance = wm;
    w->Frame(kFrame);
  }
  // Frames until the counter has settled; the distinct texts it showed on the way.
  std::vector<std::string> Count(float seconds = 6) {
    std::vector<std::string> seen;
    for (float t = 0; t < seconds; t += kFrame) {
      w->Frame(kFrame);
      if (seen.empty() || seen.back() != totalText->text) seen.push_back(totalText->text);
    }
    return seen;
  }
  void RunFor(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) w->Frame(kFrame);
  }
  static int Cash() { return GameConfiguration::getTotalCash(); }

  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  std::unique_ptr<eng::World> w;
  GameStat* g = nullptr;
  eng::GameObject* panel = nullptr;
  eng::Text* totalText = nullptr;
};

std::vector<std::string> CountOf999() {
  std::vector<std::string> v = {""};
  for (int i = 1; i <= 30; ++i) v.push_back(std::to_string(33 * i));
  v.push_back("1023");
  v.push_back("999");
  return v;
}

}  // namespace

TEST_F(Rewards, EachPartIsCreditedOnceHoweverOftenThePanelShows) {
  eng::Prefs::SetInt(GameConfiguration::ItemUnlockedKey(1), 1);
  eng::Prefs::SetInt(GameConfiguration::ItemLevelKey(1), 3);
  Build(999);
  g->CompleteFun();
  // Held still like a paused panel: the counter runs on real time, the 10 s bonus does not.
  eng::Time::setTimeScale(0);
  std::vector<std::string> seen = Count();
  if (!seen.empty() && seen.front() == "999") seen.erase(seen.begin());  // before it empties
  EXPECT_EQ(seen, CountOf999());
  EXPECT_EQ(Cash(), 999);

  for (int i = 0; i < 3; ++i) {
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_EQ(Count().back(), "999") << "the replay still counts to the total";
  }
  EXPECT_EQ(Cash(), 999) << "a replayed count pays nothing";

  for (int i = 0; i < 3; ++i) game::DoubleCoin::instance->GetDoubleReward();
  EXPECT_EQ(Cash(), 1998);
  EXPECT_EQ(totalText->text, "1998");

  eng::Time::setTimeScale(1);
  RunFor(10.2f);
  EXPECT_EQ(g->percentageCoins, 45);
  EXPECT_EQ(totalText->text, "1404");  // 999 + 9 hundredths x 45
  EXPECT_EQ(Cash(), 2403);
  w.reset();
  EXPECT_EQ(Cash(), 2403) << "leaving owes nothing more";
  EXPECT_EQ(GameStat::lastPayout.total, 999);
  EXPECT_EQ(GameStat::lastPayout.bonus, 405);
}

TEST_F(Rewards, LeavingMidCountPaysTheSame) {
  eng::Prefs::SetInt(GameConfiguration::ItemUnlockedKey(1), 1);
  eng::Prefs::SetInt(GameConfiguration::ItemLevelKey(1), 3);
  Build(999);
  g->CompleteFun();
  RunFor(1.5f);
  EXPECT_EQ(Cash(), 0);
  game::DoubleCoin::instance->GetDoubleReward();
  EXPECT_EQ(Cash(), 999);
  w.reset();  // NEXT: the scene goes before the count or the bonus ran
  EXPECT_EQ(Cash(), 2403);
}

TEST_F(Rewards, CountsEndAndCreditsSaturate) {
  struct Case {
    const char* text;
    int cash;  // before
    const char* shown;
    int after;
  };
  const Case cases[] = {
      {"20", 0, "20", 20},                        // a step of 0 would never pass the total
      {"0", 5, "0", 5},    {"12a", 5, "12a", 5},  // not a number: no count
      {"", 5, "", 5},      {"999", INT_MAX - 10, "999", INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    eng::Prefs::DeleteAll();
    GameConfiguration::setTotalCash(c.cash);
    w = std::make_unique<eng::World>();
    eng::GameObject* p = Obj("Panel", false, nullptr);
    totalText = Label("Total", p, c.text);
    p->AddComponent<CoinAnimate>()->totalCashText = totalText;
    p->SetActive(true);
    Count(4);
    EXPECT_EQ(totalText->text, c.shown);
    EXPECT_EQ(Cash(), c.after);
  }
}

TEST(CoinSteps, ByTotal) {
  const std::pair<int, int> cases[] = {{1000, 20}, {3000, 330}, {3001, 30}, {5000, 350}, {20, 1},
                                       {0, 1},     {999, 33},   {2999, 59}, {4999, 49}};
  for (auto [total, step] : cases) EXPECT_EQ(CoinAnimate::Step(total), step) << total;
}

TEST_F(Rewards, TheTeamResultComparesTheSides) {
  struct Case {
    int mine, theirs, own;
    bool win;
  };
  // The player's own kills play no part: 30:10 wins with 9 of them, a draw loses.
  const Case cases[] = {{30, 10, 9, true}, {10, 10, 12, false}, {12, 30, 12, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mine);
    w = std::make_unique<eng::World>();
    GameStat::myPoints = c.mine;
    GameStat::oponentsPoints = c.theirs;
    GameStat::playerPoints = c.own;
    eng::GameObject* screen = Obj("VictoryEffect", false, nullptr);
    auto* l = screen->AddComponent<game::LevelComplete>();
    for (auto* o : {&l->heading, &l->gorillaz, &l->pantherx, &l->vsIcon, &l->stemp, &l->winIcon,
                    &l->lossIcon})
      *o = Obj("part", false, screen);
    l->btns = {Obj("NEXT", false, screen)};
    l->playerScore = Label("mine", screen, "");
    l->oponentScore = Label("theirs", screen, "");
    eng::Time::setTimeScale(0);  // the end screen freezes play
    screen->SetActive(true);
    RunFor(4);
    EXPECT_TRUE(l->vsIcon->activeSelf());
    EXPECT_FALSE(l->stemp->activeSelf());
    RunFor(14);
    EXPECT_EQ(l->playerScore->text, std::to_string(c.mine * 10));
    EXPECT_EQ(l->oponentScore->text, std::to_string(c.theirs * 10));
    EXPECT_EQ(l->winIcon->activeSelf(), c.win);
    EXPECT_EQ(l->lossIcon->activeSelf(), !c.win);
    EXPECT_TRUE(l->btns[0]->activeSelf());
  }
  GameStat::myPoints = GameStat::oponentsPoints = GameStat::playerPoints = 0;
}
