// The shot effects and the rocket launcher through the real game binary, driven by the
// content's scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

std::string Q(const fs::path& p) {
  return eng::test::ShellQuote(p.string());
}

nlohmann::json RunRange(const fs::path& data, const char* script, const char* seconds) {
  std::string args = "--headless --scene WeaponRange --input ";
  args += Q(kSource / "content/scripts" / script);
  args += " --data-dir ";
  args += Q(data);
  if (*seconds) {
    args += " --seconds ";
    args += seconds;
  }
  return nlohmann::json::parse(eng::test::RunBinary(STRIKELINE_BINARY_PATH, args).lastLine, nullptr,
                               false);
}

TEST(EffectsRun, SustainedFireMakesNothingOnceThePoolsAreWarm) {
  eng::test::ScratchDir dir;
  nlohmann::json full = RunRange(dir.path() / "a", "effects_sustained.input", "32");
  nlohmann::json cut = RunRange(dir.path() / "b", "effects_sustained.input", "5");
  ASSERT_TRUE(full.is_object());
  ASSERT_TRUE(cut.is_object());
  EXPECT_GE(full["weapon"]["reloads"], 3);  // it really fired on through its magazines
  EXPECT_EQ(full["objects"], cut["objects"]);
}

TEST(EffectsRun, ThreePressesLaunchTwoRocketsThatKillTheSoldier) {
  eng::test::ScratchDir dir;
  fs::path data = dir.path() / "data";
  std::string args = "prefs set Selected_Gun int 10 --data-dir ";
  args += Q(data);
  ASSERT_EQ(eng::test::RunBinary(STRIKELINE_BINARY_PATH, args).code, 0);
  nlohmann::json s = RunRange(data, "rocket.input", "");
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["rockets"], (nlohmann::json{{"launched", 2}, {"exploded", 2}, {"spent", 2}}));
  EXPECT_EQ(s["weapon"]["number"], 10);
  EXPECT_EQ(s["npcs"]["alive"], 0);
  EXPECT_EQ(s["kills"], 1);
}

}  // namespace
