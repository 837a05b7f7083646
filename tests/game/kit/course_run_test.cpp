// The movement course through the real game binary: the content's scripts walk it headless
// and the summary's walker tally says what happened on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

// hitPoints: his hit points with what soldiers took given back, so only the course's cost shows.
nlohmann::json WalkerAfter(const std::string& script, double seconds, double* hitPoints) {
  eng::test::ScratchDir dir;
  std::string args = "--headless --scene Arena --seconds " + std::to_string(seconds);
  args += " --input " + eng::test::ShellQuote((kSource / "content/scripts" / script).string());
  args += " --data-dir " + eng::test::ShellQuote(dir.path().string());
  nlohmann::json s = nlohmann::json::parse(
      eng::test::RunBinary(STRIKELINE_BINARY_PATH, args).lastLine, nullptr, false);
  if (!s.is_object() || !s["walker"].is_object()) return nullptr;
  if (hitPoints)
    *hitPoints = s["player_hit_points"].get<double>() + s["npcs"].value("damage_on_player", 0.0);
  return s["walker"];
}

TEST(CourseScripts, TheWalkClimbsTheStairsRidesFallsSwimsAndTreadsEachSurface) {
  double hp = 0;
  nlohmann::json w = WalkerAfter("walk_course.input", 42, &hp);
  ASSERT_TRUE(w.is_object());
  EXPECT_GE(w["steps_climbed"], 4);
  EXPECT_NEAR(w["fall_damage"].get<double>(), 20, 1);           // the deck's 4-unit edge
  EXPECT_NEAR(200 - hp, w["fall_damage"].get<double>(), 1e-3);  // the course's only harm
  EXPECT_GE(w["landings"], 1);
  EXPECT_GT(w["swim_seconds"].get<double>(), 0);
  EXPECT_EQ(w["rode_platform"], true);
  for (const char* tag : {"Stone", "Metal", "Wood", "Dirt"})
    EXPECT_GT(w["footsteps"].value(tag, 0), 0) << tag;
  EXPECT_EQ(w["stance"], "standing");
  EXPECT_EQ(w["grounded"], true);
}

TEST(CourseScripts, NeitherCrouchNorJumpStandsHimUpInTheTunnel) {
  nlohmann::json w = WalkerAfter("tunnel_stand.input", 10, nullptr);
  ASSERT_TRUE(w.is_object());
  EXPECT_EQ(w["stance"], "crouched");
  EXPECT_EQ(w["jumps"], 0);
}

}  // namespace
