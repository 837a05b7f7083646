// `strikeline autoplay` through the real binary: whole matches, one line each, the same
// lines however many run at once, progress kept in the data folder, and a hung or failed
// match reported while the run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using eng::test::ScratchDir;
using eng::test::ShellQuote;
using nlohmann::json;

namespace {

struct RunLines {
  int code = -1;
  std::vector<json> matches;
  json summary;
};

// The matches' work folders go inside the scratch folder too.
RunLines Autoplay(const ScratchDir& dir, const std::string& args) {
  std::string cmd = "TMPDIR=" + ShellQuote(dir.path().string()) +
                    " ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy timeout 900 " +
                    ShellQuote(STRIKELINE_BINARY_PATH) + " autoplay " + args;
  eng::test::GameRun r = eng::test::RunBinary("env", cmd);
  RunLines out;
  out.code = r.code;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) {
    json j = json::parse(l, nullptr, false);
    EXPECT_TRUE(j.is_object()) << "not a JSON line: " << l;
    if (!j.is_object()) continue;
    (j.value("summary", false) ? out.summary : out.matches.emplace_back()) = j;
  }
  return out;
}

// What differs between two runs of the same matches: the machine's speed.
json WithoutTimings(json line) {
  for (const char* f : {"wall_seconds", "worst_frame_ms", "peak_rss_kb"}) line.erase(f);
  return line;
}

TEST(AutoplayRun, EveryModeRepeatsItsLinesOnAnyNumberOfJobs) {
  ScratchDir a, b;
  const std::string plan = "--mode all --env 0 --matches 3 --seed 7 --data-dir ";
  RunLines wide = Autoplay(a, "--jobs 3 " + plan + ShellQuote((a.path() / "data").string()));
  RunLines narrow = Autoplay(b, "--jobs 2 " + plan + ShellQuote((b.path() / "data").string()));
  ASSERT_EQ(wide.code, 0);
  ASSERT_EQ(narrow.code, 0);
  ASSERT_EQ(wide.matches.size(), 3u);
  ASSERT_EQ(narrow.matches.size(), 3u);

  std::set<std::string> modes;
  for (size_t i = 0; i < 3; ++i) {
    const json& m = wide.matches[i];
    for (const char* f :
         {"match",        "mode",        "env",          "level",        "seed",   "result",
          "fail_reason",  "kills",       "deaths",       "head_shots",   "shots",  "hits",
          "coins_before", "coins_after", "game_seconds", "wall_seconds", "frames", "worst_frame_ms",
          "peak_rss_kb",  "hash"})
      EXPECT_TRUE(m.contains(f)) << "match " << i << " has no " << f;
    EXPECT_EQ(m["match"], i);
    modes.insert(m["mode"].get<std::string>());
    EXPECT_NE(m["result"], "crash");
    EXPECT_NE(m["result"], "hang");
    // A team match ends on its end screen, whose NEXT leaves for the menu: still a result.
    const std::string result = m["result"].get<std::string>();
    EXPECT_TRUE(result == "win" || result == "loss" || result == "survived")
        << "match " << i << " (" << m["mode"] << ") ended as " << result;
    EXPECT_GT(m["frames"].get<long>(), 0);
    EXPECT_GT(m["peak_rss_kb"].get<long>(), 0);
    EXPECT_EQ(m["hash"].get<std::string>().size(), 16u);
    // Same seed, content and build: the same match, to the last fold of the hash.
    EXPECT_EQ(WithoutTimings(m), WithoutTimings(narrow.matches[i])) << "match " << i;
    // The coins carry on from match to match, as a player's would.
    EXPECT_EQ(m["coins_before"], i == 0 ? json(0) : wide.matches[i - 1]["coins_after"]);
  }
  EXPECT_EQ(modes, (std::set<std::string>{"single", "team", "infinite"}));
  EXPECT_GT(wide.matches[2]["coins_after"].get<int>(), 0) << "the single mission's win pays";

  EXPECT_EQ(wide.summary["matches"], 3);
  EXPECT_EQ(wide.summary["crashes"], 0);
  EXPECT_EQ(wide.summary["hangs"], 0);
  json sw = wide.summary, sn = narrow.summary;
  for (json* s : {&sw, &sn})
    for (const char* f : {"real_time_multiple", "runner_peak_rss_kb"}) s->erase(f);
  EXPECT_EQ(sw, sn);

  // The store holds what the lines say.
  eng::test::GameRun cash = eng::test::RunBinary(
      "env", "ASAN_OPTIONS=detect_leaks=0 " + ShellQuote(STRIKELINE_BINARY_PATH) +
                 " prefs get Cash --data-dir " + ShellQuote((a.path() / "data").string()));
  EXPECT_EQ(cash.lastLine, std::to_string(wide.matches[2]["coins_after"].get<int>()));
}

