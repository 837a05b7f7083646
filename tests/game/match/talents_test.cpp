// The talents screen on a small stand-in of its panel: six tiles, a price list, the texts and
// the message box, over an in-memory store.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <numeric>

#include "engine/core/world.hpp"
#include "engine/platform/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/frontend/generic_popup.hpp"
#include "game/match/talents_manager.hpp"
#include "game/state/game_configuration.hpp"

using game::GameConfiguration;
using game::TalentsManager;

namespace {

// Exercises TalentsManager from the press of its button to the saved result, and the parser that
// reads its data. A press checks the balance and starts a spin, whose highlight moves over the
// tiles as frames pass; when it ends the balance is checked again, the price charged, one talent
// raised and the price index advanced. The store outlives each world, so a test can reopen the
// screen and see what was kept. Tests fill the store before Open, because the screen reads it when
// the panel is shown.
constexpr float kFrame = 0.05f;
const std::string kNoCoins = "You have Not Enough Coins for Upgarde";

int Get(const std::string& key) {
  return eng::Prefs::GetInt(key, 0);
}
// Writes the level unclamped, so a test can also plant values outside 0 to 4.
void Own(int talent, int level) {
  eng::Prefs::SetInt(GameConfiguration::ItemUnlockedKey(talent), 1);
  eng::Prefs::SetInt(GameConfiguration::ItemLevelKey(talent), level);
}
// Talent 3 gives 42 at level 2 and 43 at level 3. Levels stay below 10, so no two tiles share a
// value and a wrong index shows in the result.
int Combat(int talent, int level) {
  return 10 * (talent + 1) + level;  // distinct for every tile and level
}

class Talents : public ::testing::Test {
 protected:
  void SetUp() override { eng::Prefs::SetCurrent(store.get()); }
  void TearDown() override {
    w.reset();
    eng::Prefs::SetCurrent(nullptr);
  }

  eng::Text* Label(eng::GameObject* parent) {
    return w->CreateObject("text", &parent->transform())->AddComponent<eng::Text>();
  }
  // A fresh world with the screen built and shown (the panel opening).
  TalentsManager* Open(std::vector<int> prices,
                       const std::function<void(TalentsManager&)>& tweak = {}) {
    // A new world over the same store acts as a later visit; the old world and the pointers into
    // it are gone after this.
    w = std::make_unique<eng::World>();
    eng::GameObject* box = w->CreateObject("Popup");
    popup = box->AddComponent<game::GenericPopup>();
    popup->popup = w->CreateObject("Dialog", &box->transform());
    popup->title = Label(box);
    popup->message = Label(box);
    panel = w->CreateObject("Talents");
    // Hidden while its fields are filled in, so the manager does not set itself up from half a
    // scene.
    panel->SetActive(false);
    tm = panel->AddComponent<TalentsManager>();
    tm->dataFile = "";
    tm->upgradePrices = std::move(prices);
    for (int i = 0; i < TalentsManager::kTalents; ++i) {
      game::TalentTile t;
      t.itemsUnlockedNames = "TALENT " + std::to_string(i);
      t.itemsLvlValue = {0, 15, 30, 45, 60};
      for (int l = 0; l <= 4; ++l) t.itemsCombatLvl.push_back(Combat(i, l));
      t.itemsUnlockedText = Label(panel);
      t.itemsLvlText = Label(panel);
      t.highlightImages = w->CreateObject("highlight", &panel->transform());
      t.highlightImages->SetActive(false);
      t.itemsLockedImages = w->CreateObject("lock", &panel->transform());
      tm->itemsList.push_back(t);
    }
    for (auto* f :
         {&tm->upgradePriceText, &tm->upgradeValue, &tm->mainCombatValue, &tm->_TextCoinsTotal,
          &tm->popupItemCuurentValue, &tm->popupItemNextValue, &tm->popupCurrentCombatValue,
          &tm->popupNextCombatValue, &tm->popupCurrentLvl, &tm->popupNextLvl, &tm->popupTitle})
      *f = Label(panel);
    tm->upgradeBtn = w->CreateObject("Upgrade", &panel->transform())->AddComponent<eng::Button>();
    tm->upgradeBtn->onClick.AddListener([this] { tm->UpgradeBtnClick(); });
    tm->unlockedPopup = w->CreateObject("Unlocked", &panel->transform());
    tm->unlockedPopup->SetActive(false);
    // Runs after all the wiring and before the first frame, so a test can override any field the
    // manager is about to read.
    if (tweak) tweak(*tm);
    w->Frame(kFrame);
    panel->SetActive(true);
    w->Frame(kFrame);
    return tm;
  }
  // Presses UPGRADE and plays the spin to its end; false when no spin started.
  bool Upgrade() {
    // True means that a spin ran, not that anything was bought: the recheck at its end can still
    // refuse, so callers check the store too.
    tm->upgradeBtn->Click();
    if (!tm->spinning()) return false;
    // At most 400 frames, or 20 s of game time, so a spin that never ends fails the check below
    // and does not hang the test.
    for (int i = 0; i < 400 && tm->spinning(); ++i) w->Frame(kFrame);
    EXPECT_FALSE(tm->spinning());
    return true;
  }
  std::string Price() const { return tm->upgradePriceText->text; }
  bool Enabled() const { return tm->upgradeBtn->interactable; }
  std::string Message() const { return popup->ShownMessage(); }
  std::vector<int> Levels() const {
    std::vector<int> l;
    // Reads the saved levels, not the tile texts, so it shows what a later visit would find.
    for (int i = 0; i < TalentsManager::kTalents; ++i) l.push_back(TalentsManager::SavedLevel(i));
    return l;
  }

  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  std::unique_ptr<eng::World> w;
  // These point into the world held by w and are valid only until it is reset or replaced.
  eng::GameObject* panel = nullptr;
  TalentsManager* tm = nullptr;
  game::GenericPopup* popup = nullptr;
};

const std::vector<int> kTen = {500, 1000, 1500, 2500, 3500, 5000, 6500, 8000, 10000, 12000};

}  // namespace

