// The pick-up yard through the real game binary and the content's tour script.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

eng::test::GameRun Game(const fs::path& data, const std::string& words) {
  std::string args = words;
  args += " --data-dir ";
  args += eng::test::ShellQuote(data.string());
  return eng::test::RunBinary(STRIKELINE_BINARY_PATH, args);
}

TEST(PickupsYard, TheTourTakesAKitAGrenadeATokenAndAFlagAndOpensTheDoor) {
  eng::test::ScratchDir dir;
  fs::path data = dir.path() / "data";
  ASSERT_EQ(Game(data, "prefs set TotalMedicKits int 0").code, 0);
  ASSERT_EQ(Game(data, "prefs set InfiniteMode string No").code, 0);
  std::string args = "--headless --scene PickupsYard --input ";
  args += eng::test::ShellQuote((kSource / "content/scripts/pickups_tour.input").string());
  eng::test::GameRun run = Game(data, args);
  nlohmann::json s = nlohmann::json::parse(run.lastLine, nullptr, false);
  ASSERT_TRUE(s.is_object()) << run.lastLine;
  const nlohmann::json& p = s["pickups"];
  EXPECT_EQ(p["medic_kits"], 1) << "three presses, one crate";
  EXPECT_EQ(p["coin_pickups"], 1);
  EXPECT_EQ(p["flags_captured"], 1);
  EXPECT_EQ(p["items_left"], 0) << "the packs by the start went by themselves";
  EXPECT_EQ(s["player_max_hit_points"], 200);
  EXPECT_EQ(Game(data, "prefs get TotalMedicKits").lastLine, "1");
  EXPECT_EQ(Game(data, "prefs get TotalGernades").lastLine, "1");
  // Through the opened door to the side room's final destination.
  EXPECT_NE(eng::test::ReadText(data / "strikeline.log").find("Level complete"), std::string::npos);
}

}  // namespace