// A scene that never ends its match hangs; a scene that cannot load fails its process.
// Either is a line of its own and the run's exit code, not the end of the run.
TEST(AutoplayRun, ReportsAHungAndAFailedMatch) {
  ScratchDir dir;
  const fs::path content = dir.path() / "content";
  fs::copy(STRIKELINE_SOURCE_DIR_PATH "/content", content, fs::copy_options::recursive);
  eng::test::WriteBytes(content / "scenes/Environment0.scene.json",
                        R"({"format": "strikeline-scene", "version": 1, "objects": []})");
  fs::remove(content / "scenes/Environment1.scene.json");
  eng::test::WriteBytes(content / "build.json",
                        R"({"scenes": ["Boot", "Splash", "Environment0"]})");
  struct Case {
    std::string env, result;
  };
  for (const Case& c : {Case{"0", "hang"}, Case{"1", "crash"}}) {
    RunLines r = Autoplay(dir, "--mode single --matches 2 --env " + c.env + " --content " +
                                   ShellQuote(content.string()));
    EXPECT_EQ(r.code, 5) << c.result;
    ASSERT_EQ(r.matches.size(), 2u) << c.result;
    for (const json& m : r.matches) {
      EXPECT_EQ(m["result"], c.result);
      EXPECT_FALSE(m["fail_reason"].get<std::string>().empty());
    }
    EXPECT_EQ(r.summary[c.result == "hang" ? "hangs" : "crashes"], 2) << c.result;
  }
}

// Each match starts through the launcher the environment names (the emulator, in a cross
// build), with the game and its arguments after it.
TEST(AutoplayRun, StartsEachMatchThroughTheLauncherItIsGiven) {
  if (eng::test::UnderEmulation())
    GTEST_SKIP() << "the emulator is the launcher here, and every autoplay run goes through it";
  ScratchDir dir;
  const fs::path content = dir.path() / "content";
  fs::copy(STRIKELINE_SOURCE_DIR_PATH "/content", content, fs::copy_options::recursive);
  fs::remove(content / "scenes/Environment1.scene.json");
  const fs::path log = dir.path() / "launched";
  const fs::path launcher = dir.path() / "launcher.sh";
  eng::test::WriteBytes(launcher, "printf '%s\\n' \"$@\" >> '" + log.string() + "'\nexec \"$@\"\n");
  eng::test::ScopedEnv env("STRIKELINE_LAUNCHER", "sh " + launcher.string());
  // A scene that cannot load: the game itself refuses it with its usage code, so the line's
  // exit code shows the launcher ran the match rather than failed it.
  RunLines r =
      Autoplay(dir, "--mode single --matches 2 --env 1 --content " + ShellQuote(content.string()));
  ASSERT_EQ(r.matches.size(), 2u);
  for (const json& m : r.matches) EXPECT_EQ(m["fail_reason"], "exit code 2");
  const std::vector<std::string> words = eng::test::ReadLines(log);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(fs::path(words[0]).filename(), fs::path(STRIKELINE_BINARY_PATH).filename());
  int matches = 0;
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == "autoplay" && words[i + 1] == "--in-process") ++matches;
  EXPECT_EQ(matches, 2) << "one start per match";
}

}  // namespace
