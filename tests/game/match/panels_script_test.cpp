// The settings, profile, pause and result panels through the real binary, each script on an
// empty data folder, checked by what it leaves in the store and the summary line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace {

const std::string kScripts = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content/scripts/";

eng::test::GameRun Strikeline(const std::string& args) {
  return eng::test::RunBinary(STRIKELINE_BINARY, args, "");
}

// One data folder for one play-through. A new Data means an empty store, so nothing carries over
// from one script to the next.
struct Data {
  eng::test::ScratchDir scratch;
  std::string dir = scratch.path().string();
  // Asks a second process for the value, so a match shows that the game really saved it to disk.
  // Trailing newlines are cut, and numbers come back as text.
  std::string Get(const std::string& key) {
    std::string out =
        Strikeline("prefs get " + key + " --data-dir " + eng::test::ShellQuote(dir)).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Runs one input script without a window and returns the summary printed as the last line. With
  // no scene given, the game starts from its normal boot.
  nlohmann::json Play(const std::string& script, int seconds, const std::string& scene = "") {
    std::string args = "--headless --seconds " + std::to_string(seconds);
    if (!scene.empty()) args += " --scene " + scene;
    args += " --input " + eng::test::ShellQuote(kScripts + script);
    args += " --data-dir " + eng::test::ShellQuote(dir);
    auto run = Strikeline(args);
    EXPECT_EQ(run.code, 0) << script << "\n" << run.out;
    // Exceptions are off, so a bad line yields a discarded value instead of a throw. Callers
    // therefore check is_object() before reading fields.
    return nlohmann::json::parse(run.lastLine, nullptr, false);
  }
};

}  // namespace

TEST(PanelScripts, SettingsAndProfileFromTheBoot) {
  {
    Data d;
    ASSERT_TRUE(d.Play("settings.input", 12).is_object());
    const std::pair<const char*, const char*> kept[] = {
        {"isSoundON", "0"},    {"isMusicON", "0"},    {"AutoFire", "1"},
        {"TargetAssist", "0"}, {"touchsmooths", "3"}, {"rated", "1"}};
    for (auto [key, value] : kept) EXPECT_EQ(d.Get(key), value) << key;
  }
  {
    Data d;
    ASSERT_TRUE(d.Play("profile.input", 10).is_object());
    EXPECT_EQ(d.Get("UserName"), "Nightwatch_S");
    EXPECT_EQ(d.Get("UserProfileImage"), "2");
    EXPECT_EQ(d.Get("ShowUserProfile"), "false");
  }
}

TEST(PanelScripts, PauseSetsTheLookAndTargetAndResumes) {
  Data d;
  nlohmann::json s = d.Play("arena_pause.input", 5, "Environment0");
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["match_state"], "playing");
  EXPECT_EQ(d.Get("touchsmooths"), "3");
  EXPECT_EQ(d.Get("IsTargetAssistOn"), "0");
  // The script leaves 3 stored, and the summary shows that the running camera took it up too.
  EXPECT_FLOAT_EQ(s["look"]["sensitivity"].get<float>(), 20) << "the camera's mapping for 3";
  EXPECT_EQ(s["crosshair_shown"], false);
}

TEST(PanelScripts, ReplayAfterAWinAndRetryAfterAFailurePlayTheSameLevel) {
  struct Case {
    const char* script;
    int seconds;
    const char* level;  // "0Level_Num" afterwards
  };
  for (const Case c :
       {Case{"match_win_replay.input", 40, "0"}, Case{"match_fail.input", 50, "0"}}) {
    SCOPED_TRACE(c.script);
    Data d;
    // The starting level is written by separate runs before the game opens the same folder.
    for (const char* set : {"InfiniteMode string No", "0Level_Num int 0"})
      ASSERT_EQ(Strikeline(std::string("prefs set ") + set + " --data-dir " +
                           eng::test::ShellQuote(d.dir))
                    .code,
                0);
    nlohmann::json s = d.Play(c.script, c.seconds, "Arena");
    ASSERT_TRUE(s.is_object());
    // One match for the first play and one for the replay or retry. The level is 0 both before and
    // after, so this count is what shows that a second match began.
    EXPECT_EQ(s["matches_started"], 2) << "the arena loaded again";
    EXPECT_EQ(s["match_state"], "playing");
    EXPECT_EQ(d.Get("0Level_Num"), c.level);
  }
}
