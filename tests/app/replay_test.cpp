// Recording a run's input and replaying it through the real binary: the autoplayer's match and
// a scripted walk through the menus come out the same, a changed input is caught at the block
// where the world parts from the recording, and files that are no recording are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/input/record.hpp"
#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using eng::test::ScratchDir;
using eng::test::ShellQuote;

namespace {

std::string Game(const std::string& args) {
  return eng::test::QuietGame(STRIKELINE_BINARY_PATH, args);
}

struct Outcome {
  int code = -1;
  nlohmann::json summary;
  std::string err;
};

Outcome Strikeline(const ScratchDir& dir, const std::string& args) {
  const fs::path err = dir / "stderr.txt";
  eng::test::GameRun r = eng::test::RunBinary("env", Game(args), err.string());
  return {r.code, nlohmann::json::parse(r.lastLine, nullptr, false), eng::test::ReadText(err)};
}

std::string Q(const fs::path& p) {
  return ShellQuote(p.string());
}

nlohmann::json WithoutWallTime(nlohmann::json s) {
  if (s.is_object()) s.erase("wall_time");
  return s;
}

// Records `args` on a fresh data folder, replays the file, checks both ends agree and gives
// the recorded run's summary.
nlohmann::json RecordAndReplay(const std::string& args, const std::string& setup = "") {
  ScratchDir dir;
  const fs::path rec = dir / "run.slrec";
  if (!setup.empty()) Strikeline(dir, setup + " --data-dir " + Q(dir / "data"));
  Outcome recorded = Strikeline(
      dir, "--headless " + args + " --record " + Q(rec) + " --data-dir " + Q(dir / "data"));
  EXPECT_EQ(recorded.code, 0) << recorded.err;
  EXPECT_TRUE(fs::is_regular_file(rec));

  Outcome replayed = Strikeline(dir, "replay " + Q(rec));
  EXPECT_EQ(replayed.code, 0) << replayed.err;
  EXPECT_NE(replayed.err.find("replay matches"), std::string::npos) << replayed.err;
  EXPECT_TRUE(recorded.summary.is_object());
  EXPECT_EQ(WithoutWallTime(replayed.summary), WithoutWallTime(recorded.summary));
  return recorded.summary;
}

TEST(Replay, TheAutoplayersMatchEndsTheSame) {
  // The store's starting values travel in the recording: the replay's folder starts empty.
  // 40 s: the autoplayer wins the first level and presses NEXT into the second.
  nlohmann::json s = RecordAndReplay("--scene Environment0 --seed 3 --autoplay --seconds 40",
                                     "prefs set Cash int 1234");
  ASSERT_TRUE(s.is_object());
  EXPECT_GT(s["cash"].get<int>(), 1234) << "the won level paid";
  EXPECT_EQ(s["matches_started"], 2) << "a match played through to the next";
}

TEST(Replay, AScriptedWalkThroughTheMenusEndsTheSame) {
  nlohmann::json s =
      RecordAndReplay("--seconds 30 --input " + Q(fs::path(STRIKELINE_SOURCE_DIR_PATH) /
                                                  "content/scripts/menu_missions.input"));
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["scene"], "Environment0") << "the taps took it through the menus to a mission";
}

// The same recording with the stick pushed for half a second in the middle: the replay says
// it parted from the recording at the first checkpoint after the push, and exits with 5.
TEST(Replay, AChangedInputIsFoundAtItsBlock) {
  ScratchDir dir;
  const fs::path rec = dir / "run.slrec", changed = dir / "changed.slrec";
  Outcome recorded =
      Strikeline(dir, "--headless --scene Arena --seconds 5 --autoplay idle --record " + Q(rec) +
                          " --data-dir " + Q(dir / "data"));
  ASSERT_EQ(recorded.code, 0) << recorded.err;

  eng::input::RecordReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(rec.string(), error)) << error;
  eng::input::RecordWriter writer;
  ASSERT_TRUE(writer.Open(changed.string(), reader.header(), error)) << error;
  eng::input::InputFrame f;
  while (reader.Next(f)) {
    if (reader.played() > 130 && reader.played() <= 160) f.axes["Joystick Move Y"] = {1, 1};
    writer.Add(f);
    if (writer.BlockFull()) writer.CloseBlock(reader.checkpoints().at(writer.frames()));
  }
  ASSERT_TRUE(writer.Finish(reader.trailer(), reader.checkpoints().rbegin()->second, error));

  Outcome replayed = Strikeline(dir, "replay " + Q(changed));
  EXPECT_EQ(replayed.code, 5);
  EXPECT_NE(replayed.err.find("replay diverged at frame 180"), std::string::npos) << replayed.err;
}

TEST(Replay, WhatIsNoRecordingIsRefused) {
  ScratchDir dir;
  const fs::path rec = dir / "run.slrec";
  Outcome recorded = Strikeline(dir, "--headless --scene Arena --frames 90 --record " + Q(rec) +
                                         " --data-dir " + Q(dir / "data"));
  ASSERT_EQ(recorded.code, 0) << recorded.err;
  const std::string bytes = eng::test::ReadBytes(rec);
  auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir / name, std::ios::binary) << content;
    return Q(dir / name);
  };
  fs::create_directories(dir / "used");
  Strikeline(dir, "prefs set Cash int 5 --data-dir " + Q(dir / "used"));
  struct Case {
    const char* label;
    std::string args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"cut off", "replay " + write("cut.slrec", bytes.substr(0, bytes.size() / 2)), "cut off"},
      {"a text file", "replay " + write("notes.txt", "hello\n"), "not an input recording"},
      {"no such file", "replay " + Q(dir / "missing.slrec"), "no such file"},
      {"no file at all", "replay", "replay needs the FILE"},
      {"an option that would steer it", "replay " + Q(rec) + " --seed 4", "replay takes FILE"},
      {"a data folder with saved state", "replay " + Q(rec) + " --data-dir " + Q(dir / "used"),
       "already holds saved state"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome r = Strikeline(dir, c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // A folder of its own is fine, and keeps the replay's store.
  Outcome r = Strikeline(dir, "replay " + Q(rec) + " --data-dir " + Q(dir / "fresh"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "fresh" / "prefs.db"));
}

}  // namespace
