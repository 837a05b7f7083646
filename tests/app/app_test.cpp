// Drives the real strikeline binary the way a player, a script or CI would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

using Result = eng::test::GameRun;
using eng::test::ShellQuote;
// Paths are pasted into a command line, so they are quoted to stay one argument.
std::string Quote(const std::string& s) {
  return ShellQuote(s);
}
Result RunGame(const std::string& args) {
  return eng::test::RunBinary(STRIKELINE_BINARY_PATH, args);
}

using eng::test::ScratchDir;

// The content in the source tree is only read; a test that needs a fault in it edits a copy.
fs::path SourceContent() {
  return fs::path(STRIKELINE_SOURCE_DIR_PATH) / "content";
}

}  // namespace

TEST(App, HeadlessRunEndsWithASummaryLine) {
  ScratchDir data;
  Result r =
      RunGame("--headless --seconds 3 --scene CoreDemo --data-dir " + Quote(data.path().string()));
  ASSERT_EQ(r.code, 0) << r.out;
  auto j = nlohmann::json::parse(r.lastLine);
  EXPECT_EQ(j["scene"], "CoreDemo");
  // Three seconds at 60 frames a second make 180 frames.
  EXPECT_EQ(j["frames"], 180);
  EXPECT_NEAR(j["real_time"].get<double>(), 3.0, 1e-6);
  EXPECT_NEAR(j["game_time"].get<double>(), 3.0, 1e-3);
  EXPECT_EQ(j["time_scale"], 1.0);
  EXPECT_GT(j["demo_spawned"].get<int>(), 5);
  // The run has to leave its preferences in the folder named by --data-dir.
  EXPECT_TRUE(fs::exists(data.path() / "prefs.db"));
}

// The demo scenes' components come from the app: each scene runs and moves its figure.
TEST(App, DemoScenesRun) {
  // figure is a JSON pointer into the summary, so it can reach a nested number; least is the
  // lowest value that passes.
  struct Case {
    const char *scene, *seconds, *figure;
    int least;
  };
  const Case cases[] = {{"AudioAnimDemo", "3", "/audio/sounds_started", 12},
                        {"PhysicsNavDemo", "20", "/agent_arrivals", 20}};
  for (const Case& c : cases) {
    // A new folder for each scene keeps one run's saved data out of the next.
    ScratchDir data;
    Result r = RunGame(std::string("--headless --seconds ") + c.seconds + " --scene " + c.scene +
                       " --data-dir " + Quote(data.path().string()));
    ASSERT_EQ(r.code, 0) << c.scene << r.out;
    auto j = nlohmann::json::parse(r.lastLine);
    EXPECT_EQ(j["scene"], c.scene);
    EXPECT_GE(j[nlohmann::json::json_pointer(c.figure)].get<int>(), c.least) << c.scene;
  }
}

TEST(App, SameSeedSameRun) {
  // Two folders, so the second run can't pick up what the first one saved.
  ScratchDir a, b;
  // wall_time depends on the machine's speed, so it is dropped; every other field must match
  // exactly.
  auto strip = [](const std::string& line) {
    auto j = nlohmann::json::parse(line);
    j.erase("wall_time");
    return j.dump();
  };
  Result r1 = RunGame("--headless --frames 120 --seed 7 --scene CoreDemo --data-dir " +
                      Quote(a.path().string()));
  Result r2 = RunGame("--headless --frames 120 --seed 7 --scene CoreDemo --data-dir " +
                      Quote(b.path().string()));
  ASSERT_EQ(r1.code, 0);
  EXPECT_EQ(strip(r1.lastLine), strip(r2.lastLine));
}

// The summary's hash is the world's state: the same seed repeats it, another seed's soldiers
// stand elsewhere and change it.
TEST(App, TheSummaryHashFollowsTheWorld) {
  // Any failure to read a summary yields an empty string. The check inside is an EXPECT because
  // gtest's ASSERT can't be used in a function that returns a value.
  auto hash = [](uint64_t seed) {
    ScratchDir data;
    Result r = RunGame("--headless --frames 120 --scene Arena --seed " + std::to_string(seed) +
                       " --data-dir " + Quote(data.path().string()));
    EXPECT_EQ(r.code, 0);
    auto j = nlohmann::json::parse(r.lastLine, nullptr, false);
    return j.is_object() ? j.value("hash", std::string()) : std::string();
  };
  const std::string first = hash(7);
  // The length check also guards the next line: two failed runs would both give an empty hash and
  // compare equal.
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first, hash(7));
  EXPECT_NE(first, hash(8));
}

