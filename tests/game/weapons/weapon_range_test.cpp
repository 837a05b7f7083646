// The weapon range through the real game binary: the rifle's rhythm in the recording, its
// reload, the upgrade levels from the store, and the shotgun's pellets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// Drives the built game headless through a shell and judges it by the JSON summary on its last
// output line. Each test has its own scratch directory, and stored preferences must be written
// there before the run, which is pointed at the same data directory. An input script then fires
// the weapon, so shots, reloads and ammunition can be compared with exact counts or lower bounds.
const fs::path kSource = STRIKELINE_SOURCE_DIR_PATH;

std::string Q(const fs::path& p) {
  return eng::test::ShellQuote(p.string());
}

// Returns void because a fatal gtest assertion can only be used in a void function.
void Pref(const fs::path& data, const std::string& key, int value) {
  std::string args = "prefs set ";
  args += key;
  args += " int ";
  args += std::to_string(value);
  args += " --data-dir ";
  args += Q(data);
  ASSERT_EQ(eng::test::RunBinary(STRIKELINE_BINARY_PATH, args).code, 0) << key;
}

// Output that is not JSON gives a discarded value instead of an exception, so callers check
// is_object() first. The extra text reaches the shell as it stands and must bring its own leading
// space and quoting.
nlohmann::json RunRange(const fs::path& data, const fs::path& script, double seconds,
                        const std::string& extra = "") {
  std::string args = "--headless --scene WeaponRange --seconds ";
  args += std::to_string(seconds);
  args += " --input ";
  args += Q(script);
  args += " --data-dir ";
  args += Q(data);
  args += extra;
  return nlohmann::json::parse(eng::test::RunBinary(STRIKELINE_BINARY_PATH, args).lastLine, nullptr,
                               false);
}

const fs::path kRifleAuto = kSource / "content/scripts/rifle_auto.input";

TEST(WeaponRange, TheRifleEmptiesItsMagazineOnTheBeatAndReloadsOnce) {
  eng::test::ScratchDir dir;
  fs::path wav = dir.path() / "rifle.wav";
  nlohmann::json s = RunRange(dir.path() / "data", kRifleAuto, 9, " --audio-out " + Q(wav));
  ASSERT_TRUE(s.is_object());
  const nlohmann::json& w = s["weapon"];
  EXPECT_EQ(w["number"], 1);
  EXPECT_EQ(w["shots"], 30);
  EXPECT_EQ(w["reloads"], 1);
  EXPECT_EQ(w["bulletsLeft"], 30);
  // The reload took 30 rounds from a reserve of 150.
  EXPECT_EQ(w["ammo"], 120);
  std::string cmd = "python3 ";
  cmd += Q(kSource / "tools/audiogen/measure_onsets.py");
  cmd += " ";
  cmd += Q(wav);
  cmd += " --expect 0.097 --from 2.4 >/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(WeaponRange, StoredUpgradeLevelsReachTheirFloors) {
  eng::test::ScratchDir dir;
  fs::path data = dir.path() / "data";
  for (int item : {3, 4}) {
    std::string key = "ItemUnlocked_";
    key += std::to_string(item);
    Pref(data, key, 1);
    // The level key extends the unlock key: ItemUnlocked_3 becomes ItemUnlocked_3_LvlNumber_.
    key += "_LvlNumber_";
    Pref(data, key, 4);
  }
  nlohmann::json s = RunRange(data, kRifleAuto, 9);
  ASSERT_TRUE(s.is_object());
  EXPECT_NEAR(s["weapon"]["fireRate"].get<double>(), 0.05, 1e-6);
  EXPECT_NEAR(s["weapon"]["reloadTime"].get<double>(), 0.2, 1e-6);
  // Held for the same time, the faster rifle empties its magazine more than once.
  EXPECT_GE(s["weapon"]["reloads"].get<int>(), 2);
  EXPECT_GE(s["weapon"]["shots"].get<int>(), 60);
}

TEST(WeaponRange, OneShotgunShotPutsEightPelletsOnTheWall) {
  eng::test::ScratchDir dir;
  fs::path data = dir.path() / "data";
  Pref(data, "Selected_Gun", 4);
  Pref(data, "Shotgun", 1);  // a gun the player does not own starts as the rifle
  fs::path script = dir.path() / "one_shot.input";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the game starts.
  std::ofstream(script) << "wait 150f\npress \"Fire\"\nwait 30f\n";
  nlohmann::json s = RunRange(data, script, 3.5);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["weapon"]["number"], 4);
  EXPECT_EQ(s["weapon"]["shots"], 1);
  EXPECT_EQ(s["weapon"]["last_shot"]["pellets"], 8);
  EXPECT_EQ(s["weapon"]["last_shot"]["distinct_points"], 8);
}

}  // namespace