TEST_F(Talents, TenPricesEndOnFullAndReopeningKeepsIt) {
  const int total = std::accumulate(kTen.begin(), kTen.end(), 0);
  // The prices add up to 50500, so 50507 pays for them all and leaves 7. Ten upgrades use only ten
  // of the 24 levels that six tiles offer, so the price list runs out before the tiles do.
  GameConfiguration::setTotalCash(total + 7);
  Open(kTen);
  for (size_t i = 0; i < kTen.size(); ++i) {
    EXPECT_EQ(Price(), std::to_string(kTen[i]));
    ASSERT_TRUE(Upgrade()) << i;
    EXPECT_EQ(Get("PriceIndex"), int(i) + 1);
    EXPECT_EQ(tm->unlockedPopup->activeSelf(), true);
    tm->UnlockedPopupDisable();
  }
  EXPECT_EQ(Price(), "Full");
  EXPECT_FALSE(Enabled());
  EXPECT_EQ(tm->upgradeValue->text, "Upgraded  10  times");
  EXPECT_EQ(GameConfiguration::getTotalCash(), 7);
  const std::vector<int> levels = Levels();
  EXPECT_EQ(std::accumulate(levels.begin(), levels.end(), 0), 10);

  Open(kTen);
  EXPECT_EQ(Price(), "Full");
  EXPECT_FALSE(Enabled());
  EXPECT_EQ(tm->upgradeValue->text, "Upgraded  10  times");
  // Calls the handler directly, past the disabled button: the manager itself must refuse when the
  // list is used up.
  tm->UpgradeBtnClick();
  EXPECT_FALSE(tm->spinning());
  EXPECT_EQ(GameConfiguration::getTotalCash(), 7);
}

TEST_F(Talents, ALevelTwoTalentBecomesLevelThreeWithItsCombatValue) {
  // Every other talent is at the top, so the spin can only stop on talent 3; the level was
  // saved by an earlier run of the game.
  for (int i = 0; i < TalentsManager::kTalents; ++i) Own(i, i == 3 ? 2 : 4);
  eng::Prefs::SetInt("CombatValue", 100);
  GameConfiguration::setTotalCash(1000);
  Open({1000});
  EXPECT_EQ(tm->itemsList[3].itemsLvlText->text, "Lvl 2");
  ASSERT_TRUE(Upgrade());
  EXPECT_EQ(tm->randomNumber, 3);
  EXPECT_EQ(Get(GameConfiguration::ItemLevelKey(3)), 3);
  EXPECT_EQ(Get(GameConfiguration::ItemUnlockedKey(3)), 1);
  // The upgrade adds the combat value of the level being left, 42 at index 2, so the total goes
  // from 100 to 142 and not to 143.
  EXPECT_EQ(Get("CombatValue"), 100 + Combat(3, 2));
  EXPECT_EQ(tm->mainCombatValue->text, std::to_string(100 + Combat(3, 2)));
  EXPECT_EQ(tm->itemsList[3].itemsLvlText->text, "Lvl 3");
  // The values shown come from indexes 2 and 3 of the tile's lists, 30 and 45 for the effect and
  // 42 and 43 for combat, while the level texts read 3 and 4.
  EXPECT_EQ(tm->popupItemCuurentValue->text, "+ 30%");
  EXPECT_EQ(tm->popupItemNextValue->text, "45");
  EXPECT_EQ(tm->popupCurrentCombatValue->text, std::to_string(Combat(3, 2)));
  EXPECT_EQ(tm->popupNextCombatValue->text, std::to_string(Combat(3, 3)));
  EXPECT_EQ(tm->popupCurrentLvl->text, "3");
  EXPECT_EQ(tm->popupNextLvl->text, "4");
  EXPECT_EQ(tm->popupTitle->text, "TALENT 3");
  EXPECT_EQ(GameConfiguration::getTotalCash(), 0);
}

