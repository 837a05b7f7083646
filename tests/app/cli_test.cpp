// Bad values on the command line, bad paths and outputs that cannot be written: each is one
// line on standard error and a documented exit code, never an abort or a silent run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using eng::test::ShellQuote;

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Both streams, apart: errors are checked on standard error, the summary on standard output.
Outcome RunGame(const std::string& args, const fs::path& scratch) {
  const fs::path errFile = scratch / "stderr.txt";
  // Windowed runs go to SDL's offscreen driver; its GL driver keeps allocations until exit.
  // A run that never ends is one of the faults looked for: it is cut off (exit 124).
  eng::test::GameRun run = eng::test::RunBinary(
      "env",
      "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 " +
          ShellQuote(STRIKELINE_BINARY_PATH) + " " + args,
      errFile.string());
  Outcome r;
  r.out = run.out;
  r.code = run.code;
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  return r;
}

// The lines of standard error that are the game's own (the log shares the stream).
std::vector<std::string> GameLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("strikeline: ", 0) == 0) lines.push_back(l);
  return lines;
}

struct Scratch {
  eng::test::ScratchDir dir;
  fs::path path = dir.path();
  Scratch() { fs::create_directories(path / "data"); }
};

}  // namespace

TEST(CommandLine, BadValuesAndPathsGetOneLineAndTheirExitCode) {
  Scratch s;
  const std::string dir = ShellQuote(s.path.string());
  const std::string longName = ShellQuote((s.path / std::string(300, 'x')).string());
  struct Case {
    std::string args;
    int code;
    std::vector<std::string> words;  // all in the one line
  };
  const Case cases[] = {
      {"--scene 99999999999999999999", 2, {"--scene", "99999999999999999999", "build index"}},
      {"--scene 4294967298", 2, {"--scene", "4294967298"}},
      {"--scene 2147483647", 2, {"no scene at build index 2147483647"}},
      {"--data-dir " + longName, 2, {"--data-dir", "File name too long"}},
      {"--data-dir " + ShellQuote((s.path / "data" / "file").string()) + "/sub",
       2,
       {"--data-dir", "cannot use it"}},
      {"--frame-time 1e-50", 2, {"--frame-time", "0.0001", "1e-50"}},
      {"--frame-time 0", 2, {"--frame-time"}},
      {"--frame-time 1.5", 2, {"--frame-time"}},
      {"--frame-time nan", 2, {"--frame-time"}},
      {"--seed -1", 2, {"--seed", "-1"}},
      {"--seed 18446744073709551616", 2, {"--seed"}},
      {"--seed ' 7'", 2, {"--seed"}},
      {"--frames 1e3", 2, {"--frames", "1e3"}},
      {"--frames 1000000001", 2, {"--frames", "1000000000"}},
      {"--seconds 86401", 2, {"--seconds", "86400"}},
      {"--seconds inf", 2, {"--seconds"}},
      {"--seconds 3s", 2, {"--seconds", "3s"}},
      {"--screenshot-at -1", 2, {"--screenshot-at"}},
      {"--width 63", 2, {"--width", "64"}},
      {"--height 16385", 2, {"--height", "16384"}},
      {"--quality 3", 2, {"--quality"}},
      {"--log-level loud", 2, {"--log-level", "loud"}},
      {"--input " + dir, 2, {"--input", "is a folder"}},
      {"--audio-out " + dir, 2, {"--audio-out", "is a folder"}},
      {"--audio-out " + ShellQuote((s.path / "missing" / "a.wav").string()),
       2,
       {"--audio-out", "does not exist"}},
      {"--screenshot " + dir, 2, {"--screenshot", "is a folder"}},
      // Write errors come after the run's summary.
      {"--seconds 0.5 --audio-out /dev/full", 3, {"--audio-out", "No space left on device"}},
  };
  std::ofstream(s.path / "data" / "file") << "";
  for (const Case& c : cases) {
    Outcome r = RunGame("--headless --scene CoreDemo --data-dir " +
                            ShellQuote((s.path / "data").string()) + " " + c.args,
                        s.path);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    std::vector<std::string> lines = GameLines(r.err);
    EXPECT_EQ(lines.size(), 1u) << c.args << "\n" << r.err;
    if (lines.empty()) continue;  // the other cases still run
    for (const std::string& w : c.words)
      EXPECT_NE(lines[0].find(w), std::string::npos) << c.args << ": no \"" << w << "\" in\n"
                                                     << lines[0];
    EXPECT_EQ(r.out.find("\"frames\"") != std::string::npos, c.code == 3)
        << c.args << ": a summary only when the run happened";
  }
}

