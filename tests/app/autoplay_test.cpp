// The autoplayer through the real binary, in the first mission environment: it wins a
// single mission on its own and moves on to the next, and idle it only taps OK and outlasts the
// clock.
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

std::string Game(const std::string& args) {
  return eng::test::QuietGame(STRIKELINE_BINARY_PATH, args);
}

// A fresh data folder holding a single mission (not the endless one), then the run's summary.
// Without the kit's auto fire the player's own trigger is the only one.
nlohmann::json PlayMission(const ScratchDir& dir, const std::string& args, int& code,
                           bool autoFire = true) {
  std::string data = ShellQuote((dir.path() / "data").string());
  eng::test::RunBinary("env", Game("prefs set InfiniteMode string No --data-dir " + data));
  if (!autoFire) eng::test::RunBinary("env", Game("prefs set AutoFire int 0 --data-dir " + data));
  eng::test::GameRun run = eng::test::RunBinary(
      "env", Game("--headless --scene Environment0 --seed 1 --data-dir " + data + " " + args));
  code = run.code;
  return nlohmann::json::parse(run.lastLine, nullptr, false);
}

TEST(Autoplay, WinsTheFirstMissionRepeatably) {
  ScratchDir a, b;
  int codeA = -1, codeB = -1;
  nlohmann::json first = PlayMission(a, "--autoplay --seconds 90", codeA, false);
  ASSERT_EQ(codeA, 0);
  ASSERT_TRUE(first.is_object());
  // It won, then pressed NEXT on the end screen: a later level is under way.
  EXPECT_TRUE(first["reward"].is_object()) << "a completion paid out";
  EXPECT_GE(first["matches_started"].get<int>(), 2);
  EXPECT_GE(first["level"].get<int>(), 1);
  EXPECT_EQ(first["fail_reason"], "");

  // The same seed plays the same match.
  nlohmann::json second = PlayMission(b, "--autoplay --seconds 90", codeB, false);
  ASSERT_EQ(codeB, 0);
  for (auto* s : {&first, &second}) s->erase("wall_time");
  EXPECT_EQ(first, second);
}

TEST(Autoplay, IdleStandsUntilTheClockRunsOut) {
  ScratchDir dir;
  int code = -1;
  // The first level's clock is 4:00; long frames get there quickly.
  nlohmann::json s = PlayMission(dir, "--autoplay idle --frame-time 0.25 --seconds 540", code);
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["match_state"], "failed");
  EXPECT_EQ(s["fail_reason"], "Time");
  EXPECT_EQ(s["clock"], "00:00");
  EXPECT_EQ(s["kills"], 0);
  EXPECT_EQ(s["weapon"]["shots"], 0);
}

// An objective panel whose OK sits off the screen's centre: only a tap at the button's
// place lets the frozen start go.
const char* kPanelScene = R"({"format": "strikeline-scene", "version": 1, "objects": [
  {"name": "Objectives", "components": [{"type": "OnObjectives", "ObjectivePanel": {"ref": "Canvas/Panel"}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "Image", "color": "#20202080"}], "children": [
      {"name": "OK", "components": [
        {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
         "anchoredPosition": [-200, 150], "sizeDelta": [240, 110]},
        {"type": "Image", "color": "#40a040ff"},
        {"type": "Button", "onClick": [{"target": {"ref": "Objectives"}, "component": "OnObjectives",
                                        "method": "OkButtonWork"}]}]}]}]}]})";

TEST(Autoplay, TapsTheObjectivePanelsOk) {
  ScratchDir dir;
  const fs::path content = dir.path() / "content";
  fs::copy(STRIKELINE_SOURCE_DIR_PATH "/content", content, fs::copy_options::recursive);
  eng::test::WriteBytes(content / "scenes/Panel.scene.json", kPanelScene);
  eng::test::WriteBytes(content / "build.json", R"({"scenes": ["Panel"]})");
  auto run = [&](const std::string& autoplay) {
    eng::test::GameRun r = eng::test::RunBinary(
        "env",
        Game("--headless --scene Panel --seconds 3 --content " + ShellQuote(content.string()) +
             " --data-dir " + ShellQuote((dir.path() / "data").string()) + " " + autoplay));
    EXPECT_EQ(r.code, 0);
    return nlohmann::json::parse(r.lastLine, nullptr, false);
  };
  EXPECT_EQ(run("")["time_scale"], 0) << "frozen until OK";
  EXPECT_EQ(run("--autoplay idle")["time_scale"], 1);
}

TEST(Autoplay, RefusesAnUnknownMode) {
  ScratchDir dir;
  eng::test::GameRun run =
      eng::test::RunBinary("env", Game("--headless --autoplay sometimes --data-dir " +
                                       ShellQuote((dir.path() / "data").string())));
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
