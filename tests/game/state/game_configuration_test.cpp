/*
 * Runs the static settings calls of GameConfiguration against an in-memory store that is made
 * current before each test and withdrawn after it. Values go in through the named setters and are
 * read back from the store under their literal keys, which fixes the saved format. Since several
 * keys contain the selected environment, that selection has to be stored before the calls that
 * depend on it. The counter tests compare the stored result with the plain arithmetic function
 * behind the same rule.
 */
#include "game/state/game_configuration.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"

using game::GameConfiguration;

// The store is a member, so each test starts with an empty one. It is withdrawn in TearDown,
// before the member is destroyed, so the static prefs never point at a dead store.
class Config : public ::testing::Test {
 protected:
  void SetUp() override { eng::Prefs::SetCurrent(store.get()); }
  void TearDown() override { eng::Prefs::SetCurrent(nullptr); }
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
};

TEST_F(Config, FirstRunWritesExactlyItsKeysAndASecondBootChangesNothing) {
  GameConfiguration::SetFirstTimePlay();
  auto first = store->List();
  std::vector<std::pair<std::string, std::string>> got;
  for (auto& e : first) got.emplace_back(e.key, e.value);
  // Vectors compare in order, so the list must also come out sorted by character code: digits,
  // then capitals, then small letters.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"0Complete_Level", "1"},
                                                                   {"OnceEnvironment0", "1"},
                                                                   {"UnlockedEnvironment0", "1"},
                                                                   {"isPlayedFirstTimeKey", "1"}}));
  // A player who progressed keeps the progress on the next boot.
  GameConfiguration::SetCompleteLevel(0, 7);
  GameConfiguration::SetFirstTimePlay();
  EXPECT_EQ(GameConfiguration::GetCompleteLevel(0), 7);
  EXPECT_EQ(store->List().size(), first.size());
}

TEST_F(Config, AbsentKeysReadAsTheirDefaults) {
  EXPECT_EQ(GameConfiguration::GetAutoFirePref(), 1);
  EXPECT_EQ(GameConfiguration::GetTargetAssist(), 0);
  EXPECT_EQ(GameConfiguration::GetIntegerKeyValue(GameConfiguration::IsTragetAssistOn, 1), 1);
  // An absent string reads as one space and not as an empty string, so a test for emptiness would
  // not detect it.
  EXPECT_EQ(GameConfiguration::GetStringKeyValue("InfiniteMode"), " ");
  EXPECT_FLOAT_EQ(GameConfiguration::GetFloatKeyValue("touchsmooths"), 0.0f);
  EXPECT_EQ(GameConfiguration::getTotalCash(), 0);
  EXPECT_EQ(GameConfiguration::GetSelectedLevel(), 0);
  EXPECT_TRUE(store->List().empty()) << "reads never write";
}

TEST_F(Config, PerEnvironmentKeysFollowTheStoredEnvironment) {
  // The calls below without an environment argument use this stored number: level 3 goes under
  // "12Level_Num".
  GameConfiguration::SetSelectedEnvironment(12);
  GameConfiguration::SetSelectedLevel(3);
  GameConfiguration::SetCompleteLevel(4);
  GameConfiguration::SetUnlockedEnvironment(12, 1);
  GameConfiguration::SetOnceEnvironment(12, 1);
  EXPECT_EQ(store->GetInt("12Level_Num", -1), 3);
  EXPECT_EQ(store->GetInt("12Complete_Level", -1), 4);
  EXPECT_EQ(store->GetInt("UnlockedEnvironment12", -1), 1);
  EXPECT_EQ(store->GetInt("OnceEnvironment12", -1), 1);
  EXPECT_EQ(GameConfiguration::ItemLevelKey(3), "ItemUnlocked_3_LvlNumber_");
  GameConfiguration::SetSelectedEnvironment(2);
  EXPECT_EQ(GameConfiguration::GetSelectedLevel(), 0);
  EXPECT_EQ(GameConfiguration::GetSelectedLevel(12), 3);
}

TEST_F(Config, KeepsOneSurvivingCopy) {
  eng::World w;
  auto* a = w.CreateObject("Config A")->AddComponent<GameConfiguration>();
  // The second copy is held by a Ref because it will be destroyed, and a plain pointer to it would
  // dangle.
  eng::Ref<GameConfiguration> b(w.CreateObject("Config B")->AddComponent<GameConfiguration>());
  w.Frame(0.016f);
  EXPECT_EQ(GameConfiguration::instance.get(), a);
  EXPECT_FALSE(b) << "the second copy destroys itself";
}

TEST_F(Config, CountersSaturateAtTheLimitAndSpendingStopsAtZero) {
  struct Row {
    int stored;
    int amount;
    int want;
  };
  // Earning stops at INT_MAX, so INT_MAX - 10 plus 50 does not wrap round. Spending stops at 0, or
  // at the stored value if that is already negative: 10 - 30 gives 0, but -5 - 3 stays -5.
  const Row rows[] = {
      {0, 50, 50},
      {INT_MAX, 1, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX},
      {INT_MAX - 10, 50, INT_MAX},  // a head shot on a full purse
      {10, -3, 7},
      {10, -30, 0},
      {0, INT_MIN, 0},
      {INT_MAX, INT_MIN, 0},
      {-5, -3, -5},  // already below zero: spending leaves it, earning lifts it
      {-5, 10, 5},
      {INT_MIN, -1, INT_MIN},
      {INT_MIN, INT_MAX, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.stored) + " + " + std::to_string(r.amount));
    store->SetInt(GameConfiguration::CashKey, r.stored);
    EXPECT_EQ(GameConfiguration::AddSaturating(GameConfiguration::CashKey, r.amount), r.want);
    EXPECT_EQ(GameConfiguration::getTotalCash(), r.want);
    EXPECT_EQ(GameConfiguration::SaturatingAdd(r.stored, r.amount), r.want);
  }
  EXPECT_EQ(GameConfiguration::AddSaturating(GameConfiguration::KEY_GRENADE, 1), 1)
      << "an absent counter starts at 0";
}
