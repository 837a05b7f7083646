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

// Starts the game binary as a child process on the WeaponRange scene, feeds it a script of inputs
// and checks counters in the JSON object on its last line of output. RunRange builds the headless
// command line and parses the result; the window test builds its own, so that the two runs can be
// compared. Runs share state only through the data directory, which is how the rocket test hands
// its chosen gun to the game.
const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

std::string Q(const fs::path& p) {
  return eng::test::ShellQuote(p.string());
}

// An empty seconds string leaves out --seconds. Parsing runs with exceptions off, so broken output
// gives a discarded value that fails the callers' is_object check.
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
  // The same script cut at 5 s is the baseline: equal counts mean the further 27 s of fire added
  // no objects.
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

// A window with a fixed step keeps the weapons' clock on game frames too: the screenshot
// run fires on the same frames as the headless one, however fast the machine draws.
TEST(EffectsRun, AWindowWithAFixedStepShootsOnTheHeadlessRunsFrames) {
  if (eng::test::UnderEmulation()) GTEST_SKIP() << "a window's software GL is too slow emulated";
  eng::test::ScratchDir dir;
  // The assignments are arguments of env, which sets them and then runs timeout, so a hung window
  // ends after 60 s.
  std::string args = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen ";
  args += "SDL_AUDIODRIVER=dummy timeout 60 ";
  args += Q(STRIKELINE_BINARY_PATH);
  args += " --scene WeaponRange --frame-time 0.016667 --seconds 2 --input ";
  args += Q(kSource / "content/scripts/effects_shot.input");
  args += " --data-dir ";
  args += Q(dir.path() / "window");
  nlohmann::json window =
      nlohmann::json::parse(eng::test::RunBinary("env", args).lastLine, nullptr, false);
  nlohmann::json headless = RunRange(dir.path() / "headless", "effects_shot.input", "2");
  ASSERT_TRUE(window.is_object());
  ASSERT_TRUE(headless.is_object());
  // Two seconds are about 120 steps of 0.016667, and the tolerance is little more than one step.
  EXPECT_NEAR(window["audio"]["dsp_time"].get<double>(), 2.0, 0.02);
  // Without this floor the two equalities below would also hold if neither run fired.
  EXPECT_GE(headless["weapon"]["shots"].get<int>(), 5);
  EXPECT_EQ(window["weapon"]["shots"], headless["weapon"]["shots"]);
  EXPECT_EQ(window["effects"]["tracers"], headless["effects"]["tracers"]);
}

}  // namespace
