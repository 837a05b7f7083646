// The weapon screen, the grenade and medikit shop and the squad screen on the real menu
// scene, headless, in-process; their data from fixtures where the values matter.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/core/math.hpp"
#include "engine/core/time.hpp"
#include "engine/ui/ui.hpp"
#include "frontend_test_support.hpp"
#include "game/frontend/daily_reward.hpp"
#include "game/frontend/gameplay_weapons.hpp"
#include "game/frontend/item_selection.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/team_selection.hpp"
#include "game/frontend/weapons_data.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/weapon_ownership.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/scene_components.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"
#include "tests/support/test_support.hpp"

using frontend_test::Game;
using game::GameConfiguration;
using game::ShopData;
using game::WeaponsData;

namespace {

// Drives the shop screens through their component methods and button clicks on loaded scenes, then
// checks the pref store and the objects on show. Menu loads the main menu, by default over fixed
// weapon and squad lists, and Arena loads the match scene. The lists and the daily reward clock
// are global, so Menu sets them before the scene loads and clears them when it goes. Objects are
// looked up by walking the whole tree, inactive ones included, because many checks are about
// panels that are hidden.
void Collect(eng::GameObject* root, std::vector<eng::GameObject*>& out) {
  out.push_back(root);
  for (eng::Transform* c : root->transform().children()) Collect(c->gameObject(), out);
}

// Seven guns like the real list, with the stats and prices the cases need.
WeaponsData GunsData() {
  // Three stats sit at telling places for the bars: damage in the middle at 47, aim full at 100
  // and accuracy empty at 0.
  WeaponsData d;
  const char* names[] = {"Rifle", "Pistol", "PickupGun", "Shotgun", "Sniper", "SMG", "Bow"};
  for (int i = 0; i < 7; ++i) {
    WeaponsData::Weapons w;
    w.weaponName = names[i];
    w.displayName = names[i];
    // The price follows the index: Pistol 500, Shotgun 1500, Bow 3000. The rifle is free and the
    // only one owned from the start.
    w.priceCoins = i == 0 ? 0 : 500 * i;
    w.isBought = i == 0;
    w.damageValue = 47;
    w.aimValue = 100;
    w.accuracyValue = 0;
    // Differs per entry, so a bar or a text shows which gun it was filled from: entry 2 gives 20.
    w.scopeValue = 10.f * static_cast<float>(i);
    w.rangeValue = 60;
    d.weaponsList.push_back(w);
  }
  return d;
}

// The grenade and the medikit have different prices, so the balance left tells which of the two
// was charged.
ShopData SquadData() {
  ShopData s;
  s.gernadePrice = 300;
  s.medicKitPrice = 250;
  s.members = {{"Phoniex", 0, 1, 0.5f, 0.5f, 0.5f, true},
               {"Viper", 2500, 0.7f, 0.7f, 0.6f, 0.7f, true},
               {"Granite", 5000, 1, 0.8f, 0.7f, 0.8f, true}};
  return s;
}

// The main menu with a fresh store and helpers that open a screen the way the menu does. Opening
// goes through the menu controller each time, so a helper can be called again to reopen its
// screen.
struct Menu : Game {
  game::MainMenuController* menu = nullptr;
  // With fixtures false the shared lists are left alone, and the test sets its own before it opens
  // a screen.
  explicit Menu(bool fixtures = true) {
    // A fixed time keeps the daily reward from depending on the day the test runs.
    game::DailyRewards::clock = [] { return int64_t{1000}; };
    if (fixtures) {
      WeaponsData::SetShared(GunsData());
      ShopData::SetShared(SquadData());
    }
    Load("MainMenu");
    Frames(2);
    menu = game::MainMenuController::instance.get();
  }
  // The clock and both lists outlive this object; left in place they would reach the next test.
  ~Menu() {
    game::DailyRewards::clock = nullptr;
    WeaponsData::Reset();
    ShopData::Reset();
  }
  // Needs the full path from the root. A miss fails the test and returns null, which Shown takes
  // as not shown; the helpers that go straight on to GetComponent need the path to exist.
  eng::GameObject* Object(const std::string& path) {
    std::vector<eng::GameObject*> all;
    for (eng::GameObject* r : world.roots()) Collect(r, all);
    for (eng::GameObject* go : all)
      if (eng::PathOf(go) == path) return go;
    ADD_FAILURE() << "no object " << path;
    return nullptr;
  }
  // True only when the object and all its parents are active, so a button inside a closed panel
  // counts as hidden.
  bool Shown(const std::string& path) {
    eng::GameObject* go = Object(path);
    return go && go->activeInHierarchy();
  }
  // The manager is read after the frames, once the screen is open.
  game::ItemSelectionManager* Weapons() {
    menu->ShowItemSelectionPanel(true);
    Frames(2);
    return game::ItemSelectionManager::instance.get();
  }
  game::GernadeMedicSelection* Shop() {
    menu->OnShopBtnClick();
    Frames(2);
    return Object("Canvas/ShopPanel")->GetComponent<game::GernadeMedicSelection>();
  }
  game::TeamSelection* Squad() {
    menu->OnTeamSelectionBtnClick();
    Frames(1);
    return Object("Canvas/SquadPanel")->GetComponent<game::TeamSelection>();
  }
  // An absent key and a stored 0 look the same here, so checks that nothing was written use HasKey
  // or another default.
  int Get(const std::string& key, int def = 0) { return store->GetInt(key, def); }
};

// Runs each kind of purchase three times, each on its own menu and store: with the exact price,
// with one coin less and with a negative balance. Each buy function opens its screen first, so it
// can run twice on one menu.
TEST(Shops, ExactCoinsBuyOneCoinShortChangesNothingAndOwnedIsNotOffered) {
  struct Case {
    const char* name;
    int price;
    std::function<void(Menu&)> buy;
    std::function<bool(Menu&)> granted;
    const char* buyButton;  // hidden once owned; null for the counters
  };
  const Case cases[] = {
      {"gun", 500,
       [](Menu& m) {
         auto* w = m.Weapons();
         w->NewGunSelectON(1);
         w->OnPurchaseBtnClick();
       },
       [](Menu& m) { return m.Get("Pistol") == 1; }, "Canvas/WeaponScreen/WeaponPanel/Buy"},
      {"grenade", 300,
       [](Menu& m) {
         // The left arrow picks the grenade and the right arrow the medikit. The granted checks
         // also make sure that the other counter was not touched.
         auto* s = m.Shop();
         s->LeftArrow();
         s->BuyItem();
       },
       [](Menu& m) { return m.Get("TotalGernades") == 1 && !m.store->HasKey("TotalMedicKits"); },
       nullptr},
      {"medikit", 250,
       [](Menu& m) {
         auto* s = m.Shop();
         s->RightArrow();
         s->BuyItem();
       },
       [](Menu& m) { return m.Get("TotalMedicKits") == 1 && !m.store->HasKey("TotalGernades"); },
       nullptr},
      {"member", 2500,
       [](Menu& m) {
         auto* t = m.Squad();
         t->SelectTeamMember(1);
         t->OnPurchaseBtnClick();
       },
       [](Menu& m) { return m.Get("Viper") == 1; }, "Canvas/SquadPanel/Buy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Menu m;
      m.store->SetInt("Cash", c.price);
      c.buy(m);
      // The default of -1 tells a stored balance of 0 from a key that is missing.
      EXPECT_EQ(m.Get("Cash", -1), 0);
      EXPECT_TRUE(c.granted(m));
      if (c.buyButton) {
        EXPECT_FALSE(m.Shown(c.buyButton)) << "an owned item is offered again";
        // The full price is put back, so a lack of coins cannot be what stops the second charge.
        m.store->SetInt("Cash", c.price);
        c.buy(m);
        EXPECT_EQ(m.Get("Cash"), c.price) << "an owned item was charged again";
      }
    }
    {
      Menu m;
      // For the gun this is 499 coins against a price of 500.
      m.store->SetInt("Cash", c.price - 1);
      c.buy(m);
      EXPECT_EQ(m.Get("Cash"), c.price - 1);
      EXPECT_FALSE(c.granted(m));
      // Only the gun case checks the refusal panel. The preview camera has to go off with it, or
      // the gun would be drawn over the message.
      if (std::string(c.name) == "gun") {
        EXPECT_TRUE(m.Shown("Canvas/WeaponScreen/WeaponPanel/SorryPanel"));
        EXPECT_FALSE(m.Shown("PreviewStage/WeaponCamera")) << "the preview stays over the panel";
        EXPECT_FALSE(m.store->HasKey("Pistol")) << "a refused sale writes nothing";
      }
    }
    {
      // A hand-edited negative balance buys nothing.
      Menu m;
      m.store->SetInt("Cash", -5);
      c.buy(m);
      EXPECT_EQ(m.Get("Cash"), -5);
      EXPECT_FALSE(c.granted(m));
    }
  }
}

TEST(Shops, TheShopCountsFromTheStoreAndTwoTapsBuyTwiceOnlyWhenBothAreAffordable) {
  Menu m;
  auto* shop = m.Shop();
  ASSERT_TRUE(shop);
  // Stored behind the shop's back after it read its counts (a daily reward, a match).
  m.store->SetInt("TotalGernades", 5);
  // Enough for one grenade and not two: 450 - 300 = 150, and the second tap is refused.
  m.store->SetInt("Cash", 450);
  shop->LeftArrow();
  shop->BuyItem();
  shop->BuyItem();
  // 5 + 1, so the purchase added to the stored number and not to the count the shop had read when
  // it opened.
  EXPECT_EQ(m.Get("TotalGernades"), 6);
  EXPECT_EQ(m.Get("Cash"), 150);
  EXPECT_EQ(shop->totalGernade, 6);
  // The texts are checked after a frame, which gives the screen time to show the new numbers.
  m.Frames(1);
  EXPECT_EQ(m.Object("Canvas/ShopPanel/GrenadeCount/Count")->GetComponent<eng::ui::Text>()->text,
            "6");
  EXPECT_EQ(m.Object("Canvas/ShopPanel/Coins")->GetComponent<eng::ui::Text>()->text, "150");
}

// Two numberings meet here: NewGunSelectON takes the index in the list, from 0, while
// SetGunNumbersAccordingToKestrelkit and Selected_Gun use the gun number, from 1. Index 4 and
// number 5 are the same gun.
TEST(WeaponScreen, BrowsingLeavesTheChoiceConfirmingStoresItAndTheMatchStartsWithIt) {
  Menu m;
  m.store->SetInt("Cash", 5000);
  // A choice left from earlier, which opening the screen has to replace with 1.
  m.store->SetInt("Selected_Gun", 3);
  auto* w = m.Weapons();
  ASSERT_TRUE(w);
  EXPECT_EQ(m.Get("Selected_Gun"), 1) << "the screen starts from the rifle";
  EXPECT_EQ(m.Get("Rifle"), 1) << "owned from the start is stored";
  // Browsing an unowned gun, as its entry button does, and confirming it, store nothing.
  w->NewGunSelectON(4);
  w->SetGunNumbersAccordingToKestrelkit(5);
  EXPECT_EQ(m.Get("Selected_Gun"), 1);
  // Confirming a gun that is not owned leaves Selected_Gun at 1 and does not create SelectedItem.
  w->OnSelectBtnClick();
  EXPECT_EQ(m.Get("Selected_Gun"), 1);
  EXPECT_FALSE(m.store->HasKey("SelectedItem"));
  EXPECT_TRUE(m.Shown("Canvas/ShopPanel")) << "an unowned gun still moves on to the shop";

  m.menu->ShowItemSelectionPanel(true);
  // The confirm above opened the shop, so it is closed by hand before the second round on the
  // weapon screen.
  m.Object("Canvas/ShopPanel")->SetActive(false);
  w->NewGunSelectON(1);
  w->SetGunNumbersAccordingToKestrelkit(2);
  // Browsing alone still stores nothing; the number changes to 2 only after the purchase and the
  // confirm below.
  EXPECT_EQ(m.Get("Selected_Gun"), 1);
  w->OnPurchaseBtnClick();
  w->OnSelectBtnClick();
  EXPECT_EQ(m.Get("Selected_Gun"), 2);
  EXPECT_EQ(m.Get("SelectedItem"), 2);
  // Leaving the shop with Next is what starts the match.
  m.Object("Canvas/ShopPanel")->GetComponent<game::GernadeMedicSelection>()->Next();
  ASSERT_TRUE(m.RunUntilScene("Environment0", 20.0));
  // The player exists before a gun is drawn, and currentWeapon is 0 until then, so the check waits
  // for both.
  ASSERT_TRUE(m.RunUntil(
      [] {
        game::FPSPlayer* p = game::FPSPlayer::Find();
        return p && p->PlayerWeaponsComponent && p->PlayerWeaponsComponent->currentWeapon != 0;
      },
      10.0));
  EXPECT_EQ(game::FPSPlayer::Find()->PlayerWeaponsComponent->currentWeapon, 2);
}

TEST(WeaponScreen, EntriesWrapAndBarsStopAtTheirValueOrFull) {
  Menu m;
  auto* w = m.Weapons();
  ASSERT_TRUE(w);
  // Index 6 is the last of the seven guns: next wraps to 0, and previous from 0 wraps back to 6.
  w->NewGunSelectON(6);
  w->OnNextItemClick();
  EXPECT_EQ(w->counter, 0);
  w->OnPrevItemClick();
  EXPECT_EQ(w->counter, 6);

  w->NewGunSelectON(0);
  // A few frames only, so the first gun's bars are still on their way when the next choice comes.
  m.Frames(3);
  // A new choice replaces the bars still running, and they end by themselves.
  w->NewGunSelectON(2);
  // One bar for each of the five stats. Ten would mean that the old ones were still running beside
  // the new ones.
  EXPECT_EQ(w->RunningBars(), 5);
  ASSERT_TRUE(m.RunUntil([&] { return w->RunningBars() == 0; }, 10.0)) << "a bar never ends";
  EXPECT_EQ(w->damageText->text, "47 %");
  // The fill ends slightly past the value, 0.48 for 47 and 0.21 for 20, while the text shows the
  // exact number. Aim at 100 stops at 1, and accuracy at 0 still ends at 0.03.
  EXPECT_NEAR(w->damageBar->fillAmount, 0.48f, 1e-4);
  EXPECT_EQ(w->aimText->text, "100 %");
  EXPECT_FLOAT_EQ(w->aimBar->fillAmount, 1.f);
  EXPECT_NEAR(w->accuracyBar->fillAmount, 0.03f, 1e-4);
  EXPECT_EQ(w->scopeText->text, "20 %") << "the bars show the last choice";
  EXPECT_NEAR(w->scopeBar->fillAmount, 0.21f, 1e-4);
}

TEST(SquadScreen, TheStarterIsOwnedAndEquippedAndOpeningsChargeNothing) {
  Menu m;
  m.store->SetInt("Cash", 3000);
  game::TeamSelection* t = nullptr;
  // Opened and closed three times, then opened once more, to show that the free starter is granted
  // without touching the balance.
  for (int i = 0; i < 3; ++i) {
    t = m.Squad();
    m.menu->HidePanel(m.Object("Canvas/SquadPanel"));
  }
  t = m.Squad();
  EXPECT_EQ(m.Get("Phoniex"), 1);
  EXPECT_EQ(t->selectedMember, 0);
  // With no TeamMember stored, the starter at index 0 is the equipped one.
  EXPECT_TRUE(m.Shown("Canvas/SquadPanel/Members/Member0/Equipped"));
  EXPECT_FALSE(m.Shown("Canvas/SquadPanel/Select")) << "the equipped member offers no equip";
  EXPECT_FALSE(m.Shown("Canvas/SquadPanel/Buy"));
  t->SelectTeamMember(1);
  t->OnPurchaseBtnClick();
  t->OnPurchaseBtnClick();
  // 3000 - 2500 = 500: the four openings cost nothing and the two taps charged once.
  EXPECT_EQ(m.Get("Cash"), 500);
  // Buying does not equip; TeamMember is stored by this separate step, and the mark moves from
  // member 0 to member 1.
  t->OnSelectBtnClick();
  EXPECT_EQ(m.Get("TeamMember"), 1);
  EXPECT_TRUE(m.Shown("Canvas/SquadPanel/Members/Member1/Equipped"));
  EXPECT_FALSE(m.Shown("Canvas/SquadPanel/Members/Member0/Equipped"));

  // Each physics step closes 5 % of the gap: 0.05, then 0.0975 towards a value of 1.
  t->SelectTeamMember(0);
  // Emptied by hand and stepped by direct calls, with no frame in between that could add steps of
  // its own. The second step adds 5 % of the remaining 0.95, which is 0.0475.
  t->healthFiller->fillAmount = 0;
  t->FixedUpdate();
  EXPECT_NEAR(t->healthFiller->fillAmount, 0.05f, 1e-6);
  t->FixedUpdate();
  EXPECT_NEAR(t->healthFiller->fillAmount, 0.0975f, 1e-6);

  // A hand-edited member number equips the starter.
  m.menu->HidePanel(m.Object("Canvas/SquadPanel"));
  // Changed while the panel is closed, because opening it is what reads the number. 7 lies past
  // the three members.
  m.store->SetInt("TeamMember", 7);
  t = m.Squad();
  EXPECT_EQ(t->selectedMember, 0);
  EXPECT_TRUE(m.Shown("Canvas/SquadPanel/Members/Member0/Equipped"));
}

// Weapon numbers count from 1, so number g is entry g - 1 and 0 is no gun. Only a stored 1 counts
// as owned: Shotgun with 0 (number 4) and Sniper with 2 (number 5) are not. Number 7 is the last
// entry, and 8 and 10 lie past the list.
TEST(WeaponOwnership, TheListsKeyOrOwnedFromTheStartAndNothingPastTheList) {
  const WeaponsData guns = GunsData();
  auto store = eng::PrefStore::InMemory();
  store->SetInt("Pistol", 1);
  store->SetInt("Shotgun", 0);
  store->SetInt("Sniper", 2);
  const struct {
    int g;
    bool owned;
  } cases[] = {{0, false}, {1, true},  {2, true},  {3, false}, {4, false},
               {5, false}, {7, false}, {8, false}, {10, false}};
  for (const auto& c : cases)
    EXPECT_EQ(game::kit::IsWeaponOwned(store.get(), guns, c.g), c.owned) << "weapon " << c.g;
  // Without a store, ownership rests on the list's isBought alone.
  EXPECT_TRUE(game::kit::IsWeaponOwned(nullptr, guns, 1)) << "owned from the start, no store";
  EXPECT_FALSE(game::kit::IsWeaponOwned(nullptr, guns, 2));
}

// One bad data folder goes through three stages: loading keeps the bad entries but marks them as
// not for sale, the content check names each problem, and the weapon screen refuses to sell them.
TEST(ShopData, BadEntriesAreNamedByTheCheckAndNotSold) {
  eng::test::ScratchDir dir;
  std::filesystem::create_directories(dir / "data");
  // The stream is a temporary, so the file is closed at the end of this statement and complete
  // when the loader reads it. The rifle is valid; the pistol has two bad values, and the check
  // must report both.
  std::ofstream(dir / "data/weapons.json") << R"({"weaponsList": [
    {"weaponName": "Rifle", "displayName": "R", "priceCoins": 0, "isBought": true,
     "damageValue": 1, "accuracyValue": 1, "aimValue": 1, "scopeValue": 1, "rangeValue": 1},
    {"weaponName": "Pistol", "displayName": "P", "priceCoins": -5,
     "damageValue": 1, "accuracyValue": 140, "aimValue": 1, "scopeValue": 1, "rangeValue": 1}]})";
  std::ofstream(dir / "data/shop.json") << R"({"gernadePrice": 300, "medicKitPrice": -1,
    "members": [{"memberName": "Phoniex", "memberPrice": 0, "healthValue": 1.5,
                 "damageValue": 0, "fireRateValue": 0, "accuracyValue": 0}]})";

  const WeaponsData guns = game::LoadWeaponsData(dir.path(), nullptr);
  ASSERT_EQ(guns.weaponsList.size(), 2u);
  EXPECT_TRUE(guns.weaponsList[0].sellable);
  EXPECT_FALSE(guns.weaponsList[1].sellable) << "kept in its place, not sold";
  EXPECT_FALSE(game::LoadShopData(dir.path(), nullptr).medicKitSellable);

  // On the weapon screen an entry with bad data is shown without BUY, and a tap buys nothing.
  Menu m(false);
  // A gift box with more buttons than the list has guns.
  std::filesystem::create_directories(dir / "prefabs");
  std::ofstream(dir / "prefabs/Gift.prefab.json")
      << R"({"format": "strikeline-prefab", "version": 1, "root": {"name": "Gift",
    "components": [{"type": "WeaponBoxGift", "weaponButtons": [{}, {}, {}]}]}})";
  const auto errors = game::CheckShopContent(dir.path());
  // The order counts as well as the text, since the lists are compared whole: weapons, then the
  // shop, then prefabs.
  const std::vector<std::string> want = {
      "content/data/weapons.json: weaponsList[1] \"Pistol\": priceCoins: price -5 is outside 0 "
      "to 1000000000",
      "content/data/weapons.json: weaponsList[1] \"Pistol\": accuracyValue: value 140 is outside "
      "0 to 100",
      "content/data/shop.json: shop: medicKitPrice: price -1 is outside 0 to 1000000000",
      "content/data/shop.json: members[0] \"Phoniex\": healthValue: value 1.5 is outside 0 to 1",
      (dir / "prefabs/Gift.prefab.json").string() +
          ": object \"Gift\": WeaponBoxGift.weaponButtons: 3 entries, the weapon list has 2"};
  EXPECT_EQ(errors, want);

  // Shared before the weapon screen opens, so that the screen works from the two-gun list.
  WeaponsData::SetShared(guns);
  // A sale at the price of -5 would raise the balance to 1005, so the equal balance below rules
  // out a credit as well as a charge.
  m.store->SetInt("Cash", 1000);
  auto* w = m.Weapons();
  w->NewGunSelectON(1);
  EXPECT_FALSE(m.Shown("Canvas/WeaponScreen/WeaponPanel/Buy"));
  EXPECT_TRUE(m.Shown("Canvas/WeaponScreen/WeaponPanel/NotForSale"));
  w->OnPurchaseBtnClick();
  EXPECT_EQ(m.Get("Cash"), 1000);
  EXPECT_FALSE(m.store->HasKey("Pistol"));
  // An entry past the list is not sold either.
  w->NewGunSelectON(5);
  w->OnPurchaseBtnClick();
  EXPECT_EQ(m.Get("Cash"), 1000);
}