TEST_F(Talents, TheSpinNeverStopsOnALevelFourTalentButItsHighlightMayPassOne) {
  for (uint64_t seed : {1u, 7u, 42u, 2026u}) {
    SCOPED_TRACE(seed);
    eng::Prefs::DeleteAll();
    // A fixed seed makes the picks repeatable; several seeds keep the rule from resting on one
    // lucky sequence.
    eng::Random::InitState(seed);
    Own(0, 4);
    Own(2, 4);
    Own(4, 3);
    GameConfiguration::setTotalCash(100000);
    // More prices than the open levels: the tiles run out first.
    Open(std::vector<int>(20, 10));
    bool passedTop = false;
    for (int n = 0; n < 20 && Enabled(); ++n) {
      const std::vector<int> before = Levels();
      tm->upgradeBtn->Click();
      while (tm->spinning()) {
        // Sampled before every frame and kept across all spins of this seed, so one sighting on
        // either maxed tile is enough.
        passedTop = passedTop || tm->itemsList[0].highlightImages->activeSelf() ||
                    tm->itemsList[2].highlightImages->activeSelf();
        w->Frame(kFrame);
      }
      // The saved levels are compared around each spin: the picked talent must gain exactly one
      // and every other must stay put.
      const std::vector<int> after = Levels();
      for (int i = 0; i < TalentsManager::kTalents; ++i)
        EXPECT_EQ(after[size_t(i)], before[size_t(i)] + (i == tm->randomNumber)) << n;
      EXPECT_LT(before[size_t(tm->randomNumber)], 4) << n;
    }
    EXPECT_TRUE(passedTop);
    EXPECT_EQ(Levels(), std::vector<int>(6, 4));
    // Talents 1, 3 and 5 have four levels left each and talent 4 has one, so 13 of the 20 prices
    // are used before nothing is left to raise.
    EXPECT_EQ(Get("PriceIndex"), 1 + 4 * 3);
    EXPECT_EQ(Price(), "Full");
    EXPECT_FALSE(Enabled());
  }
}

TEST_F(Talents, AFailedRecheckAfterTheSpinShowsTheMessageAndFreesTheButton) {
  // Exactly the first price, so the check at the press passes and one coin less is enough to fail
  // the check after the spin.
  GameConfiguration::setTotalCash(500);
  Open({500, 900});
  tm->upgradeBtn->Click();
  ASSERT_TRUE(tm->spinning());
  EXPECT_FALSE(Enabled());
  // Taps during the spin start nothing.
  tm->upgradeBtn->Click();
  // The direct call bypasses the button, so this also needs the manager's own guard against a
  // second spin.
  tm->UpgradeBtnClick();
  // The coins go elsewhere while the highlight runs.
  GameConfiguration::setTotalCash(499);
  for (int i = 0; i < 400 && tm->spinning(); ++i) w->Frame(kFrame);
  EXPECT_EQ(Message(), kNoCoins);
  EXPECT_EQ(popup->title->text, popup->failedTitle);
  EXPECT_TRUE(Enabled());
  EXPECT_EQ(GameConfiguration::getTotalCash(), 499);
  EXPECT_EQ(Get("PriceIndex"), 0);
  EXPECT_EQ(Levels(), std::vector<int>(6, 0));
  EXPECT_FALSE(tm->unlockedPopup->activeSelf());

  popup->Close();
  // 1400 covers 500 and then exactly 900, so a second purchase slipping in would leave 0 coins and
  // a price index of 2.
  GameConfiguration::setTotalCash(1400);
  tm->upgradeBtn->Click();
  ASSERT_TRUE(tm->spinning());
  for (int i = 0; i < 400 && tm->spinning(); ++i) {
    // The press comes before the frame, so none lands after the spin has ended, when a new
    // purchase would be allowed.
    tm->UpgradeBtnClick();  // enough coins for a second one: still nothing
    w->Frame(kFrame);
  }
  EXPECT_EQ(GameConfiguration::getTotalCash(), 900);
  EXPECT_EQ(Get("PriceIndex"), 1);
  EXPECT_EQ(Message(), "");
}

