// Both kinds of reload, their starts and their cancels; the upgrade levels.
#include <cmath>
#include <string>

#include "weapon_fixture.hpp"

namespace weapons_test {
namespace {

// Checks how the rifle refills: a whole magazine at once, shell by shell, by itself when empty,
// and at the pace set by stored upgrade levels. The tests build the level without audio, write
// ammunition and input straight into the live objects, then step frames and read the counts back.
// Input stays as written until a test changes it, so a press has to be cleared by hand after its
// frame.
TEST_F(WeaponWorld, AMagazineSwapLoadsWhatTheReserveHas) {
  Build(false);
  Settle();
  struct Case {
    int left, reserve;
    bool sprintAt60;
    int leftAfter, reserveAfter;
  };
  // From 5 rounds a clip of 30 needs 25: a reserve of 10 gives only 10, for 15 and 0, while 100
  // gives all 25, for 30 and 75. A sprint at 60% of the reload must end with the same counts.
  const Case cases[] = {{5, 10, false, 15, 0}, {5, 100, false, 30, 75}, {5, 100, true, 30, 75}};
  // The sprint flags are set by hand below, so the walker is switched off to leave them alone.
  walker->SetEnabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "/" << c.reserve << " sprint " << c.sprintAt60);
    rifle->bulletsLeft = c.left;
    rifle->ammo = c.reserve;
    input->reloadPress = true;
    Run(1);
    input->reloadPress = false;
    ASSERT_TRUE(sights->reloading);
    if (c.sprintAt60) {
      RunSeconds(0.6f * rifle->reloadTime);
      walker->sprintActive = walker->moving = true;
      Run(1);
      EXPECT_FALSE(sights->reloading);
      EXPECT_EQ(rifle->bulletsLeft, c.leftAfter);  // at once, not after the wait
      walker->sprintActive = walker->moving = false;
    } else {
      RunSeconds(rifle->reloadTime + 0.05f);
    }
    EXPECT_FALSE(sights->reloading);
    EXPECT_EQ(rifle->bulletsLeft, c.leftAfter);
    EXPECT_EQ(rifle->ammo, c.reserveAfter);
    Run(5);
  }
}