// The ends of each range are accepted, and a run at the shortest frame time still ends.
TEST(CommandLine, RangeEndsRun) {
  Scratch s;
  const std::string base =
      "--headless --scene CoreDemo --data-dir " + ShellQuote((s.path / "data").string());
  struct Case {
    std::string args;
    long frames;
  };
  const Case cases[] = {
      {"--frame-time 0.0001 --seconds 0.01", 100},
      {"--frame-time 1 --seconds 3", 3},
      {"--seed 18446744073709551615 --frames 2", 2},
      {"--frames 0", 0},
      {"--seconds 0", 0},
      {"--scene 9 --frames 1 --width 64 --height 16384 --quality 0", 1},
  };
  for (const Case& c : cases) {
    Outcome r = RunGame(base + " " + c.args, s.path);
    EXPECT_EQ(r.code, 0) << c.args << "\n" << r.err;
    std::string last;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) last = l;
    auto j = nlohmann::json::parse(last, nullptr, false);
    EXPECT_TRUE(j.is_object()) << c.args << "\n" << r.out;
    if (j.is_object()) {
      EXPECT_EQ(j["frames"], c.frames) << c.args;
    }
  }
}

// A windowed run whose screenshot cannot be stored fails after its summary; a good one passes.
TEST(CommandLine, AScreenshotThatIsNotWrittenFailsTheRun) {
  Scratch s;
  const std::string base = "--scene CoreDemo --frames 10 --screenshot-at 0 --data-dir " +
                           ShellQuote((s.path / "data").string());
  Outcome bad = RunGame(base + " --screenshot /dev/full", s.path);
  EXPECT_EQ(bad.code, 3) << bad.err;
  std::vector<std::string> lines = GameLines(bad.err);
  ASSERT_EQ(lines.size(), 1u) << bad.err;
  EXPECT_NE(lines[0].find("--screenshot /dev/full"), std::string::npos) << lines[0];

  Outcome good =
      RunGame(base + " --screenshot " + ShellQuote((s.path / "shot.png").string()), s.path);
  EXPECT_EQ(good.code, 0) << good.err;
  EXPECT_GT(fs::file_size(s.path / "shot.png"), 0u);
}

// With --frame-time a window steps by it, not by the wall clock: 12 frames are 3 s of game.
TEST(CommandLine, AWindowWithAFrameTimeStepsByIt) {
  Scratch s;
  Outcome r = RunGame("--scene CoreDemo --frames 12 --frame-time 0.25 --data-dir " +
                          ShellQuote((s.path / "data").string()),
                      s.path);
  ASSERT_EQ(r.code, 0) << r.err;
  std::string last;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) last = l;
  auto j = nlohmann::json::parse(last, nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_NEAR(j["real_time"].get<double>(), 3.0, 1e-3);
}

