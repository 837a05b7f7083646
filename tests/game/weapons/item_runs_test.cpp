// The quick grenade throw and the medical kit in the arena, through the real game binary
// and the content's scripts.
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

eng::test::GameRun Prefs(const fs::path& data, const std::string& words) {
  std::string args = "prefs ";
  args += words;
  args += " --data-dir ";
  args += Q(data);
  return eng::test::RunBinary(STRIKELINE_BINARY_PATH, args);
}

nlohmann::json RunArena(const fs::path& data, const std::string& script, double seconds) {
  std::string args = "--headless --scene Arena --seconds ";
  args += std::to_string(seconds);
  args += " --input ";
  args += Q(kSource / "content/scripts" / script);
  args += " --data-dir ";
  args += Q(data);
  return nlohmann::json::parse(eng::test::RunBinary(STRIKELINE_BINARY_PATH, args).lastLine, nullptr,
                               false);
}

TEST(ArenaItems, TheQuickThrowKillsEnemyTwoAndTheRifleComesBack) {
  eng::test::ScratchDir dir;
  fs::path data = dir.path() / "data";
  ASSERT_EQ(Prefs(data, "set TotalGernades int 2").code, 0);
  nlohmann::json s = RunArena(data, "grenade_throw.input", 10);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["kills"], 1);
  EXPECT_EQ(s["head_shots"], 0);  // a blast is never a head shot
  EXPECT_EQ(s["weapon"]["number"], 1);
  EXPECT_EQ(s["weapon"]["shots"], 0);  // the rifle did not do it
  eng::test::GameRun left = Prefs(data, "get TotalGernades");
  EXPECT_EQ(left.lastLine, "1");
}

TEST(ArenaItems, TheInjectorComesOutItsHookEndsItAndTheRifleComesBack) {
  eng::test::ScratchDir dir;
  fs::path data = dir.path() / "data";
  ASSERT_EQ(Prefs(data, "set TotalMedicKits int 1").code, 0);
  nlohmann::json s = RunArena(data, "medkit.input", 7);
  ASSERT_TRUE(s.is_object());
  const nlohmann::json& w = s["weapon"];
  EXPECT_EQ(w["number"], 1);
  EXPECT_EQ(w["injector"]["draws"], 1);
  EXPECT_EQ(w["injector"]["hook_ends"], 1);
  EXPECT_EQ(w["injector"]["timeouts"], 0);
  // The hook comes at the end of the injection's 1.4 s, not as soon as it starts.
  EXPECT_NEAR(w["injector"]["last_seconds"].get<double>(), 1.4, 0.1);
  EXPECT_EQ(Prefs(data, "get TotalMedicKits").lastLine, "0");
}

}  // namespace
