// The talents screen through the real binary from the boot: one upgrade bought with 20000
// coins, and an empty store that buys nothing and says why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Runs the built game headless on a scratch data directory, feeds it an input script, and compares
// the JSON on its last output line with the preferences it leaves behind. Each call is a separate
// process, so the data directory is all that carries state from the setup through the played run
// to the checks.
const std::string kScripts = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content/scripts/";

eng::test::GameRun Strikeline(const std::string& args) {
  return eng::test::RunBinary(STRIKELINE_BINARY, args, "");
}

std::string Get(const std::string& data, const std::string& key) {
  std::string out =
      Strikeline("prefs get " + key + " --data-dir " + eng::test::ShellQuote(data)).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

nlohmann::json Play(const std::string& script, int seconds, const std::string& data) {
  auto run = Strikeline("--headless --seconds " + std::to_string(seconds) + " --input " +
                        eng::test::ShellQuote(kScripts + script) + " --data-dir " +
                        eng::test::ShellQuote(data));
  EXPECT_EQ(run.code, 0) << script << "\n" << run.out;
  // With exceptions off, a last line that is not JSON gives a discarded value, which the callers'
  // is_object check then reports.
  return nlohmann::json::parse(run.lastLine, nullptr, false);
}

}  // namespace

TEST(TalentsScripts, OneUpgradeFromTwentyThousandAndNoneFromAnEmptyStore) {
  {
    eng::test::ScratchDir scratch;
    const std::string data = scratch.path().string();
    ASSERT_EQ(Strikeline("prefs set Cash int 20000 --data-dir " + eng::test::ShellQuote(data)).code,
              0);
    nlohmann::json s = Play("talents_buy.input", 14, data);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["talents"]["price_index"], 1);
    EXPECT_EQ(s["popup"], "");
    // The first upgrade costs 500: 20000 - 500 = 19500.
    EXPECT_EQ(Get(data, "Cash"), "19500");
    EXPECT_EQ(Get(data, "PriceIndex"), "1");
    int owned = 0;
    // The talent is picked at random, so the loop searches for the owned one.
    for (int i = 0; i < 6; ++i) {
      const std::string key = "ItemUnlocked_" + std::to_string(i);
      if (Get(data, key) != "1") continue;
      ++owned;
      EXPECT_EQ(Get(data, key + "_LvlNumber_"), "1");
      EXPECT_EQ(s["talents"]["levels"][size_t(i)], 1);
    }
    EXPECT_EQ(owned, 1);
    EXPECT_GT(std::stoi(Get(data, "CombatValue")), 0);
  }
  {
    eng::test::ScratchDir scratch;
    const std::string data = scratch.path().string();
    nlohmann::json s = Play("talents_broke.input", 11, data);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["popup"], "You have Not Enough Coins for Upgarde");
    EXPECT_EQ(s["talents"]["price_index"], 0);
    // A refused upgrade leaves both keys unwritten; it does not store zeros.
    EXPECT_EQ(Get(data, "Cash"), "");
    EXPECT_EQ(Get(data, "PriceIndex"), "");
  }
}
