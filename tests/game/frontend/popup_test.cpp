// The talents screen's popups in the real menu scene: the message box for too few coins and
// the result popup after a spin, both shown, sized for a thumb and closed without a pointer.
#include <gtest/gtest.h>

#include <set>

#include "engine/input/input_system.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_system.hpp"
#include "frontend_test_support.hpp"
#include "game/frontend/daily_reward.hpp"
#include "game/frontend/generic_popup.hpp"
#include "game/match/talents_manager.hpp"
#include "game/state/game_configuration.hpp"

using frontend_test::Game;
using game::GenericPopup;
using game::TalentsManager;

namespace {

// Depth first, parent before children, with no filter: hidden objects are collected too, and
// ExpectUsable() skips them itself.
void Collect(eng::GameObject* root, std::vector<eng::GameObject*>& out) {
  out.push_back(root);
  for (eng::Transform* c : root->transform().children()) Collect(c->gameObject(), out);
}

// The real menu scene with the talents screen open. The clock, prefs and coins are set before
// Load, because the menu decides from them which panels open at the start; after that the screen
// is reached through the main panel's button.
struct TalentsScreen : Game {
  explicit TalentsScreen(int cash) {
    // A clock fixed at 0 agrees with the last claimed day of 0 stored below, so today's reward
    // counts as taken whatever the real date is.
    game::DailyRewards::clock = [] { return int64_t(0); };
    // Seen the notice and claimed today: the menu opens on its main panel alone.
    eng::Prefs::SetInt("OnlyOnce", 1);
    eng::Prefs::SetString("ShowUserProfile", "false");
    eng::Prefs::SetInt(game::DailyRewards::LastDayKey, 0);
    game::GameConfiguration::setTotalCash(cash);
    Load("MainMenu");
    Frames(2);
    // Fixes the screen size that the pixel limits in ExpectUsable() are meant for.
    world.GetSystem<eng::input::InputSystem>()->SetScreenSize(1280, 720);
    Click("Canvas/MainPanel/Talents");
    Frames(2);
    talents = Get<TalentsManager>("Canvas/TalentsPanel");
  }
  // The clock is static, so leaving it set would carry the fixed day into later tests.
  ~TalentsScreen() { game::DailyRewards::clock = nullptr; }
  void Click(const std::string& path) {
    auto* b = Get<eng::Button>(path);
    ASSERT_TRUE(b);
    b->Click();
  }
  // Press and release get a frame each, so repeated calls, such as the run of Tabs in
  // ExpectUsable(), arrive as separate presses.
  void Key(const char* k) {
    auto* in = world.GetSystem<eng::input::InputSystem>();
    in->QueueKey(k, true);
    Frames(1);
    in->QueueKey(k, false);
    Frames(1);
  }
  void Pad(const char* b) {
    auto* in = world.GetSystem<eng::input::InputSystem>();
    in->QueueControllerButton(0, b, true);
    Frames(1);
    in->QueueControllerButton(0, b, false);
    Frames(1);
  }
  bool Shown(const std::string& path) {
    eng::GameObject* go = world.Find(path);
    return go && go->activeInHierarchy();
  }
  // Every control shown under `root` takes a thumb and every text reads at 1280x720, and
  // Tab reaches each button.
  void ExpectUsable(const std::string& root) {
    auto* ui = world.GetSystem<eng::ui::UISystem>();
    // Brings the rectangles up to date before they are measured, as the popup may have only just
    // opened.
    ui->Layout();
    std::vector<eng::GameObject*> all;
    Collect(world.Find(root), all);
    std::set<eng::Selectable*> want;
    for (eng::GameObject* go : all) {
      if (!go->activeInHierarchy()) continue;
      if (auto* s = go->GetComponent<eng::Selectable>()) {
        eng::Rect r = go->GetComponent<eng::RectTransform>()->screenRect();
        // The 0.01 allows for float rounding, so a control of exactly 96 pixels does not fail.
        EXPECT_GE(std::min(r.width, r.height), 96.0f - 0.01f) << eng::PathOf(go);
        want.insert(s);
      }
      if (auto* t = go->GetComponent<eng::Text>(); t && !t->text.empty()) {
        // Font size times pixels per unit gives the height on screen: 36 units at 2/3 are 24
        // pixels.
        EXPECT_GE(t->fontSize * go->GetComponent<eng::RectTransform>()->pixelsPerUnit().y,
                  24.0f - 0.01f)
            << eng::PathOf(go);
      }
    }
    std::set<eng::Selectable*> seen;
    ui->SetFocusedControl(nullptr);
    // Focus starts at none, and three presses more than there are controls leave room for stops
    // elsewhere: two buttons get five Tabs. Controls outside the root may end up in `seen` too,
    // but only those in `want` are compared.
    for (size_t i = 0; i < want.size() + 3; ++i) {
      Key("Tab");
      if (ui->focusedControl()) seen.insert(ui->focusedControl());
    }
    for (eng::Selectable* s : want)
      EXPECT_TRUE(seen.count(s)) << "Tab never reaches " << eng::PathOf(s->gameObject());
  }
  TalentsManager* talents = nullptr;
};

}  // namespace

