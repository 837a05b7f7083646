// The strikeline command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/module.hpp"

namespace app {

enum class Mode { Play, Prefs, CheckContent, Help, Replay, Autoplay };

// --autoplay: the simple player (app/autoplay.hpp), or idle: taps OK and stands, invulnerable.
enum class AutoplayMode { Off, Play, Idle };

// `strikeline autoplay`: whole matches played by the autopilot, one process each.
struct AutoplayRun {
  std::string mode = "single";  // single, team, infinite or all
  std::string env = "0";        // 0-4 or all
  std::string level = "0";      // 0-19 or all (team mode plays its environment's own level)
  long matches = 1;
  int jobs = 1;
  std::optional<int> skill;  // 0-3; the autopilot's skill, printed with the wins
  bool inProcess = false;    // play the one match here: what each match's process runs
};

inline constexpr int kLevelsPerEnvironment = 20;
inline constexpr long kMaxMatches = 1000000;
inline constexpr int kMaxJobs = 256;

struct Options {
  Mode mode = Mode::Play;
  eng::EngineOptions engine;
  std::string dataDirOverride;
  std::string scene;  // name or build index; empty = build index 0
  std::string inputScript;
  std::string recordPath;  // --record FILE: the run's input, frame by frame
  std::string replayPath;  // strikeline replay FILE
  AutoplayMode autoplay = AutoplayMode::Off;
  int skill = 3;  // --skill: the autoplayer's level, 0 a beginner to 3 a good player
  std::optional<long> frames;
  std::optional<double> seconds;
  std::string logLevel = "info";
  std::vector<std::string> prefsArgs;
  AutoplayRun autoplayRun;
  bool logLevelSet = false;
  bool headlessSet = false;
  bool contentSet = false;
  bool seedSet = false;  // windowed play without it seeds from the clock
  bool screenshotAtSet = false;
};

// The ranges the numbers on the command line are held to.
inline constexpr double kMinFrameTime = 1e-4, kMaxFrameTime = 1;
inline constexpr double kMaxSeconds = 86400;  // --seconds and --screenshot-at: a day
inline constexpr long kMaxFrames = 1000000000;

// Exit codes (the README lists them).
inline constexpr int kExitUsage = 2;        // a usage or content error
inline constexpr int kExitWriteError = 3;   // --audio-out or --screenshot could not be written
inline constexpr int kExitMatchFailed = 5;  // autoplay: a match crashed or hung

// Parses argv; false with a one-line message in `error` for a nonsense command line.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
// Checks the files and folders the options name (creating the data folder); false with a
// one-line message. Runs before anything is opened, so a bad path never gets half a run.
// Also refuses options that together could only make a run that writes nothing.
bool CheckPaths(const Options& o, std::string& error);
const char* UsageText();

}  // namespace app
