// Training through the real binary from a direct start: the script clears the first level,
// the store opens the second, and the coins paid are the reward the complete panel shows.
#include <gtest/gtest.h>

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

eng::test::GameRun Game(const fs::path& data, const std::string& args) {
  std::string cmd = args;
  cmd += " --data-dir ";
  cmd += ShellQuote(data.string());
  return eng::test::RunBinary(STRIKELINE_BINARY_PATH, cmd);
}

TEST(TrainingRun, TheFirstLevelPaysItsShownRewardAndOpensTheNext) {
  ScratchDir dir;
  fs::path data = dir.path() / "data";
  std::string args = "--headless --scene Training --seconds 8 --input ";
  args += ShellQuote((kSource / "content/scripts/training.input").string());
  eng::test::GameRun run = Game(data, args);
  nlohmann::json s = nlohmann::json::parse(run.lastLine, nullptr, false);
  ASSERT_TRUE(s.is_object()) << run.lastLine;
  const nlohmann::json& flow = s["flow"];
  EXPECT_EQ(flow["complete"], true);
  EXPECT_EQ(flow["kills"], 1);
  EXPECT_EQ(flow["reward"], 200 + 10 + 50);
  EXPECT_EQ(s["time_scale"], 0.0) << "the complete panel holds the game";
  EXPECT_EQ(Game(data, "prefs get CompletedLevels").lastLine, "2");
  EXPECT_EQ(Game(data, "prefs get Cash").lastLine, "260");
  EXPECT_EQ(Game(data, "prefs get Level_Num").lastLine, "1") << "nothing stored: level 1";
  // One ending: no second payment, no failure behind the complete panel.
  std::string log = eng::test::ReadText(data / "strikeline.log");
  EXPECT_EQ(log.find("Level complete: "), log.rfind("Level complete: "));
  EXPECT_EQ(log.find("UICONTROLLER: Levelfail"), std::string::npos);
}

}  // namespace