// One frame of enormous look axes, mouse motion and a tap at no place, then the arena's head
// shot: the values are dropped, so the player still turns, aims and kills as without them.
TEST(ScriptedInput, EnormousAxesLeaveThePlayerInTheWorldAndShooting) {
  Scratch s;
  const fs::path source = fs::path(STRIKELINE_SOURCE_DIR_PATH) / "content/scripts";
  std::ifstream in(source / "arena_headshot.input");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string script = ss.str();
  // After the opening freeze and the HUD tap, while the player can look around.
  const std::string first = "wait 40f\n";
  auto at = script.find(first);
  ASSERT_NE(at, std::string::npos);
  script.replace(at, first.size(),
                 "axis \"Joystick Look X\" 3e38\naxis \"Joystick Look Y\" -3e38\n"
                 "axis \"Mouse X\" 3e38\nmouse 3e38 -3e38\ntap 3e38 3e38\nwait 1f\n"
                 "axis \"Joystick Look X\" 0\naxis \"Joystick Look Y\" 0\naxis \"Mouse X\" 0\n"
                 "wait 39f\n");
  const fs::path file = s.path / "enormous.input";
  std::ofstream(file) << script;
  const fs::path data = s.path / "data";
  Outcome r = RunGame("--headless --scene Arena --seconds 4 --input " + ShellQuote(file.string()) +
                          " --data-dir " + ShellQuote(data.string()),
                      s.path);
  ASSERT_EQ(r.code, 0) << r.err;
  auto j = nlohmann::json::parse(r.out.substr(r.out.rfind("\n{") + 1), nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_EQ(j["kills"], 1);
  EXPECT_EQ(j["head_shots"], 1);
  EXPECT_EQ(j["cash"], 50);
  std::ifstream logFile(data / "strikeline.log");
  std::stringstream log;
  log << logFile.rdbuf();
  EXPECT_NE(log.str().find("input: dropped"), std::string::npos);
  for (const char* sign : {"refused", "not finite", "left the world"})
    EXPECT_EQ(log.str().find(sign), std::string::npos) << sign << "\n" << log.str();
}

// What surprised a newcomer: options that can only write nothing, a wrong scene, the prefs
// hints and typos. Each step runs on the same data folder, in order.
TEST(CommandLine, ANewcomersMistakesAreSaidPlainly) {
  Scratch s;
  const fs::path data = s.path / "my data";  // a space: the hint must quote it
  const std::string dataArg = " --data-dir " + ShellQuote(data.string());
  const std::string shot = ShellQuote((s.path / "shot.png").string());
  struct Case {
    std::string args;
    int code;
    std::vector<std::string> said, unsaid;  // in standard error, or not
  };
  const Case cases[] = {
      {"--headless --scene CoreDemo --screenshot " + shot, 2, {"--screenshot", "--headless"}, {}},
      {"--scene CoreDemo --screenshot " + shot + " --screenshot-at 5 --seconds 1",
       2,
       {"--screenshot-at 5", "--seconds 1", "never be taken"},
       {}},
      {"--scene CoreDemo --screenshot " + shot + " --screenshot-at 2 --frame-time 0.1 --frames 10",
       2,
       {"--screenshot-at 2", "--frames 10"},
       {}},
      {"--headless --scene CoreDemo --screenshot-at 1",
       2,
       {"--screenshot-at", "--screenshot FILE"},
       {}},
      {"--scene CoreDemo --frames 10 --screenshot-at 0 --screenshot /dev/full",
       3,
       {"/dev/full"},
       {}},
      {"--headless --scene CoreDemo --seconds 0.5 --audio-out /dev/full", 3, {"--audio-out"}, {}},
      {"--headless --scene environment0",
       2,
       {"\"environment0\"", "the scenes are 0 ", "CoreDemo", "Arena"},
       {}},
      {"--headless --scene 9999", 2, {"build index 9999", "the scenes are 0 "}, {}},
      {"prefs set Cash int 5", 0, {}, {"warning"}},
      {"prefs set 2Level_Num int 1", 0, {}, {"warning"}},
      {"prefs set Viper int 1", 0, {}, {"warning"}},  // a squad member, named by the content
      {"prefs set Cashh int 5", 0, {"warning", "\"Cashh\"", "did you mean \"Cash\""}, {}},
      {"prefs reset",
       2,
       {"strikeline prefs reset --yes --data-dir " + ShellQuote(data.string())},
       {}},
  };
  for (const Case& c : cases) {
    Outcome r = RunGame(c.args + dataArg, s.path);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    for (const std::string& w : c.said)
      EXPECT_NE(r.err.find(w), std::string::npos) << c.args << ": no \"" << w << "\" in\n" << r.err;
    for (const std::string& w : c.unsaid)
      EXPECT_EQ(r.err.find(w), std::string::npos) << c.args << ": \"" << w << "\" in\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(s.path / "shot.png")) << "no run should have got as far as a picture";
  // The set went through despite the warning.
  EXPECT_NE(RunGame("prefs get Cashh" + dataArg, s.path).out.find('5'), std::string::npos);

  // The hint, pasted into a shell as printed, empties this folder's store and no other.
  Outcome hint = RunGame("prefs reset" + dataArg, s.path);
  const size_t from = hint.err.find("strikeline prefs reset");
  const size_t to = hint.err.find(" to do it", from);
  ASSERT_NE(to, std::string::npos) << hint.err;
  std::string command = hint.err.substr(from, to - from);
  command.replace(0, std::string("strikeline").size(), ShellQuote(STRIKELINE_BINARY_PATH));
  ASSERT_EQ(std::system(("ASAN_OPTIONS=detect_leaks=0 " + command + " >/dev/null 2>&1").c_str()), 0)
      << command;
  EXPECT_EQ(RunGame("prefs list" + dataArg, s.path).out, "");
}

// Every key the game's code reads or writes by a name of its own is one `prefs set` knows:
// the sources are scanned for the names passed to the store, so a new key cannot be missed.
TEST(CommandLine, PrefsSetKnowsEveryKeyTheCodeReads) {
  const fs::path game = fs::path(STRIKELINE_SOURCE_DIR_PATH) / "game";
  // A key passed straight to the store, by its spelling or by a constant's name.
  const std::regex call(
      R"re((?:KeyValue|Prefs::(?:Get|Set)(?:Int|Float|String)|HasKey)\(\s*(?:"([^"]+)"|(?:\w+::)*(\w+)\s*[,)]))re");
  const std::regex constant(R"re(std::string\s+(\w+)\s*=\s*"([^"]*)")re");
  std::map<std::string, std::string> constants;  // name -> spelling
  std::set<std::string> literals, names;
  for (const auto& e : fs::recursive_directory_iterator(game)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".hpp") continue;
    std::ifstream in(e.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), constant), end; m != end; ++m)
      constants[(*m)[1]] = (*m)[2];
    for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m)
      ((*m)[1].matched ? literals : names).insert((*m)[(*m)[1].matched ? 1 : 2]);
  }
  std::set<std::string> keys = literals;
  for (const std::string& n : names)
    if (auto it = constants.find(n); it != constants.end()) keys.insert(it->second);
  ASSERT_GT(keys.size(), 20u) << "the scan found too little to trust";
  ASSERT_TRUE(keys.count("Cash") && keys.count("InfiniteMode")) << "the scan missed known keys";

  Scratch s;
  const std::string dataArg = " --data-dir " + ShellQuote((s.path / "data").string());
  for (const std::string& key : keys) {
    Outcome r = RunGame("prefs set " + ShellQuote(key) + " int 0" + dataArg, s.path);
    EXPECT_EQ(r.code, 0) << key << "\n" << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << key << "\n" << r.err;
  }
}