// Checks the content folder of the source tree itself, so a bad edit to the data fails here.
TEST(ShopData, TheGameContentIsValid) {
  EXPECT_EQ(game::CheckShopContent(std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content"),
            std::vector<std::string>{});
  const WeaponsData guns =
      game::LoadWeaponsData(std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content", nullptr);
  ASSERT_EQ(guns.weaponsList.size(), 7u) << "one entry per kit gun 1-7";
  EXPECT_TRUE(guns.weaponsList[0].isBought) << "the rifle is owned from the start";
  // Starts at 1 because the rifle, entry 0, is the one gun owned from the start.
  for (size_t i = 1; i < guns.weaponsList.size(); ++i) EXPECT_FALSE(guns.weaponsList[i].isBought);
}

}  // namespace

namespace {

// The match scene with no fixture lists. Prefs set after this constructor are too late for
// whatever the scene reads as it loads; tests that need them earlier use Game directly.
struct Arena : Game {
  game::GameStat* stat = nullptr;
  Arena() {
    Load("Environment0");
    Frames(3);
    stat = game::GameStat::instance.get();
  }
  // The weapon in hand, or null while there is no player or nothing is drawn yet.
  game::WeaponBehavior* Held() {
    game::FPSPlayer* p = game::FPSPlayer::Find();
    return p ? p->PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get() : nullptr;
  }
  eng::ui::Button* ButtonAt(const std::string& path) {
    eng::GameObject* go = world.Find(path);
    return go ? go->GetComponent<eng::ui::Button>() : nullptr;
  }
};

}  // namespace

// Follows one visit to the shop inside a match: open the gun list, enter the shop, buy one of each
// item and go back to the running match.
TEST(ArenaShop, TheListOffersOwnedGunsAndItsShopPausesAndFeedsTheMatch) {
  Arena a;
  ASSERT_TRUE(a.stat);
  // Stored after the scene has loaded but before the panel opens, so the list has to read
  // ownership when it is shown.
  a.store->SetInt("Shotgun", 1);
  a.store->SetInt("Cash", 1000);
  a.stat->WeaponSelectionPanel();
  a.Frames(1);
  for (int g = 1; g <= 7; ++g) {
    auto* b = a.ButtonAt("Match UI/WeaponSelectionPanel/Gun" + std::to_string(g));
    ASSERT_TRUE(b) << g;
    // The rifle is gun 1 and the Shotgun gun 4; the other buttons must be there but not respond.
    EXPECT_EQ(b->interactable, g == 1 || g == 4) << "gun " << g;
  }
  auto* shop = a.world.Find("Match UI/WeaponSelectionPanel/ShopButton");
  ASSERT_TRUE(shop);
  shop->GetComponent<eng::ui::Button>()->Click();
  a.Frames(1);
  // The match stands still while the shop is open, and the player's canvas and crosshair are
  // hidden.
  EXPECT_EQ(eng::Time::timeScale(), 0.f);
  EXPECT_FALSE(a.stat->playerCanvas->activeSelf());
  EXPECT_FALSE(a.stat->playerCrossHairImage->enabled());
  EXPECT_EQ(a.world.Find("Match UI/WeaponSelectionPanel/Shop/Next"), nullptr) << "no NEXT here";

  auto* s = a.world.Find("Match UI/WeaponSelectionPanel/Shop")
                ->GetComponent<game::GernadeMedicSelection>();
  auto* hud = game::EnemyCounter::instance.get();
  ASSERT_TRUE(hud && hud->gernadeWeaaponBehaviour);
  // Taken before the purchase, so the check holds whatever number of grenades the match starts
  // with.
  const int ammo = hud->gernadeWeaaponBehaviour->ammo;
  s->LeftArrow();
  s->BuyItem();
  s->RightArrow();
  s->BuyItem();
  a.Frames(3);
  // The HUD copies the grenade weapon's ammo into the store every frame: it took the grenade.
  EXPECT_EQ(hud->gernadeWeaaponBehaviour->ammo, ammo + 1);
  EXPECT_EQ(a.store->GetInt("TotalGernades"), ammo + 1);
  // The medikit has to reach the player's own count too, not just the store.
  EXPECT_EQ(game::CustomCharacterController::instance->totalMedicKitsAvailable,
            a.store->GetInt("TotalMedicKits"));
  EXPECT_EQ(a.store->GetInt("TotalMedicKits"), 1);
  // One grenade and one medikit: 1000 - 300 - 250 = 450.
  EXPECT_EQ(a.store->GetInt("Cash"), 1000 - 300 - 250);
  // Back must undo all three changes made on opening: time runs again, and the canvas and the
  // crosshair return.
  s->Back();
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_TRUE(a.stat->playerCanvas->activeSelf());
  EXPECT_TRUE(a.stat->playerCrossHairImage->enabled());
}

TEST(ArenaShop, TheGiftBoxGivesABoxGunWithoutOwningItAndCloses) {
  Arena a;
  ASSERT_TRUE(a.stat);
  eng::GameObject* box = a.world.CreateObject("Box");
  // Replaces the scene's boxes with a single known object, so that hiding can be checked on it.
  a.stat->giftBoxes = {eng::Ref<eng::GameObject>(box)};
  a.stat->weaponGiftPanel->SetActive(true);
  auto* gift = a.stat->weaponGiftPanel->GetComponent<game::WeaponBoxGift>();
  ASSERT_TRUE(gift);
  EXPECT_TRUE(a.ButtonAt("Match UI/WeaponGiftPanel/Gun1")->interactable) << "owned";
  EXPECT_TRUE(a.ButtonAt("Match UI/WeaponGiftPanel/Gun3")->interactable) << "a box gun";
  EXPECT_FALSE(a.ButtonAt("Match UI/WeaponGiftPanel/Gun5")->interactable);
  // Called directly, past the disabled button: SelectWeapon itself must refuse the gun, and the
  // panel stays open.
  gift->SelectWeapon(5);
  EXPECT_TRUE(a.stat->weaponGiftPanel->activeSelf()) << "a gun the box does not offer";
  a.ButtonAt("Match UI/WeaponGiftPanel/Gun3")->Click();
  EXPECT_FALSE(a.stat->weaponGiftPanel->activeSelf());
  EXPECT_FALSE(box->activeSelf()) << "the boxes hide";
  // The switch to the new gun takes some frames, so the test waits until gun 3 is in hand.
  ASSERT_TRUE(a.RunUntil([&] { return a.Held() && a.Held()->weaponNumber == 3; }, 10.0));
  EXPECT_FALSE(a.store->HasKey("PickupGun")) << "given for the match, not bought";
}

// Cycling and the in-match list offer what the player owns: the shop's guns are carried from
// the start exactly when owned.
TEST(ArenaShop, TheMatchCarriesExactlyTheOwnedShopGuns) {
  // Game and not Arena, because the Shotgun key has to be stored before the scene loads.
  Game g;
  g.store->SetInt("Shotgun", 1);
  g.Load("Environment0");
  g.Frames(2);
  game::FPSPlayer* p = game::FPSPlayer::Find();
  ASSERT_TRUE(p && p->PlayerWeaponsComponent);
  // Every gun must exist in the player's weapons, owned or not; haveWeapon alone says whether it
  // is carried.
  for (int n = 1; n <= 7; ++n) {
    game::WeaponBehavior* w = p->PlayerWeaponsComponent->WeaponAt(n);
    ASSERT_TRUE(w) << n;
    EXPECT_EQ(w->haveWeapon, n == 1 || n == 4) << "gun " << n;
  }
}

// Gun 5 is the Sniper. Chosen but not owned, the match falls back to gun 1; with its key stored,
// gun 5 is drawn. Gun 1 needs no key.
TEST(ArenaShop, TheMatchStartsWithTheChosenGunOnlyWhenItIsOwned) {
  const struct {
    int chosen;
    bool owned;
    int drawn;
  } cases[] = {{5, false, 1}, {5, true, 5}, {1, false, 1}};
  for (const auto& c : cases) {
    Game g;
    g.store->SetInt("Selected_Gun", c.chosen);
    if (c.owned) g.store->SetInt("Sniper", 1);
    g.Load("Environment0");
    // Gives 0 until a weapon is in hand, which is what the wait below looks for.
    auto held = [] {
      game::FPSPlayer* p = game::FPSPlayer::Find();
      auto* w = p ? p->PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get() : nullptr;
      return w ? w->weaponNumber : 0;
    };
    ASSERT_TRUE(g.RunUntil([&] { return held() != 0; }, 10.0));
    EXPECT_EQ(held(), c.drawn) << "chosen " << c.chosen << (c.owned ? " owned" : " not owned");
  }
}

TEST(PreviewStage, TheMenuPictureStepsAsideWhileAnyPreviewShows) {
  Menu m;
  EXPECT_TRUE(m.Shown("Canvas/Backdrop"));
  auto* w = m.Weapons();
  ASSERT_TRUE(w);
  EXPECT_TRUE(m.Shown("PreviewStage/WeaponCamera"));
  EXPECT_FALSE(m.Shown("Canvas/Backdrop"));
  // On to the shop: its camera comes on before the weapon screen's goes off.
  w->OnSelectBtnClick();
  EXPECT_FALSE(m.Shown("PreviewStage/WeaponCamera"));
  EXPECT_TRUE(m.Shown("PreviewStage/ShopCamera"));
  // The weapon camera going off must not bring the backdrop back while the shop camera is on; it
  // returns only once that one is off as well.
  EXPECT_FALSE(m.Shown("Canvas/Backdrop"));
  m.menu->HidePanel(m.Object("Canvas/ShopPanel"));
  EXPECT_TRUE(m.Shown("Canvas/Backdrop"));
}

// The weapon and squad previews turn on their turntable's SelfRotate, about 40 degrees a
// second at 60 frames, and stand in their first pose again when the screen is left.
TEST(PreviewStage, PreviewsTurnByTheirSelfRotateAndComeBackToTheirPose) {
  struct Case {
    const char* turntable;
    std::function<void(Menu&)> open, close;
  };
  const Case cases[] = {
      {"PreviewStage/WeaponCamera/Turntable", [](Menu& m) { m.Weapons(); },
       [](Menu& m) { m.menu->ShowItemSelectionPanel(false); }},
      {"PreviewStage/SquadCamera/Turntable", [](Menu& m) { m.Squad(); },
       [](Menu& m) { m.menu->HidePanel(m.Object("Canvas/SquadPanel")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turntable);
    Menu m;
    eng::GameObject* table = m.Object(c.turntable);
    ASSERT_TRUE(table && table->GetComponent<game::SelfRotate>());
    // The pose before the screen was ever opened, kept for the last check. The turn is measured
    // from a second reading, because opening already runs frames.
    const eng::quat pose = table->transform().localRotation();
    c.open(m);
    ASSERT_TRUE(m.Shown(c.turntable));
    const eng::quat before = table->transform().localRotation();
    m.Frames(30);
    const eng::quat after = table->transform().localRotation();
    // 30 frames at 60 a second are half a second, so 40 degrees a second gives 20.
    EXPECT_NEAR(eng::math::Angle(before, after), 20, 1);
    EXPECT_LT(eng::math::Angle(eng::vec3(0, 1, 0), table->transform().up()), 0.01f)
        << "turns about its upright";
    c.close(m);
    ASSERT_FALSE(m.Shown(c.turntable));
    // One frame after closing is allowed before the pose has to match again.
    m.Frames(1);
    EXPECT_LT(eng::math::Angle(pose, table->transform().localRotation()), 0.01f);
  }
}
