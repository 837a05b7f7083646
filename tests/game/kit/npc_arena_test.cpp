// The arena's soldiers as the game runs them: the real strikeline binary, headless, with the
// standoff script (the player stands in the open in front of an enemy).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

TEST(ArenaSoldiers, AnEnemyShootsThePlayerStandingInTheOpenAndNobodyIsOffTheMesh) {
  eng::test::ScratchDir dir;
  fs::path script = fs::path(STRIKELINE_SOURCE_DIR_PATH) / "content/scripts/npc_standoff.input";
  std::string line =
      eng::test::RunBinary(STRIKELINE_BINARY_PATH, "--headless --scene Arena --input " +
                                                       eng::test::ShellQuote(script.string()) +
                                                       " --data-dir " +
                                                       eng::test::ShellQuote(dir.path().string()))
          .lastLine;
  nlohmann::json s = nlohmann::json::parse(line, nullptr, false);
  ASSERT_TRUE(s.is_object()) << line;
  const nlohmann::json& npcs = s["npcs"];
  EXPECT_GT(npcs["shots"].get<int>(), 0);
  EXPECT_GT(npcs["hits_on_player"].get<int>(), 0);
  EXPECT_LE(npcs["hits_on_player"].get<int>(), npcs["shots"].get<int>());
  EXPECT_EQ(npcs["off_mesh"], 0);
  EXPECT_LT(s["player_hit_points"].get<double>(), 200);
  EXPECT_GT(s["player_hit_points"].get<double>(), 0);
}

}  // namespace