TEST(App, BadCommandLinesAndMissingContentExitWithTwo) {
  ScratchDir data;
  // Appended to nearly every case, so "missing value" really reads "--frames --data-dir ...", an
  // option followed by another option. The --in-process case leaves it out, since the absent
  // folder is what it tests.
  std::string d = " --data-dir " + Quote(data.path().string());
  const std::pair<const char*, std::string> cases[] = {
      {"unknown flag", "--bogus" + d},
      {"missing value", "--headless --frames" + d},
      {"bad number", "--headless --frames ten" + d},
      {"no content", "--headless --content /nonexistent/strikeline" + d},
      {"unknown scene", "--headless --scene NoSuchScene" + d},
      {"index out of range", "--headless --scene 999" + d},
      {"autoplay: unknown mode", "autoplay --mode duel" + d},
      {"autoplay: no such environment", "autoplay --env 5" + d},
      {"autoplay: no jobs", "autoplay --jobs 0" + d},
      {"autoplay: a play-only option", "autoplay --frames 3" + d},
      {"autoplay: one match needs its folder", std::string("autoplay --in-process")},
      {"autoplay flag outside autoplay", "--headless --matches 3" + d},
  };
  // EXPECT lets the remaining cases run after one fails, and the label tells which it was.
  for (auto& [what, args] : cases) EXPECT_EQ(RunGame(args).code, 2) << what;
}

TEST(App, ContentCheckPassesOnTheGameAndNamesTheFaultInABrokenCopy) {
  // The untouched content must pass first; otherwise the failure below could come from something
  // other than the planted fault.
  Result ok = RunGame("--check-content --content " + Quote(SourceContent().string()));
  EXPECT_EQ(ok.code, 0) << ok.out;

  ScratchDir copy;
  fs::copy(SourceContent(), copy.path() / "content", fs::copy_options::recursive);
  fs::path scene = copy.path() / "content" / "scenes" / "CoreDemo.scene.json";
  std::ifstream in(scene);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  auto pos = text.find("\"degreesPerSecond\": 45");
  // Without this stop, a changed scene file would make replace throw on npos.
  ASSERT_NE(pos, std::string::npos);
  // A string takes the number's place, so the file is still valid JSON and only the field's type
  // is wrong.
  text.replace(pos, std::string("\"degreesPerSecond\": 45").size(),
               "\"degreesPerSecond\": \"fast\"");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // game reads it.
  std::ofstream(scene) << text;
  Result bad = RunGame("--check-content --content " + Quote((copy.path() / "content").string()));
  EXPECT_EQ(bad.code, 2);
  // The message must lead to the spot: file, object, component field and the type expected.
  EXPECT_NE(bad.out.find("CoreDemo.scene.json: object \"Spinner\": field "
                         "\"DemoSpinner.degreesPerSecond\": expected a number"),
            std::string::npos)
      << bad.out;
}

// Each command is its own process, so a value read back must have come from the data folder.
TEST(App, PrefsCommandsPersistAcrossRuns) {
  ScratchDir data;
  std::string d = " --data-dir " + Quote(data.path().string());
  EXPECT_EQ(RunGame("prefs set Cash int 250" + d).code, 0);
  EXPECT_EQ(RunGame("prefs set UserName string 'Ace Pilot'" + d).code, 0);
  EXPECT_EQ(RunGame("prefs get Cash" + d).lastLine, "250");
  // A key that isn't there exits with 1, apart from the 2 given for a bad command.
  EXPECT_EQ(RunGame("prefs get Missing" + d).code, 1);
  Result list = RunGame("prefs list" + d);
  // Comparing the whole output also shows that asking for Missing created no entry.
  EXPECT_EQ(list.out, "Cash\tint\t250\nUserName\tstring\tAce Pilot\n");
  EXPECT_EQ(RunGame("prefs set Cash int lots" + d).code, 2);
  // Without --yes the reset is refused.
  EXPECT_EQ(RunGame("prefs reset" + d).code, 2);
  EXPECT_EQ(RunGame("prefs reset --yes" + d).code, 0);
  EXPECT_EQ(RunGame("prefs list" + d).out, "");
}

// The player's own mapping is only a preference: a broken one costs one log line, not the run.
TEST(App, APlayersBrokenBindingsFileFallsBackWithOneLine) {
  // Three kinds of broken: valid JSON with unsuitable contents, a number too large for a double,
  // and text that isn't JSON.
  const char* files[] = {R"({"format": 3, "version": "1"})", R"({"bindings": [1e400]})",
                         "not json at all"};
  for (const char* text : files) {
    ScratchDir data;
    std::ofstream(data.path() / "bindings.json") << text;
    Result r = RunGame("--headless --seconds 1 --scene CoreDemo --data-dir " +
                       Quote(data.path().string()));
    ASSERT_EQ(r.code, 0) << text << r.out;
    size_t lines = 0;
    std::ifstream log(data.path() / "strikeline.log");
    for (std::string line; std::getline(log, line);)
      if (line.find("bindings.json") != std::string::npos) ++lines;
    // Exactly one: zero would mean the fault passed silently, more would mean the log repeats it.
    EXPECT_EQ(lines, 1u) << text;
  }
}
