#include "game/state/game_configuration.hpp"

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"

using game::GameConfiguration;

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
  EXPECT_EQ(GameConfiguration::GetStringKeyValue("InfiniteMode"), " ");
  EXPECT_FLOAT_EQ(GameConfiguration::GetFloatKeyValue("touchsmooths"), 0.0f);
  EXPECT_EQ(GameConfiguration::getTotalCash(), 0);
  EXPECT_EQ(GameConfiguration::GetSelectedLevel(), 0);
  EXPECT_TRUE(store->List().empty()) << "reads never write";
}

TEST_F(Config, PerEnvironmentKeysFollowTheStoredEnvironment) {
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
  eng::Ref<GameConfiguration> b(w.CreateObject("Config B")->AddComponent<GameConfiguration>());
  w.Frame(0.016f);
  EXPECT_EQ(GameConfiguration::instance.get(), a);
  EXPECT_FALSE(b) << "the second copy destroys itself";
}