struct EmptyCase {
  const char* name;
  float wait;  // before the magazine runs dry
  int reserve;
  bool reloads;
};
class EmptyWorld : public WeaponWorld, public testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyWorld, AnEmptyMagazineReloadsByItselfOnlyWhenItMay) {
  const EmptyCase& c = GetParam();
  Build(false);
  RunSeconds(c.wait);
  rifle->ammo = c.reserve;
  rifle->bulletsLeft = 1;
  Hold(true);
  Run(1);
  Hold(false);
  // Fire is already released here, because a held trigger would block the reload, as
  // CheckForReload shows.
  ASSERT_EQ(rifle->bulletsLeft, 0);
  float shot = eng::Time::time();
  float startedAt = -1;
  // Thirty frames are half a second, so the early case, fired at about 1.2 s, is watched only to
  // about 1.7 s, still inside the level's first two seconds.
  for (int i = 0; i < 30 && startedAt < 0; ++i) {
    Run(1);
    if (sights->reloading) startedAt = eng::Time::time();
  }
  EXPECT_EQ(startedAt >= 0, c.reloads);
  if (c.reloads) {
    // The reload waits out the interval of the last shot before it starts.
    EXPECT_GT(startedAt - shot, rifle->fireRate);
    RunSeconds(rifle->reloadTime + 0.05f);
    EXPECT_EQ(rifle->bulletsLeft, 30);
  }
}
INSTANTIATE_TEST_SUITE_P(Starts, EmptyWorld,
                         testing::Values(EmptyCase{"late", 2.2f, 50, true},
                                         EmptyCase{"early", 1.2f, 50, false},
                                         EmptyCase{"dry", 2.2f, 0, false}),
                         [](const testing::TestParamInfo<EmptyCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(WeaponWorld, CheckForReloadSaysWhetherItStartedOne) {
  Build(false);
  Settle();
  rifle->bulletsLeft = 30;
  EXPECT_FALSE(rifle->CheckForReload());  // full
  rifle->bulletsLeft = 10;
  // No frame runs while fire is held, so no round is spent and only the trigger can refuse the
  // reload.
  Hold(true);
  EXPECT_FALSE(rifle->CheckForReload());  // fire held
  Hold(false);
  EXPECT_TRUE(rifle->CheckForReload());
  EXPECT_TRUE(rifle->sprintReloadState);
  EXPECT_FALSE(rifle->CheckForReload());  // one is running
}

TEST_F(WeaponWorld, AShotgunLoadsShellByShellAndFireCutsInAfterTwo) {
  Build(false);
  Settle();
  rifle->bulletsPerClip = 8;
  // One round per step is what makes this rifle load like a shotgun.
  rifle->bulletsToReload = 1;
  rifle->reloadTime = 0.5f;
  rifle->reloadSnd = "reload_shell";
  rifle->reloadLastSnd = "reload_last";
  rifle->bulletsLeft = 5;
  rifle->ammo = 20;
  input->reloadPress = true;
  Run(1);
  input->reloadPress = false;
  EXPECT_EQ(rifle->bulletsLeft, 6);  // the first shell goes in at once
  RunSeconds(0.52f);
  EXPECT_EQ(rifle->bulletsLeft, 7);
  EXPECT_EQ(rifle->otherfx->clip, "reload_shell");
  float secondStep = eng::Time::time();
  RunSeconds(0.5f);
  EXPECT_EQ(rifle->bulletsLeft, 8);  // the third step is the last
  EXPECT_GT(rifle->reloadLastStartTime, secondStep);
  EXPECT_EQ(rifle->otherfx->clip, "reload_last");
  RunSeconds(0.55f);
  EXPECT_FALSE(sights->reloading);
  // Three shells went in, 5 to 8, so the reserve falls from 20 to 17.
  EXPECT_EQ(rifle->ammo, 17);

  // Fire held once two shells are in and a step's time has passed: cancel and shoot.
  rifle->bulletsLeft = 2;
  rifle->semiAuto = true;
  input->reloadPress = true;
  Run(1);
  input->reloadPress = false;
  RunSeconds(0.52f);
  ASSERT_EQ(rifle->bulletsLeft, 4);
  ASSERT_TRUE(sights->reloading);
  // Press on the frame the next shell falls due: the press wins over the shell.
  int before = static_cast<int>(
      std::lround((rifle->reloadEndTime + rifle->reloadTime - eng::Time::time()) * 60));
  Run(before - 1);
  ASSERT_TRUE(sights->reloading);
  Hold(true);
  Run(1);
  Hold(false);
  EXPECT_FALSE(sights->reloading);
  EXPECT_EQ(rifle->bulletsReloaded, 0);
  // Four loaded less the one fired; a shell loaded on the same frame would have left 4.
  EXPECT_EQ(rifle->bulletsLeft, 3);
  EXPECT_GT(rifle->shotsFired, 0);
}

struct Upgrade {
  int level;
  float fireRate, reloadTime;
  int ammo, maxAmmo;
};
class UpgradeWorld : public WeaponWorld, public testing::WithParamInterface<Upgrade> {};

TEST_P(UpgradeWorld, UpgradeLevelsCutFireRateAndReloadDownToTheirFloors) {
  const Upgrade& c = GetParam();
  // The levels must be stored before Build, which starts the rifle that picks them up.
  for (int item : {2, 3, 4}) {
    game::GameConfiguration::SetIntegerKeyValue(game::GameConfiguration::ItemUnlockedKey(item), 1);
    game::GameConfiguration::SetIntegerKeyValue(game::GameConfiguration::ItemLevelKey(item),
                                                c.level);
  }
  Build(false);
  EXPECT_NEAR(rifle->fireRate, c.fireRate, 1e-6f);
  // Each level takes off 0.5 s: level 3 gives 1.75 - 1.5 = 0.25, and level 4 would fall below
  // zero, so it stops at 0.2.
  EXPECT_NEAR(rifle->reloadTime, c.reloadTime, 1e-6f);
  // The stored level is kept even when it is unknown: level 5 reads back as 5 although the figures
  // stay at their defaults.
  EXPECT_EQ(rifle->fireRateLvl, c.level);
  EXPECT_EQ(rifle->reloadLvl, c.level);
  // Reserve and maximum both grow by 15 a level, so level 3 gives 150 + 45 = 195 and 999 + 45 =
  // 1044.
  EXPECT_EQ(rifle->ammo, c.ammo);
  EXPECT_EQ(rifle->maxAmmo, c.maxAmmo);
}
// The default rifle keeps four distinct levels; an unknown level changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Levels, UpgradeWorld,
    testing::Values(Upgrade{0, 0.097f, 1.75f, 150, 999}, Upgrade{1, 0.087f, 1.25f, 165, 1014},
                    Upgrade{2, 0.082f, 0.75f, 180, 1029}, Upgrade{3, 0.067f, 0.25f, 195, 1044},
                    Upgrade{4, 0.05f, 0.2f, 210, 1059}, Upgrade{5, 0.097f, 1.75f, 150, 999}),
    [](const testing::TestParamInfo<Upgrade>& i) {
      std::string n = "level";
      n += std::to_string(i.param.level);
      return n;
    });

}  // namespace
}  // namespace weapons_test
