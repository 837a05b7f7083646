// The talents bar a mission shows when it begins, and the coin bonus after a completion.
#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"

using game::GameConfiguration;
using game::GameStat;

namespace {

// Drives a GameStat in a small hand-built world and checks which talents it lists, with what text,
// and how it shows the coin bonus. Levels reach it two ways: health, ammo, fire rate and reload
// from fields on the player and his gun, the coin bonus and combat value from the preference
// store. Each case therefore fills the store, builds the world, calls the method under test and
// reads the widgets back.
constexpr float kFrame = 0.1f;

struct Bar : ::testing::Test {
  void SetUp() override { eng::Prefs::SetCurrent(store.get()); }
  // The world goes first, so a component that touches preferences while being destroyed still
  // finds the store.
  void TearDown() override {
    w.reset();
    eng::Prefs::SetCurrent(nullptr);
  }
  eng::GameObject* Obj(const char* name, bool active, eng::GameObject* parent) {
    eng::GameObject* go = w->CreateObject(name, parent ? &parent->transform() : nullptr);
    go->SetActive(active);
    return go;
  }
  // A match controller with the bar's entries hidden, a sleeping player and his gun.
  GameStat* Build(int healthLvl, int ammoLvl, int fireRateLvl, int reloadLvl) {
    w = std::make_unique<eng::World>();
    eng::GameObject* player = Obj("Player", false, nullptr);
    auto* body = player->AddComponent<game::FPSPlayer>();
    body->healthLvl = healthLvl;
    auto* weapons = player->AddComponent<game::PlayerWeapons>();
    // The gun stays inactive, so it never starts and the levels set here are not replaced by those
    // a weapon takes from the store when first drawn.
    auto* gun = Obj("Gun", false, player)->AddComponent<game::WeaponBehavior>();
    gun->ammoLvl = ammoLvl;
    gun->fireRateLvl = fireRateLvl;
    gun->reloadLvl = reloadLvl;
    weapons->CurrentWeaponBehaviorComponent = eng::Ref<game::WeaponBehavior>(gun);
    // Hidden until its references are set, so GameStat does not wake to a half-wired panel.
    eng::GameObject* ui = Obj("MatchUI", false, nullptr);
    auto* g = ui->AddComponent<GameStat>();
    g->fpsPlayer = eng::Ref<game::FPSPlayer>(body);
    g->playerWeapons = eng::Ref<game::PlayerWeapons>(weapons);
    g->talentsBar = Obj("Bar", false, ui);
    for (auto* o : {&g->healthObject, &g->moreCoinsObject, &g->moreBulletsObject,
                    &g->rapidFireObject, &g->rapidReloadObject, &g->moreCoinsImage})
      *o = Obj("entry", false, g->talentsBar.get());
    for (auto* t : {&g->health, &g->moreCoins, &g->moreBullets, &g->rapidFire, &g->rapidReload,
                    &g->moreCoinsText})
      *t = Obj("text", true, g->talentsBar.get())->AddComponent<eng::Text>();
    ui->SetActive(true);
    w->Frame(kFrame);
    return g;
  }
  void RunFor(float seconds) {
    // The margin absorbs rounding in the summed t: 1.8 s must give 18 frames, and a sum just under
    // 1.8 would otherwise add a nineteenth.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) w->Frame(kFrame);
  }
  // "-" is a hidden entry and "[]" one shown without a text, so a single comparison tells them
  // apart.
  static std::string Entry(const eng::Ref<eng::GameObject>& o, const eng::Ref<eng::Text>& t) {
    return o->activeSelf() ? "[" + t->text + "]" : "-";
  }

  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  std::unique_ptr<eng::World> w;
};

}  // namespace

TEST_F(Bar, EntriesByLevelAndTheBarGoesAfterTwoSeconds) {
  struct Case {
    const char* what;
    int combat, health, ammo, fire, reload, coins;  // coins: stored level, -1 not owned
    bool bar;
    const char *health_, *coins_, *ammo_, *fire_, *reload_;
  };
  // Health, coins and ammo gain 15% a level and reload 10%, so ammo 4 reads 60% and reload 4 reads
  // 40%. Rapid fire shows a bare number.
  const Case cases[] = {
      {"combat value 0 hides it", 0, 2, 1, 1, 1, 2, false, "-", "-", "-", "-", "-"},
      {"health 2, rapid fire 3", 100, 2, 0, 3, 0, -1, true, "[30%]", "-", "-", "[50]", "-"},
      {"an owned coin bonus is listed", 100, 0, 4, 0, 4, 3, true, "-", "[45%]", "[60%]", "-",
       "[40%]"},
      {"level 5: the entry without a text", 100, 5, 0, 0, 0, 5, true, "[]", "[]", "-", "-", "-"},
      {"rapid fire 4 has no percent", 100, 1, 2, 4, 1, 1, true, "[15%]", "[15%]", "[30%]", "[60]",
       "[10%]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::Prefs::DeleteAll();
    eng::Prefs::SetInt("CombatValue", c.combat);
    if (c.coins >= 0) {
      eng::Prefs::SetInt(GameConfiguration::ItemUnlockedKey(1), 1);
      eng::Prefs::SetInt(GameConfiguration::ItemLevelKey(1), c.coins);
    }
    GameStat* g = Build(c.health, c.ammo, c.fire, c.reload);
    g->CheckAutoShoot();
    EXPECT_EQ(g->talentsBar->activeSelf(), c.bar);
    EXPECT_EQ(Entry(g->healthObject, g->health), c.health_);
    EXPECT_EQ(Entry(g->moreCoinsObject, g->moreCoins), c.coins_);
    EXPECT_EQ(Entry(g->moreBulletsObject, g->moreBullets), c.ammo_);
    EXPECT_EQ(Entry(g->rapidFireObject, g->rapidFire), c.fire_);
    EXPECT_EQ(Entry(g->rapidReloadObject, g->rapidReload), c.reload_);
    // 18 frames stop short of the two seconds; the four below reach 2.2 s.
    RunFor(1.8f);
    EXPECT_EQ(g->talentsBar->activeSelf(), c.bar);
    RunFor(0.4f);
    EXPECT_FALSE(g->talentsBar->activeSelf());
  }
}

TEST_F(Bar, TheCoinBonusIsFifteenPercentALevel) {
  struct Case {
    int level;  // -1: not owned
    bool shown;
    const char* text;
  };
  // Level 7 is outside the range: the image still appears, but with no bonus.
  const Case cases[] = {{-1, false, ""}, {3, true, "+45%"}, {1, true, "+15%"}, {7, true, "+0%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    eng::Prefs::DeleteAll();
    if (c.level >= 0) {
      eng::Prefs::SetInt(GameConfiguration::ItemUnlockedKey(1), 1);
      eng::Prefs::SetInt(GameConfiguration::ItemLevelKey(1), c.level);
    }
    GameStat* g = Build(0, 0, 0, 0);
    g->MoreCoins();
    EXPECT_EQ(g->moreCoinsImage->activeSelf(), c.shown);
    EXPECT_EQ(g->moreCoinsText->text, c.text);
  }
}