// No coins against a price of 500. The refusal must leave the spin unstarted and the price index
// at 0, so closing the box returns to an unchanged screen.
TEST(TalentsPopups, TooFewCoinsShowsTheMessageBoxAndEscClosesIt) {
  TalentsScreen s(0);
  ASSERT_TRUE(s.talents);
  EXPECT_EQ(s.talents->upgradePriceText->text, "500");
  s.Click("Canvas/TalentsPanel/Upgrade");
  s.Frames(1);
  ASSERT_TRUE(s.Shown("Canvas/MessagePopup/Dialog"));
  EXPECT_EQ(GenericPopup::instance->ShownMessage(), "You have Not Enough Coins for Upgarde");
  EXPECT_FALSE(s.talents->spinning());
  s.ExpectUsable("Canvas/MessagePopup/Dialog");
  s.Key("Escape");
  EXPECT_FALSE(s.Shown("Canvas/MessagePopup/Dialog"));
  // The screen behind it stays as it was.
  EXPECT_TRUE(s.Shown("Canvas/TalentsPanel"));
  EXPECT_EQ(eng::Prefs::GetInt("PriceIndex"), 0);
}

TEST(TalentsPopups, AnUpgradeOpensTheResultWhichATapOrBCloses) {
  TalentsScreen s(20000);
  s.Click("Canvas/TalentsPanel/Upgrade");
  // The wait matters: the checks that follow look for the popup opened by the finished spin and
  // for the item it settled on.
  ASSERT_TRUE(s.RunUntil([&] { return !s.talents->spinning(); }, 20));
  ASSERT_TRUE(s.Shown("Canvas/TalentsPanel/UnlockedPopup"));
  // The item is drawn at random, so the pref key, the list entry and the tile path below are all
  // built from this index.
  const int k = s.talents->randomNumber;
  EXPECT_EQ(eng::Prefs::GetInt(game::GameConfiguration::ItemLevelKey(k)), 1);
  // 20000 - 500 = 19500. The next price is 1000, which makes the 18500 at the end of the test.
  EXPECT_EQ(eng::Prefs::GetInt("Cash"), 19500);
  EXPECT_EQ(s.talents->popupTitle->text, s.talents->itemsList[size_t(k)].itemsUnlockedNames);
  EXPECT_EQ(s.talents->popupUnlock->sprite, s.talents->itemsList[size_t(k)].itemsUnlockedSprite);
  std::string tile = "Canvas/TalentsPanel/Tile" + std::to_string(k);
  EXPECT_FALSE(s.Shown(tile + "/Lock"));
  EXPECT_EQ(s.Get<eng::Text>(tile + "/Level")->text, "Lvl 1");
  EXPECT_EQ(s.talents->upgradePriceText->text, "1000");
  s.ExpectUsable("Canvas/TalentsPanel/UnlockedPopup");
  s.Pad("b");
  EXPECT_FALSE(s.Shown("Canvas/TalentsPanel/UnlockedPopup"));
  EXPECT_TRUE(s.Shown("Canvas/TalentsPanel"));

  // The second upgrade's popup goes with a tap anywhere.
  s.Click("Canvas/TalentsPanel/Upgrade");
  ASSERT_TRUE(s.RunUntil([&] { return !s.talents->spinning(); }, 20));
  ASSERT_TRUE(s.Shown("Canvas/TalentsPanel/UnlockedPopup"));
  s.Click("Canvas/TalentsPanel/UnlockedPopup");
  EXPECT_FALSE(s.Shown("Canvas/TalentsPanel/UnlockedPopup"));
  EXPECT_EQ(eng::Prefs::GetInt("Cash"), 18500);
}
