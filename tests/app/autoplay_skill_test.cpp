// The autoplayer's skill levels: its aiming rules in-process, and whole matches through the
// real binary, where the top level wins the first level of every environment, a beginner
// loses matches the good player wins, and the endless and team modes play through.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/autoplay.hpp"
#include "app/options.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

using app::Autoplayer;
using eng::test::ScratchDir;
using eng::test::ShellQuote;

namespace {

TEST(AutoplaySkill, AimingRules) {
  // Every level reacts like a person, 200 to 350 ms, and a lower level never sooner.
  float lastMin = 0;
  for (int level : {3, 2, 1, 0}) {
    app::AutoplaySkill s = Autoplayer::SkillFor(level);
    SCOPED_TRACE(level);
    for (float u : {0.0f, 0.5f, 0.999f, 1.0f, -3.0f, NAN}) {
      float r = Autoplayer::ReactionTime(s, u);
      EXPECT_GE(r, 0.2f) << u;
      EXPECT_LE(r, 0.35f) << u;
    }
    EXPECT_GE(s.reactionMin, lastMin);
    lastMin = s.reactionMin;
    // The error starts where it was drawn, shrinks while tracking, and stops at the floor.
    EXPECT_FLOAT_EQ(Autoplayer::AimError(s, 8, 0), 8);
    EXPECT_LT(Autoplayer::AimError(s, 8, s.settle), Autoplayer::AimError(s, 8, s.settle / 2));
    EXPECT_NEAR(Autoplayer::AimError(s, 8, s.settle),
                s.aimFloor + (8 - s.aimFloor) / std::exp(1.0f), 1e-3f);
    EXPECT_FLOAT_EQ(Autoplayer::AimError(s, 8, 100), s.aimFloor);
    EXPECT_FLOAT_EQ(Autoplayer::AimError(s, 0, 1), s.aimFloor) << "no better than the floor";
  }
  // The beginner is far off and settles late; only the better levels hide and throw.
  app::AutoplaySkill beginner = Autoplayer::SkillFor(0), good = Autoplayer::SkillFor(3);
  EXPECT_GT(beginner.aimError, good.aimError);
  EXPECT_GT(beginner.settle, good.settle);
  EXPECT_FALSE(beginner.takesCover || beginner.throwsGrenades);
  EXPECT_TRUE(good.takesCover && good.throwsGrenades);
  EXPECT_EQ(Autoplayer::SkillFor(-1).aimError, beginner.aimError);
  EXPECT_EQ(Autoplayer::SkillFor(9).aimError, good.aimError);

  // TurnInput: a share of the error over the sensitivity, held to the thumb's limit.
  struct Turn {
    float error, sensitivity, gain, want;
  } const turns[] = {
      {10, 4, 0.2f, 0.5f},                              // 2 degrees: half a unit at 4
      {-10, 4, 0.2f, -0.5f},                            // left as well as right
      {10, 8, 0.2f, 0.25f},                             // a higher sensitivity, less push
      {180, 4, 0.22f, Autoplayer::kMaxTurnPerFrame},    // a flick is held to the limit
      {-180, 4, 0.22f, -Autoplayer::kMaxTurnPerFrame},  //
      {10, 0, 0.2f, 0},                                 // no sensitivity: no turn
      {NAN, 4, 0.2f, 0},                                // nonsense in, nothing out
      {INFINITY, 4, 0.2f, 0},                           //
  };
  for (const Turn& t : turns)
    EXPECT_FLOAT_EQ(Autoplayer::TurnInput(t.error, t.sensitivity, t.gain), t.want)
        << t.error << " at " << t.sensitivity;

  // Its own random sequence: a seed repeats, numbers stay in [0, 1).
  uint64_t a = 7, b = 7, c = 8;
  std::vector<float> first, second;
  for (int i = 0; i < 64; ++i) {
    first.push_back(Autoplayer::NextUniform(a));
    second.push_back(Autoplayer::NextUniform(b));
    EXPECT_GE(first.back(), 0);
    EXPECT_LT(first.back(), 1);
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first[0], Autoplayer::NextUniform(c));
}

TEST(AutoplaySkill, SkillOption) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    int skill;
  } const cases[] = {
      {{}, true, 3},
      {{"--skill", "0"}, true, 0},
      {{"--skill", "2", "--autoplay"}, true, 2},
      {{"--skill", "4"}, false, 0},
      {{"--skill", "-1"}, false, 0},
      {{"--skill", "hard"}, false, 0},
      {{"--skill"}, false, 0},
  };
  for (const Case& c : cases) {
    app::Options o;
    std::string error;
    bool ok = app::ParseOptions(c.args, o, error);
    EXPECT_EQ(ok, c.ok) << (c.args.empty() ? "" : c.args.back());
    if (ok) {
      EXPECT_EQ(o.skill, c.skill);
    } else {
      EXPECT_NE(error.find("--skill"), std::string::npos) << error;
    }
  }
}

