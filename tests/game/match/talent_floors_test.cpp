// The rapid-fire and rapid-reload talents at their top level on every weapon the player
// carries: the cut applies, and never takes a gun to a fire rate or reload time of 0 or less.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"

using game::GameConfiguration;
using game::WeaponBehavior;

namespace {

struct Stats {
  float fireRate, reloadTime;
};

// Every weapon of a fresh player, by name, as it is once started.
std::map<std::string, Stats> PlayerWeapons(int level) {
  frontend_test::Game g;
  for (int talent : {3, 4}) {
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::ItemUnlockedKey(talent),
                                          level > 0 ? 1 : 0);
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::ItemLevelKey(talent), level);
  }
  eng::GameObject* player = g.world.Instantiate(g.library().Prefab("Player"));
  EXPECT_NE(player, nullptr);
  g.Frames(2);
  std::map<std::string, Stats> out;
  if (!player) return out;
  // A weapon starts, and takes its talents, when it is first drawn: draw each in turn.
  for (WeaponBehavior* w : player->GetComponentsInChildren<WeaponBehavior>(true)) {
    eng::GameObject* go = w->gameObject();
    const bool was = go->activeSelf();
    go->SetActive(true);
    g.Frames(1);
    out[go->name] = {w->fireRate, w->reloadTime};
    go->SetActive(was);
  }
  return out;
}

}  // namespace

TEST(TalentFloors, LevelFourKeepsEveryWeaponWorking) {
  const auto base = PlayerWeapons(0);
  const auto top = PlayerWeapons(4);
  ASSERT_GE(base.size(), 5u);
  ASSERT_EQ(base.size(), top.size());
  for (const auto& [name, b] : base) {
    SCOPED_TRACE(name);
    const Stats& t = top.at(name);
    EXPECT_GE(t.fireRate, WeaponBehavior::kMinFireRate);
    EXPECT_GE(t.reloadTime, WeaponBehavior::kMinReloadTime);
    // The cut still applies down to the floor.
    EXPECT_NEAR(t.fireRate, std::max(WeaponBehavior::kMinFireRate, b.fireRate - 0.09f), 1e-4f);
    EXPECT_NEAR(t.reloadTime, std::max(WeaponBehavior::kMinReloadTime, b.reloadTime - 2), 1e-4f);
  }
}
