// The minimap in the arena through the real binary: a picture of the level drawn from its
// colliders, the team mate marked, and every living enemy either marked or held back.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace {

TEST(MinimapRun, TheArenaIsDrawnAndItsSoldiersSortedByWhatThePlayerKnows) {
  eng::test::ScratchDir dir;
  std::string args = "--headless --scene Arena --seed 7 --seconds 5 --data-dir ";
  args += eng::test::ShellQuote(dir.path().string());
  eng::test::GameRun run = eng::test::RunBinary(STRIKELINE_BINARY_PATH, args);
  nlohmann::json s = nlohmann::json::parse(run.lastLine, nullptr, false);
  ASSERT_TRUE(s.is_object()) << run.lastLine;
  const nlohmann::json& m = s["minimap"];
  ASSERT_TRUE(m.is_object()) << run.lastLine;
  // The arena's walls span some 60 units: tens of pixels either way, not a dot or a sheet.
  ASSERT_TRUE(m["pixels"].is_array());
  for (int side : {0, 1}) {
    EXPECT_GE(m["pixels"][side].get<int>(), 40);
    EXPECT_LE(m["pixels"][side].get<int>(), 200);
  }
  EXPECT_EQ(m["mates"], 1) << "the blue team mate";
  const int alive = s["npcs"]["alive"].get<int>();
  EXPECT_EQ(m["enemies"].get<int>() + m["enemies_unseen"].get<int>() + 1, alive);
  EXPECT_GE(m["enemies"].get<int>(), 1) << "those firing at the player show";
}

}  // namespace