// ---- whole missions ----

std::string Game(const std::string& args) {
  return eng::test::QuietGame(STRIKELINE_BINARY_PATH, args);
}

struct Outcome {
  int wins = 0;    // levels won in a row from level 0
  int losses = 0;  // matches lost (each one retried)
};

// A data folder with `prefs` set, then `seconds` of the autoplayer from the start of `env`:
// the run's summary. The player's own trigger is the only one.
nlohmann::json RunAutoplay(const ScratchDir& dir, const std::vector<std::string>& prefs, int env,
                           int skill, int seed, int seconds) {
  const std::string data = " --data-dir " + ShellQuote((dir.path() / "data").string());
  std::vector<std::string> all = {"AutoFire int 0", "SelectedEnvironment int "};
  all.back() += std::to_string(env);
  all.insert(all.end(), prefs.begin(), prefs.end());
  for (const std::string& set : all) eng::test::RunBinary("env", Game("prefs set " + set + data));
  std::string args = "--headless --autoplay --scene Environment";
  args += std::to_string(env);
  args += " --skill ";
  args += std::to_string(skill);
  args += " --seed ";
  args += std::to_string(seed);
  args += " --seconds ";
  args += std::to_string(seconds);
  eng::test::GameRun run = eng::test::RunBinary("env", Game(args + data));
  EXPECT_EQ(run.code, 0);
  nlohmann::json s = nlohmann::json::parse(run.lastLine, nullptr, false);
  if (!s.is_object()) ADD_FAILURE() << "no summary: " << run.lastLine;
  return s.is_object() ? s : nlohmann::json::object();
}

// Single missions from level 0. It presses NEXT after a win and RETRY after a loss, so the
// count of matches started and the levels won tell the losses.
Outcome Play(int env, int skill, int seed, int seconds) {
  ScratchDir dir;
  nlohmann::json s =
      RunAutoplay(dir, {"InfiniteMode string No", "SelectMode int 0"}, env, skill, seed, seconds);
  if (!s.contains("matches_started")) return {};
  Outcome o;
  std::string level = std::to_string(env);
  level += "Level_Num";
  eng::test::GameRun won = eng::test::RunBinary(
      "env",
      Game("prefs get " + level + " --data-dir " + ShellQuote((dir.path() / "data").string())));
  if (won.code == 0) o.wins = std::stoi(won.lastLine);
  int ended = s["matches_started"].get<int>() - 1;
  const std::string state = s["match_state"];
  if (state == "complete" || state == "failed" || state == "leaving") ++ended;
  o.losses = ended - o.wins;
  return o;
}

class AutoplayMissions : public ::testing::TestWithParam<int> {};

TEST_P(AutoplayMissions, TheGoodPlayerWinsTheFirstLevel) {
  Outcome o = Play(GetParam(), 3, 1, 50);
  EXPECT_GE(o.wins, 1);
  EXPECT_EQ(o.losses, 0);
}