TEST_F(Talents, LeavingTheScreenMidSpinChargesNothingAndTheNextVisitCanBuy) {
  GameConfiguration::setTotalCash(800);
  Open({500});
  tm->upgradeBtn->Click();
  ASSERT_TRUE(tm->spinning());
  for (int i = 0; i < 10; ++i) w->Frame(kFrame);
  panel->SetActive(false);  // BACK
  // Three seconds of frames with the panel hidden: the interrupted spin must not finish in the
  // background and take the coins.
  for (int i = 0; i < 60; ++i) w->Frame(kFrame);
  EXPECT_EQ(GameConfiguration::getTotalCash(), 800);
  EXPECT_EQ(Get("PriceIndex"), 0);
  panel->SetActive(true);
  w->Frame(kFrame);
  EXPECT_TRUE(Enabled());
  // The spin was cut off partway, so reopening has to clear the highlight it left as well as free
  // the button.
  for (const game::TalentTile& t : tm->itemsList) EXPECT_FALSE(t.highlightImages->activeSelf());
  ASSERT_TRUE(Upgrade());
  EXPECT_EQ(GameConfiguration::getTotalCash(), 300);
}

TEST_F(Talents, TheBalanceDecides) {
  struct Case {
    const char* what;
    int cash, price;
    bool buys;
    int cashAfter;
  };
  // A purchase needs a balance that is not below the price: 2500 against 2500 buys, 2499 does not,
  // and -100 fails even against 0.
  const Case cases[] = {
      {"exact balance", 2500, 2500, true, 0},
      {"one coin short", 2499, 2500, false, 2499},
      {"a negative balance, even for a free upgrade", -100, 0, false, -100},
      {"free with nothing", 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Prefs::DeleteAll();
    // The store's own counter rule keeps the balance at 0 or above; a hand edit does not.
    eng::Prefs::SetInt("Cash", c.cash);
    Open({c.price, 5000});
    // A short balance is refused at the press, before any spin starts, so Upgrade returns false
    // here.
    EXPECT_EQ(Upgrade(), c.buys);
    EXPECT_EQ(Get("Cash"), c.cashAfter);
    EXPECT_EQ(Get("PriceIndex"), c.buys ? 1 : 0);
    EXPECT_EQ(Message(), c.buys ? "" : kNoCoins);
    EXPECT_EQ(Price(), c.buys ? "5000" : std::to_string(c.price));
    // Too few coins do not disable the button; the press answers with the message. Only "Full"
    // disables it.
    EXPECT_TRUE(Enabled());
    if (!c.buys) {
      EXPECT_EQ(Levels(), std::vector<int>(6, 0));
    }
  }
}

TEST_F(Talents, HandEditedStoreValuesReadWithinTheirRange) {
  struct Case {
    const char* what;
    int priceIndex;
    std::vector<int> levels;  // -1: not owned
    const char* price;
    const char* upgraded;
    std::vector<int> reads;
  };
  // An index equal to the list's length, 3 of 3, already reads "Full". So does index 0 when all
  // talents are at the top, where the stored 7 counts as 4.
  const Case cases[] = {
      {"price index below 0 reads 0",
       -5,
       {-1, -1, -1, -1, -1, -1},
       "100",
       "Upgraded  0  times",
       {0, 0, 0, 0, 0, 0}},
      {"price index past the list",
       3,
       {-1, -1, -1, -1, -1, -1},
       "Full",
       "Upgraded  3  times",
       {0, 0, 0, 0, 0, 0}},
      {"levels outside 0-4 are clamped",
       1,
       {9, -3, 2, -1, 4, 0},
       "200",
       "Upgraded  1  times",
       {4, 0, 2, 0, 4, 0}},
      {"every talent at the top",
       0,
       {4, 4, 4, 4, 7, 4},
       "Full",
       "Upgraded  0  times",
       {4, 4, 4, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Prefs::DeleteAll();
    eng::Prefs::SetInt("PriceIndex", c.priceIndex);
    for (int i = 0; i < 6; ++i)
      if (c.levels[size_t(i)] >= 0) Own(i, c.levels[size_t(i)]);
    Open({100, 200, 300});
    EXPECT_EQ(Price(), c.price);
    EXPECT_EQ(tm->upgradeValue->text, c.upgraded);
    EXPECT_EQ(Levels(), c.reads);
    EXPECT_EQ(Enabled(), std::string(c.price) != "Full");
    // Picks out the row with a stored 9, to check that the tile's text uses the clamped level too.
    if (c.levels[0] == 9) {
      EXPECT_EQ(tm->itemsList[0].itemsLvlText->text, "Lvl 4");
    }
  }
}

TEST_F(Talents, APriceBelowZeroEndsTheListAndATileShortOfValuesIsNeverPicked) {
  GameConfiguration::setTotalCash(10000);
  for (int i = 1; i < TalentsManager::kTalents; ++i) Own(i, 4);
  // Only tile 0 is open, and the scene gives it four combat values.
  Open({100, -5, 300}, [](TalentsManager& t) { t.itemsList[0].itemsCombatLvl.pop_back(); });
  // Tile 0 is still at level 0 but lacks its fifth combat value, so it does not count as open.
  // With the others at the top nothing can be sold, although the first price is valid.
  EXPECT_EQ(Price(), "Full");
  EXPECT_FALSE(Upgrade());

  eng::Prefs::DeleteKey(GameConfiguration::ItemUnlockedKey(1));
  // Built without the tweak, so tile 0 has all five values again and can be picked.
  Open({100, -5, 300});
  EXPECT_EQ(Price(), "100");
  ASSERT_TRUE(Upgrade());
  // The -5 ends the list after one price, so the 300 behind it is never offered.
  EXPECT_EQ(Price(), "Full");
  EXPECT_EQ(GameConfiguration::getTotalCash(), 9900);
}

TEST(TalentsData, BadEntriesAreNamedAndNotSold) {
  auto tile = [](eng::Json lvl, eng::Json combat) {
    return eng::Json{
        {"itemsUnlockedNames", "T"}, {"itemsLvlValue", lvl}, {"itemsCombatLvl", combat}};
  };
  const eng::Json good = tile({0, 1, 2, 3, 4}, {5, 6, 7, 8, 9});
  struct Case {
    const char* what;
    eng::Json data;
    size_t prices;
    int brokenTile;  // -1: none
    const char* names;
  };
  // The price count is what survives parsing: {1, -2, 3} keeps one, because the list is cut at the
  // first negative price and not merely filtered.
  const Case cases[] = {
      {"good",
       {{"upgradePrices", {1, 2}}, {"tiles", {good, good, good, good, good, good}}},
       2,
       -1,
       nullptr},
      {"negative price",
       {{"upgradePrices", {1, -2, 3}}, {"tiles", {good, good, good, good, good, good}}},
       1,
       -1,
       "f.json: object \"\": field \"upgradePrices[1]\""},
      {"short list",
       {{"upgradePrices", {1}},
        {"tiles", {good, good, tile({0, 1, 2, 3}, {1, 1, 1, 1, 1}), good, good, good}}},
       1,
       2,
       "f.json: object \"tiles[2]\": field \"itemsLvlValue\""},
      {"effect above 100",
       {{"upgradePrices", {1}},
        {"tiles", {good, good, good, good, good, tile({0, 1, 2, 3, 101}, {1, 1, 1, 1, 1})}}},
       1,
       5,
       "f.json: object \"tiles[5]\": field \"itemsLvlValue\""},
      {"negative combat value",
       {{"upgradePrices", {1}},
        {"tiles", {tile({0, 1, 2, 3, 4}, {1, -1, 1, 1, 1}), good, good, good, good, good}}},
       1,
       0,
       "f.json: object \"tiles[0]\": field \"itemsCombatLvl\""},
      {"five tiles",
       {{"upgradePrices", {1}}, {"tiles", {good, good, good, good, good}}},
       1,
       -1,
       "f.json: object \"\": field \"tiles\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> problems;
    game::TalentsData d = game::ParseTalentsData(c.data, "f.json", problems);
    EXPECT_EQ(d.prices.size(), c.prices);
    // Only the faulty tile may be marked broken; one bad entry must not take the good tiles off
    // sale.
    for (size_t i = 0; i < d.tiles.size(); ++i)
      EXPECT_EQ(d.tiles[i].broken, int(i) == c.brokenTile) << i;
    if (!c.names) {
      EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
      ASSERT_EQ(problems.size(), 1u);
      // rfind from position 0 matches only at the start, so the message must open with the file,
      // object and field, while the wording after that is free.
      EXPECT_EQ(problems[0].rfind(c.names, 0), 0u) << problems[0];
    }
  }
  // The game's own file: ten prices, six whole tiles, every picture there.
  const std::string content = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content";
  // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
  // problems found.
  EXPECT_EQ(game::CheckTalentsContent(content), std::vector<std::string>{});
}
