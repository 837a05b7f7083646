// The shop's routes through the real binary, headless, from the boot, each on a fresh data
// folder: what a player with coins buys on the way to a match, and a player without.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Starts the game binary as a separate process with a scripted input file, then judges the run
// from two sides: the JSON summary on the last line of its output, and the stored keys that a
// second process reads back. The only thing the processes share is the data folder, so coins for a
// run have to be written with `prefs set` on the same folder before the game starts. The input
// scripts come from the source tree, not from that folder.
const std::string kScripts = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content/scripts/";

eng::test::GameRun Strikeline(const std::string& args) {
  return eng::test::RunBinary(STRIKELINE_BINARY, args, "");
}

// Every key of the store, as `prefs list` prints it.
std::map<std::string, std::string> Prefs(const std::string& data) {
  // Splits each line at its first two tabs and keeps the first and the last column. Lines with
  // fewer tabs are skipped.
  std::map<std::string, std::string> out;
  std::string text = Strikeline("prefs list --data-dir " + eng::test::ShellQuote(data)).out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Without a tab, a is npos and a + 1 wraps to 0, so the second search finds nothing either.
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a != std::string::npos && b != std::string::npos)
      out[line.substr(0, a)] = line.substr(b + 1);
  }
  return out;
}

}  // namespace

TEST(ShopRoutes, WithCoinsEveryShopSellsOnceAndTheMatchStartsWithTheBoughtGun) {
  eng::test::ScratchDir scratch;
  const std::string data = eng::test::ShellQuote(scratch.path().string());
  ASSERT_EQ(Strikeline("prefs set Cash int 20000 --data-dir " + data).code, 0);
  auto run = Strikeline("--headless --seconds 60 --input " +
                        eng::test::ShellQuote(kScripts + "shop_buy.input") + " --data-dir " + data);
  ASSERT_EQ(run.code, 0) << run.out;
  auto summary = nlohmann::json::parse(run.lastLine);
  EXPECT_EQ(summary["scene"], "Environment0");
  EXPECT_EQ(summary["weapon"]["number"], 2) << "the pistol, bought and confirmed";
  // The sum behind the balance: 800 + 300 + 250 + 2500 + 500 = 4350, and 20000 - 4350 = 15650.
  auto prefs = Prefs(scratch.path().string());
  // The pistol 800, a grenade 300, a medikit 250, Viper 2500 and the first talent upgrade 500.
  const std::map<std::string, std::string> want = {
      {"Cash", "15650"},     {"PriceIndex", "1"},  {"Pistol", "1"},        {"Phoniex", "1"},
      {"Viper", "1"},        {"TeamMember", "1"},  {"TotalGernades", "1"}, {"TotalMedicKits", "1"},
      {"Selected_Gun", "2"}, {"SelectedItem", "2"}};
  // A key that was never stored reads as an empty string here, so it fails the comparison too.
  for (const auto& [key, value] : want) EXPECT_EQ(prefs[key], value) << key;
}

TEST(ShopRoutes, WithoutCoinsNothingIsBought) {
  eng::test::ScratchDir scratch;
  const std::string data = eng::test::ShellQuote(scratch.path().string());
  auto run =
      Strikeline("--headless --seconds 40 --input " +
                 eng::test::ShellQuote(kScripts + "shop_broke.input") + " --data-dir " + data);
  ASSERT_EQ(run.code, 0) << run.out;
  auto summary = nlohmann::json::parse(run.lastLine);
  EXPECT_EQ(summary["cash"], 0);
  EXPECT_EQ(summary["menu_panel"], "ShopPanel");
  auto prefs = Prefs(scratch.path().string());
  // Cash may be absent or stored as 0; both mean no coins.
  EXPECT_EQ(prefs.count("Cash") ? prefs["Cash"] : "0", "0");
  // Stricter than a value of 0: a refused purchase must not write the key at all.
  for (const char* key :
       {"Pistol", "Viper", "TotalGernades", "TotalMedicKits", "TeamMember", "PriceIndex"})
    EXPECT_EQ(prefs.count(key), 0u) << key;
  EXPECT_EQ(prefs["Selected_Gun"], "1");
}
