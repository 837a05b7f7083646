// The pick-up yard through the real game binary and the content's tour script.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

// Each call starts a separate process, so state passes from one call to the next only through the
// data directory. The words go in as given, so a caller must quote any path it puts there.
eng::test::GameRun Game(const fs::path& data, const std::string& words) {
  std::string args = words;
  args += " --data-dir ";
  args += eng::test::ShellQuote(data.string());
  return eng::test::RunBinary(STRIKELINE_BINARY_PATH, args);
}

TEST(PickupsYard, TheTourTakesAKitAGrenadeATokenAndAFlagAndOpensTheDoor) {
  eng::test::ScratchDir dir;
  fs::path data = dir.path() / "data";
  // The stock is seeded with 0, so the 1 read back at the end must come from the tour itself.
  ASSERT_EQ(Game(data, "prefs set TotalMedicKits int 0").code, 0);
  ASSERT_EQ(Game(data, "prefs set InfiniteMode string No").code, 0);
  std::string args = "--headless --scene PickupsYard --input ";
  args += eng::test::ShellQuote((kSource / "content/scripts/pickups_tour.input").string());
  eng::test::GameRun run = Game(data, args);
  // With exceptions turned off, a malformed last line parses to a discarded value that is not an
  // object, and the assertion below prints the line instead of the test throwing.
  nlohmann::json s = nlohmann::json::parse(run.lastLine, nullptr, false);
  ASSERT_TRUE(s.is_object()) << run.lastLine;
  const nlohmann::json& p = s["pickups"];
  EXPECT_EQ(p["medic_kits"], 1) << "three presses, one crate";
  EXPECT_EQ(p["coin_pickups"], 1);
  EXPECT_EQ(p["flags_captured"], 1);
  EXPECT_EQ(p["items_left"], 0) << "the packs by the start went by themselves";
  EXPECT_EQ(s["player_max_hit_points"], 200);
  // A new process reads the counters, which shows that the grants reached the stored prefs and
  // were not only held in the run's memory.
  EXPECT_EQ(Game(data, "prefs get TotalMedicKits").lastLine, "1");
  EXPECT_EQ(Game(data, "prefs get TotalGernades").lastLine, "1");
  // Through the opened door to the side room's final destination.
  EXPECT_NE(eng::test::ReadText(data / "strikeline.log").find("Level complete"), std::string::npos);
}

TEST(ArenaDrops, TheHeadShotVictimsTokenStaysTwentySeconds) {
  // The same script runs for 4 and for 30 seconds. The two counts are compared with each other, so
  // the other items in the scene do not matter: exactly one must vanish in between.
  int left[2] = {-1, -1};
  const char* seconds[2] = {"4", "30"};
  for (int i = 0; i < 2; ++i) {
    eng::test::ScratchDir dir;
    std::string args = "--headless --scene Arena --seconds ";
    args += seconds[i];
    args += " --input ";
    args += eng::test::ShellQuote((kSource / "content/scripts/arena_headshot.input").string());
    nlohmann::json s =
        nlohmann::json::parse(Game(dir.path() / "data", args).lastLine, nullptr, false);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["kills"], 1);
    left[i] = s["pickups"]["items_left"].get<int>();
  }
  EXPECT_EQ(left[0], left[1] + 1);
}

// Every environment carries each item kind, both flags and the side room's door.
TEST(EnvironmentItems, EachEnvironmentPlacesEveryKind) {
  for (int e = 0; e < 5; ++e) {
    SCOPED_TRACE(e);
    fs::path file = kSource / "content/scenes";
    file /= eng::test::Numbered("Environment", static_cast<size_t>(e)) + ".scene.json";
    nlohmann::json scene = nlohmann::json::parse(eng::test::ReadText(file), nullptr, false);
    ASSERT_TRUE(scene.is_object());
    std::map<std::string, int> prefabs;
    // The lambda calls itself for nested objects, which needs a named std::function. An object
    // without children falls back to an empty array and ends the recursion.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
      if (o.contains("prefab")) ++prefabs[o["prefab"].get<std::string>()];
      for (const auto& c : o.value("children", nlohmann::json::array())) walk(c);
    };
    for (const auto& o : scene["objects"]) walk(o);
    // A kind that the scene lacks is created in the map with 0, so it fails the count by name.
    for (const char* kind : {"PickupHealthKit", "PickupMedicalCrate", "PickupGrenadeCrate",
                             "PickupCoins", "PickupBullets", "PickupCoinToken", "Door"})
      EXPECT_EQ(prefabs[kind], 1) << kind;
    EXPECT_EQ(prefabs["Flag"], 2);
  }
}

}  // namespace