INSTANTIATE_TEST_SUITE_P(Environments, AutoplayMissions, ::testing::Values(0, 1, 2, 3, 4));

// Two seeds of the same minute: the beginner dies in matches the good player wins.
class AutoplayBeginner : public ::testing::TestWithParam<int> {};

TEST_P(AutoplayBeginner, LosesMoreOften) {
  Outcome good, beginner;
  for (int seed : {1, 2}) {
    // Side by side: the two players' matches share nothing but the seed.
    auto later = std::async(std::launch::async, [&] { return Play(GetParam(), 0, seed, 40); });
    Outcome g = Play(GetParam(), 3, seed, 40), b = later.get();
    good.wins += g.wins, good.losses += g.losses;
    beginner.wins += b.wins, beginner.losses += b.losses;
  }
  EXPECT_GT(beginner.losses, good.losses);
  EXPECT_LE(beginner.wins, good.wins);
}

INSTANTIATE_TEST_SUITE_P(Environments, AutoplayBeginner, ::testing::Values(0, 1));

// The endless mode: between waves it walks to the coins and flags it has seen; a beginner
// dies, and RESTART starts the next run.
TEST(AutoplayModes, InfiniteRunsCollectAndRestart) {
  ScratchDir good, beginner;
  nlohmann::json g = RunAutoplay(good, {"InfiniteMode string Yes"}, 0, 3, 1, 60);
  ASSERT_TRUE(g["pickups"].is_object());
  EXPECT_GE(g["pickups"]["coin_pickups"].get<int>(), 1);
  EXPECT_GE(g["pickups"]["flags_captured"].get<int>(), 1);
  nlohmann::json b = RunAutoplay(beginner, {"InfiniteMode string Yes"}, 0, 0, 1, 90);
  EXPECT_GE(b["matches_started"].get<int>(), 2) << "RESTART after the run ended";
}

// A team match is long and hard enough to hurt: the good player backs into cover and uses
// its kit (its debug lines say so); the beginner stands its ground and throws nothing.
TEST(AutoplayModes, OnlyTheBetterPlayerHidesAndThrows) {
  auto play = [](int skill) {
    ScratchDir dir;
    const std::string data = " --data-dir " + ShellQuote((dir.path() / "data").string());
    for (std::string set : {"SelectMode int 1", "InfiniteMode string No", "AutoFire int 0",
                            "SelectedEnvironment int 1", "1Level_Num int 1"})
      eng::test::RunBinary("env", Game("prefs set " + set + data));
    const std::string log = (dir.path() / "log.txt").string();
    eng::test::GameRun run = eng::test::RunBinary(
        "env",
        Game("--headless --scene Environment1 --autoplay --seed 3 --frame-time 0.05 --seconds "
             "200 --log-level debug --skill " +
             std::to_string(skill) + data),
        log);
    EXPECT_EQ(run.code, 0);
    return eng::test::ReadBytes(log);
  };
  auto later = std::async(std::launch::async, [&] { return play(0); });
  const std::string good = play(3), beginner = later.get();
  EXPECT_NE(good.find("autoplay: takes cover"), std::string::npos);
  // Which part of the kit the fight calls for (a medical kit when hurt, a grenade at a group)
  // rests on who is where when: x86-64 and arm64 builds of Bullet part over 200 s of it.
  EXPECT_TRUE(good.find("autoplay: a medical kit") != std::string::npos ||
              good.find("autoplay: a grenade") != std::string::npos)
      << "the good player used none of its kit";
  EXPECT_EQ(beginner.find("autoplay: takes cover"), std::string::npos);
  EXPECT_EQ(beginner.find("autoplay: a grenade"), std::string::npos);
  EXPECT_NE(beginner.find("autoplay: taps OkButton"), std::string::npos) << "it did play";
}

}  // namespace
