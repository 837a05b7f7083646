// The generated environments through the real binary: the simple player wins the first
// level of each, a team match in each ends at 30, and the content check refuses a copy
// one kill target short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using eng::test::ScratchDir;
using eng::test::ShellQuote;

namespace {

const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

std::string Game(const std::string& args) {
  std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy timeout 280 ";
  cmd += ShellQuote(STRIKELINE_BINARY_PATH);
  cmd += " ";
  cmd += args;
  return cmd;
}

std::string Prefs(const std::string& data, const std::string& what) {
  return eng::test::RunBinary("env", Game("prefs " + what + " --data-dir " + data)).lastLine;
}

class FirstLevel : public testing::TestWithParam<int> {};

TEST_P(FirstLevel, TheSimplePlayerWinsIt) {
  const int e = GetParam();
  const std::string env = std::to_string(e);
  ScratchDir dir;
  const std::string data = ShellQuote((dir.path() / "data").string());
  for (std::string set : {"SelectMode int 0", "InfiniteMode string No"}) Prefs(data, "set " + set);
  Prefs(data, "set SelectedEnvironment int " + env);
  Prefs(data, "set " + env + "Level_Num int 0");
  // Long frames keep it short in a sanitizer build; the soldiers and the player still
  // play by the same rules.
  eng::test::GameRun run = eng::test::RunBinary(
      "env", Game("--headless --scene Environment" + env +
                  " --autoplay --seed 1 --frame-time 0.05 --seconds 120 --data-dir " + data));
  ASSERT_EQ(run.code, 0);
  nlohmann::json s = nlohmann::json::parse(run.lastLine, nullptr, false);
  ASSERT_TRUE(s.is_object()) << run.lastLine;
  // After the win it presses NEXT, so a later level may be under way by the end.
  EXPECT_EQ(s["environment"], e);
  EXPECT_GE(s["matches_started"].get<int>(), 2) << run.lastLine;
  EXPECT_GE(std::stoi(Prefs(data, "get " + env + "Level_Num")), 1);
  EXPECT_GE(std::stoi(Prefs(data, "get " + env + "Complete_Level")), 1);
  std::string analytics = eng::test::ReadBytes(dir.path() / "data" / "analytics.jsonl");
  EXPECT_NE(analytics.find("Single_Mode_Completed_Env_" + env + "_Level_0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Environments, FirstLevel, testing::Range(0, 5));

// Team mode on the environment's own level: both sides fight on their routes until one
// reaches 30, well inside the clock.
class TeamMatch : public testing::TestWithParam<int> {};

TEST_P(TeamMatch, EndsWithOneSideAtThirty) {
  const int e = GetParam();
  const std::string env = std::to_string(e);
  ScratchDir dir;
  const std::string data = ShellQuote((dir.path() / "data").string());
  for (std::string set : {"SelectMode int 1", "InfiniteMode string No"}) Prefs(data, "set " + set);
  Prefs(data, "set SelectedEnvironment int " + env);
  Prefs(data, "set " + env + "Level_Num int " + env);
  eng::test::GameRun run = eng::test::RunBinary(
      "env", Game("--headless --scene Environment" + env +
                  " --autoplay --seed 1 --frame-time 0.05 --seconds 200 --data-dir " + data));
  ASSERT_EQ(run.code, 0);
  nlohmann::json s = nlohmann::json::parse(run.lastLine, nullptr, false);
  ASSERT_TRUE(s.is_object()) << run.lastLine;
  // NEXT on the end screen leaves for the menu's team route; the score still reads there.
  EXPECT_EQ(s["scene"], "MainMenu") << run.lastLine;
  const int mine = s["my_points"], theirs = s["opponents_points"];
  EXPECT_EQ(std::max(mine, theirs), 30) << mine << " : " << theirs;
  EXPECT_LT(std::min(mine, theirs), 30);
  std::string analytics = eng::test::ReadBytes(dir.path() / "data" / "analytics.jsonl");
  const std::string event =
      mine == 30 ? "Multiplayer_Mode_Completed_Env_" : "Multiplayer_Mode_Failed_Env_";
  EXPECT_NE(analytics.find(event + env), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Environments, TeamMatch, testing::Range(0, 5));

TEST(EnvironmentContent, TheCheckNamesFileObjectAndFieldOfACopyWithNineteenKillTargets) {
  ScratchDir dir;
  const fs::path content = dir.path() / "content";
  fs::copy(kSource / "content", content, fs::copy_options::recursive);
  const fs::path scene = content / "scenes/Environment2.scene.json";
  nlohmann::json j = nlohmann::json::parse(eng::test::ReadBytes(scene));
  for (nlohmann::json& o : j["objects"])
    if (o.value("name", "") == "Wave Manager")
      o["components"][0]["env_Enem_Player_SP_Array"][0]["enemies_ToBe_Killed_PerLevel"].erase(19);
  eng::test::WriteBytes(scene, j.dump(1));
  eng::test::GameRun run = eng::test::RunBinary(
      "env", Game("--check-content --content " + ShellQuote(content.string())));
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.out.find("scenes/Environment2.scene.json: object \"Wave Manager\": "
                         "enemies_ToBe_Killed_PerLevel: 19 entries"),
            std::string::npos)
      << run.out;
}

}  // namespace
