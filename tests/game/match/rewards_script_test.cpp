// Rewards and the infinite mode through the real binary: a completion with two talents pays
// the level total and the coin bonus whenever NEXT comes; an infinite run ends by the
// player's death with its kills stored as the record, which a run without kills keeps.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace {

const std::string kScripts = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content/scripts/";

eng::test::GameRun Strikeline(const std::string& args) {
  return eng::test::RunBinary(STRIKELINE_BINARY, args, "");
}

void Set(const std::string& data, const std::string& keyTypeValue) {
  ASSERT_EQ(
      Strikeline("prefs set " + keyTypeValue + " --data-dir " + eng::test::ShellQuote(data)).code,
      0)
      << keyTypeValue;
}

std::string Get(const std::string& data, const std::string& key) {
  std::string out =
      Strikeline("prefs get " + key + " --data-dir " + eng::test::ShellQuote(data)).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

nlohmann::json Play(const std::string& args, const std::string& data) {
  auto run = Strikeline("--headless " + args + " --data-dir " + eng::test::ShellQuote(data));
  EXPECT_EQ(run.code, 0) << args << "\n" << run.out;
  return nlohmann::json::parse(run.lastLine, nullptr, false);
}

}  // namespace

TEST(RewardsScripts, ACompletionPaysTheTotalAndTheBonusWheneverNextComes) {
  eng::test::ScratchDir scratch;
  const std::string data = scratch.path().string();
  for (const char* kv :
       {"ItemUnlocked_1 int 1", "ItemUnlocked_1_LvlNumber_ int 3", "ItemUnlocked_0 int 1",
        "ItemUnlocked_0_LvlNumber_ int 2", "CombatValue int 10", "InfiniteMode string No"})
    Set(data, kv);
  nlohmann::json s = Play("--scene Arena --seconds 40 --input " +
                              eng::test::ShellQuote(kScripts + "match_complete.input"),
                          data);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["matches_started"], 2) << "NEXT came";
  EXPECT_EQ(s["player_max_hit_points"], 230);
  const int level = s["reward"]["level"];
  const int bonus = s["reward"]["bonus"];
  EXPECT_GT(level, 0);
  EXPECT_EQ(bonus, level / 100 * 45);
  const int cash = s["cash"];
  const int headShots = cash - level - bonus;  // head shots pay 50 when they land
  EXPECT_TRUE(headShots == 0 || headShots == 50) << cash;
  EXPECT_EQ(Get(data, "Cash"), std::to_string(cash));
}

TEST(RewardsScripts, AnInfiniteRunEndsByDeathAndKeepsItsRecord) {
  eng::test::ScratchDir scratch;
  const std::string data = scratch.path().string();
  Set(data, "InfiniteMode string Yes");
  nlohmann::json s = Play("--scene Environment0 --seed 1 --seconds 240 --input " +
                              eng::test::ShellQuote(kScripts + "infinite_hold.input"),
                          data);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["match_state"], "failed");
  EXPECT_TRUE(s["enemies_to_kill"].is_null()) << "no wave manager in infinite play";
  const int kills = s["infinite"]["kills"];
  EXPECT_GE(kills, 1);
  EXPECT_GE(static_cast<int>(s["infinite"]["spawned"]), kills + int(s["infinite"]["alive"]));
  EXPECT_EQ(Get(data, "Once"), "1");
  EXPECT_EQ(Get(data, "PreviousEnemyKills"), std::to_string(kills));
  // No input: no OK, no hunters, no death; the record stays.
  s = Play("--scene Environment0 --seed 1 --seconds 20", data);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["infinite"]["kills"], 0);
  EXPECT_EQ(Get(data, "PreviousEnemyKills"), std::to_string(kills));
}
