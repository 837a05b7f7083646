// The menu's routes as a player takes them: the real binary from the boot, headless, each
// script on a fresh data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kScripts = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content/scripts/";

// `err` names a file that receives the run's error text; most callers leave it empty.
eng::test::GameRun Strikeline(const std::string& args, const std::string& err = "") {
  return eng::test::RunBinary(STRIKELINE_BINARY, args, err);
}

// Asks the binary itself in a separate run, so a value is seen only if the game run before it
// really saved it. The trailing newlines are cut to allow a plain comparison.
std::string Get(const std::string& data, const std::string& key) {
  std::string out =
      Strikeline("prefs get " + key + " --data-dir " + eng::test::ShellQuote(data)).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The log holds one JSON object per line. A file that cannot be opened yields an empty list, so a
// missing log shows up as missing events.
std::vector<std::string> Events(const fs::path& data) {
  std::vector<std::string> names;
  std::ifstream in(data / "analytics.jsonl");
  for (std::string line; std::getline(in, line);)
    names.push_back(nlohmann::json::parse(line)["event"].get<std::string>());
  return names;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// Each route is judged by the scene it ends in, the choices it stored and the events it logged.
// Events are looked up by name, so others may stand between them and their order is not checked.
// The training route lists no preferences, which leaves its scene and event.
TEST(MenuRoutes, EveryRouteReachesItsMatchAndStoresItsChoices) {
  struct Route {
    const char* script;
    double seconds;
    const char* scene;
    std::map<std::string, std::string> prefs;
    std::vector<std::string> events;
  };
  const Route routes[] = {
      {"menu_missions.input",
       30,
       "Environment0",
       {{"SelectMode", "0"},
        {"InfiniteMode", "No"},
        {"0Level_Num", "1"},
        {"OnlyOnce", "1"},
        {"FlagSpriteName", "Layer 23"}},
       {"MainMenu_PlayBtnClicked", "Mode_Selected_0", "Selected_Environment_0_Selected_Level_1"}},
      {"menu_team.input", 40, "Environment0", {{"SelectMode", "1"}}, {"MainMenu_PlayBtnClicked"}},
      {"menu_endless.input",
       30,
       "Environment0",
       {{"InfiniteMode", "Yes"}, {"SelectMode", "0"}},
       {"MainMenu_PlayBtnClicked"}},
      {"menu_training.input", 30, "Training", {}, {"MainMenu_PlayBtnClicked"}},
  };
  // A new folder for each route keeps the choices stored by one from satisfying the checks of the
  // next.
  for (const Route& r : routes) {
    eng::test::ScratchDir scratch;
    const std::string data = scratch.path().string();
    auto run = Strikeline("--headless --seconds " + std::to_string(r.seconds) + " --input " +
                          eng::test::ShellQuote(kScripts + r.script) + " --data-dir " +
                          eng::test::ShellQuote(data));
    ASSERT_EQ(run.code, 0) << r.script << "\n" << run.out;
    auto summary = nlohmann::json::parse(run.lastLine);
    EXPECT_EQ(summary["scene"], r.scene) << r.script;
    for (const auto& [key, value] : r.prefs)
      EXPECT_EQ(Get(data, key), value) << r.script << " " << key;
    auto events = Events(scratch.path());
    for (const std::string& e : r.events) EXPECT_TRUE(Has(events, e)) << r.script << " " << e;
  }
}

TEST(MenuRoutes, TheDailyRewardPaysOnceADay) {
  eng::test::ScratchDir scratch;
  const std::string data = " --data-dir " + eng::test::ShellQuote(scratch.path().string());
  // Both runs use the same script and data folder, so the second finds the claim of the first
  // already stored.
  const std::string args = "--headless --seconds 10 --input " +
                           eng::test::ShellQuote(kScripts + "menu_daily.input") + data;
  auto first = Strikeline(args);
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_EQ(nlohmann::json::parse(first.lastLine)["menu_panel"], "MainPanel");
  std::string cash = Get(scratch.path().string(), "Cash");
  // Proves that the first run paid something; without this, an unchanged amount after the second
  // run would mean nothing.
  EXPECT_NE(cash, "0");
  EXPECT_FALSE(cash.empty());
  auto second = Strikeline(args);
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_EQ(Get(scratch.path().string(), "Cash"), cash) << "the same day pays nothing more";
}

TEST(MenuRoutes, AClickOnAMissingOrHiddenObjectStopsTheRunNamingTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"Canvas/MainPanel/Nothing", "no UI object"},
      {"Canvas/ExitPanel/Box/Yes", "hidden"},
  };
  for (auto [path, why] : cases) {
    eng::test::ScratchDir scratch;
    const fs::path script = scratch.path() / "click.input";
    // The click stands on the third line, after a wait and a comment, so the expected message
    // below shows that comments count in the line number.
    std::ofstream(script) << "wait 7s\n# the menu is up\nclick \"" << path << "\"\nwait 5s\n";
    const fs::path err = scratch.path() / "err.txt";
    auto run =
        Strikeline("--headless --seconds 20 --input " + eng::test::ShellQuote(script.string()) +
                       " --data-dir " + eng::test::ShellQuote(scratch.path().string()),
                   err.string());
    EXPECT_EQ(run.code, 2) << path;
    auto summary = nlohmann::json::parse(run.lastLine);
    // The click comes at 7 s. A run that carried on would go through the 5 s wait to at least 12
    // s, so ending before 8 s shows that it stopped there.
    EXPECT_LT(summary["real_time"].get<double>(), 8.0) << "stops at the click";
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("click.input:3: click \"" + std::string(path) + "\""), std::string::npos)
        << text;
    EXPECT_NE(text.find(why), std::string::npos) << text;
  }
}
