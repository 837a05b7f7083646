/*
 * Turns the command line into an Options in two steps. ParseOptions works on the text alone: a
 * first word of prefs, replay or autoplay picks its own grammar, and anything else is read as play
 * options. CheckPaths then takes the filled Options to the file system, and for a play run ends by
 * testing whether the options make sense together. Both stop at the first problem and leave one
 * message in `error`, so CheckPaths is meant to follow a successful parse.
 */
#include "app/options.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

namespace app {

namespace fs = std::filesystem;

namespace {

// Whole text or nothing: no leading blanks, signs, trailing units or out-of-range values.
template <class T>
bool ParseInt(const std::string& s, T& v, T lo, T hi) {
  // from_chars stops at the first character it cannot use, so comparing p with the end refuses
  // "12x". By then v already holds 12, so callers must not use v after a false result. Empty text
  // and numbers too big for T come back in ec.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}
bool ParseDouble(const std::string& s, double& v, double lo, double hi) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also reads "inf" and "nan" as doubles, which isfinite turns away.
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v) && v >= lo && v <= hi;
}

// Where a file will be written: not a folder, and its folder exists.
bool CheckOutputFile(const std::string& flag, const std::string& path, std::string& error) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  // A missing file is fine, since the run will create it; other errors, such as a folder that may
  // not be searched, are reported. The comma expression here and below sets the message and then
  // returns false.
  if (ec && st.type() != fs::file_type::not_found)
    return error = flag + " " + path + ": " + ec.message(), false;
  if (fs::is_directory(st)) return error = flag + " " + path + " is a folder, not a file", false;
  fs::path dir = fs::path(path).parent_path();
  // A bare name such as "out.wav" has no parent path and goes to the current folder, so there is
  // nothing more to look up.
  if (dir.empty()) return true;
  if (!fs::is_directory(dir, ec))
    return error = flag + " " + path + ": the folder " + dir.string() + " does not exist", false;
  return true;
}

// Shortest text that reads back as the same number: 5, not 5.000000.
std::string Num(double v) {
  // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so 32
  // are enough. to_chars writes no terminating zero, which is why the string is built up to p.
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

// Options that parse one by one but together could only make a run that writes nothing.
bool CheckCombination(const Options& o, std::string& error) {
  if (o.mode != Mode::Play) return true;
  const bool shot = !o.engine.screenshot.empty();
  if (shot && o.engine.headless)
    return error = "--screenshot needs a window and --headless has none: drop one of them", false;
  // Tests the flag that records a typed --screenshot-at, not the time itself, because screenshotAt
  // can also hold a default.
  if (o.screenshotAtSet && !shot)
    return error = "--screenshot-at needs --screenshot FILE to say where the picture goes", false;
  if (!shot) return true;
  // Example for the frame limit below: --frames 60 at 0.016667 s ends at about 1.00002 s, so a
  // picture at 1 s passes and one at 2 s is refused. The added 1e-6 absorbs rounding in the float
  // frame time.
  const double at = o.engine.screenshotAt;
  // Returns false so that each limit check can set the message and leave in one statement.
  auto late = [&](const std::string& limit) {
    error = "--screenshot-at ";
    error += Num(at);
    error += " is after the run ends (";
    error += limit;
    error += "): the screenshot would never be taken";
    return false;
  };
  // A picture due exactly at the limit is accepted; 5 with --seconds 3 is not.
  if (o.seconds && at > *o.seconds) return late("--seconds " + Num(*o.seconds));
  // Frames are only a time when the step is fixed.
  if (o.frames && o.engine.fixedFrameTime && at > double(*o.frames) * o.engine.frameTime + 1e-6)
    return late("--frames " + std::to_string(*o.frames) + " of " + Num(o.engine.frameTime) + " s");
  return true;
}

// `replay FILE` takes only what cannot change the run: everything else is the recording's.
bool ParseReplay(const std::vector<std::string>& args, Options& o, std::string& error) {
  o.mode = Mode::Replay;
  // A replay is headless whether or not --headless is given; the flag is accepted and just noted
  // in headlessSet.
  o.engine.headless = true;
  // Starts at 1 because args[0] is the word "replay" itself.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop does not read it again as an argument of its own.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return error = a + " needs a value", false;
      into = args[++i];
      return true;
    };
    if (a == "--headless") {
      o.headlessSet = true;
    } else if (a == "--data-dir") {
      if (!value(o.dataDirOverride)) return false;
    } else if (a == "--content") {
      if (!value(o.engine.contentDir)) return false;
      o.contentSet = true;
    } else if (a == "--log-level") {
      if (!value(o.logLevel)) return false;
    } else if (a.rfind("--", 0) == 0 || !o.replayPath.empty()) {
      // Reached by an unknown flag and also by a second plain word, since replayPath is filled by
      // the first one.
      error =
          "replay takes FILE [--headless] [--data-dir DIR] [--content DIR] [--log-level L], not \"";
      error += a;
      error += '"';
      return false;
    } else {
      o.replayPath = a;
    }
  }
  if (o.replayPath.empty()) return error = "replay needs the FILE a --record run wrote", false;
  // Checked once after the loop, so the default "info" goes through the same test as a typed
  // level.
  for (const char* l : {"trace", "debug", "info", "warn", "error", "off"})
    if (o.logLevel == l) return true;
  return error =
             "--log-level takes trace, debug, info, warn, error or off, not \"" + o.logLevel + "\"",
         false;
}

// One of autoplay's own flags at args[i]: true when it was one (with `error` set when its
// value is wrong), false for any other argument.
bool ParseAutoplayFlag(const std::vector<std::string>& args, size_t& i, AutoplayRun& r,
                       std::string& error) {
  // A reference to the element, not to the position, so it still names the flag after i moves on
  // to the value.
  const std::string& a = args[i];
  static const char* kOwn[] = {"--mode", "--env",   "--level",     "--matches",
                               "--jobs", "--skill", "--in-process"};
  bool own = false;
  for (const char* f : kOwn) own = own || a == f;
  // i has not moved yet, so the caller can go on to try the same argument as a general option.
  if (!own) return false;
  if (a == "--in-process") return r.inProcess = true, true;
  // True here means "this was an autoplay flag", not success; the caller learns of the failure
  // from the filled `error`.
  if (i + 1 >= args.size()) return error = a + " needs a value", true;
  const std::string& v = args[++i];
  auto bad = [&](const std::string& wants) {
    error = a + " takes " + wants + ", not \"" + v + "\"";
    return true;
  };
  // The number is parsed for its range and then dropped, because env and level are kept as text
  // that may also be "all".
  auto numberOrAll = [&](int hi) {
    int n = 0;
    return v == "all" || ParseInt<int>(v, n, 0, hi);
  };
  if (a == "--mode") {
    if (v != "single" && v != "team" && v != "infinite" && v != "all")
      return bad("single, team, infinite or all");
    r.mode = v;
  } else if (a == "--env") {
    if (!numberOrAll(4)) return bad("an environment 0 to 4 or all");
    r.env = v;
  } else if (a == "--level") {
    // Levels count from 0, so 20 per environment makes 19 the highest one accepted.
    if (!numberOrAll(kLevelsPerEnvironment - 1)) return bad("a level 0 to 19 or all");
    r.level = v;
  } else if (a == "--matches") {
    if (!ParseInt<long>(v, r.matches, 1, kMaxMatches))
      return bad("a whole number from 1 to 1000000");
  } else if (a == "--jobs") {
    if (!ParseInt<int>(v, r.jobs, 1, kMaxJobs)) return bad("a whole number from 1 to 256");
  } else if (a == "--skill") {
    // Parsed into a local first, so the optional skill stays empty unless a valid value was given.
    int n = 0;
    if (!ParseInt<int>(v, n, 0, 3)) return bad("0, 1, 2 or 3");
    r.skill = n;
  }
  return true;
}

}  // namespace

const char* UsageText() {
  // The ranges and defaults in this text are typed by hand, as are those in the error messages
  // below. Changing a limit such as kMaxFrames or kMaxJobs means editing these words too.
  return R"(usage:
  strikeline [options]                 play (a window; --headless for none)
  strikeline --check-content [--content DIR]
  strikeline prefs list|get KEY|set KEY int|float|string VALUE|reset --yes [--data-dir DIR]
  strikeline replay FILE [--headless] [--data-dir DIR]   play a --record file back
  strikeline autoplay [--mode single|team|infinite|all] [--env E|all] [--level L|all]
                      [--matches N] [--seed S] [--jobs J] [--skill 0-3] [--data-dir DIR]

options:
  --headless            no window, no audio device; runs as fast as it can
  --seed N              seed of the random source (0..18446744073709551615); headless
                        default 1, windowed default the clock (logged)
  --frame-time S        frame time in seconds (default 0.016667; 0.0001..1); windowed,
                        a fixed step instead of the real one, with the audio clock
                        on it too (no sound device)
  --frames N            stop after N frames (0..1000000000)
  --seconds S           stop after S seconds of real (unscaled) time (0..86400)
  --scene NAME|INDEX    start in this scene instead of build index 0
  --input FILE          play a scripted input file (docs/input-script.md)
  --autoplay [idle]     the autopilot plays on the player's own controls: aims, fires,
                        reloads, takes cover, heals, fetches pickups, presses the panels;
                        idle taps OK and stands, invulnerable
  --skill 0..3          how well the autoplayer plays: 0 a beginner, 3 a good player
                        (default 3)
  --data-dir DIR        where the saved state, logs and analytics live
  --content DIR         the content folder (default: the game's content)
  --record FILE         record the run's input frame by frame (docs/input-record.md)
  --audio-out FILE.wav  record the audio mix to a WAV file
  --screenshot FILE     window: write a PNG of the screen ... (not with --headless)
  --screenshot-at S     ... after S seconds (default 1; 0..86400; within --seconds)
  --width W --height H  window size (default 1280x720; 64..16384)
  --quality 0|1|2       graphics quality preset
  --log-level LEVEL     trace, debug, info, warn, error or off (default info)
  --help                this text

prefs set warns (and sets) a key the game never reads, such as a misspelt one.

autoplay plays whole matches with no window, each in its own process on its own copy of
the data folder, and prints one JSON line per match, then a summary line:
  --mode M              single, team, infinite or all (default single)
  --env E               environment 0 to 4 or all (default 0)
  --level L             level 0 to 19 or all (default 0); team mode plays the
                        environment's own level
  --matches N           how many (default 1; 1..1000000); with all, the modes take
                        turns and environments and levels come in an order drawn
                        from --seed
  --seed S              the run's seed (default 1); a line's seed replays that match
                        alone with its mode, env and level
  --jobs J              matches played at once (default 1; 1..256); the lines are the same
  --skill K             the autopilot's skill (0..3); the summary gives wins per level
  --data-dir DIR        without it every match starts on a fresh store and nothing is
                        kept; with it each starts from DIR as the run found it and its
                        progress lands there in match order (coins add up)
  A match past its clock plus 60 s is ended as a hang; a crash is reported and the run
  goes on; either makes the exit code 5. Progress goes to standard error.

exit codes: 0 done, 1 a prefs key is absent, 2 a usage or content error,
            3 a file could not be written (the prefs store, --audio-out, --screenshot,
            --record), 4 another game is running on the data folder,
            5 a replay went another way than its recording, or an autoplay match crashed
            or hung
)";
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  o.engine.headless = false;  // a window unless asked otherwise
  // Declared outside the loops because `need` captures it and steps it past the value it takes.
  size_t i = 0;
  // When the value is missing, `value` is left as it was and the message names the flag.
  auto need = [&](const std::string& flag, std::string& value) {
    if (i + 1 >= args.size()) {
      error = flag + " needs a value";
      return false;
    }
    value = args[++i];
    return true;
  };
  // Recognised only as the first word. Apart from --data-dir and its value, the arguments are
  // collected in order without being checked here.
  if (!args.empty() && args[0] == "prefs") {
    o.mode = Mode::Prefs;
    for (i = 1; i < args.size(); ++i) {
      if (args[i] == "--data-dir") {
        if (!need("--data-dir", o.dataDirOverride)) return false;
      } else {
        o.prefsArgs.push_back(args[i]);
      }
    }
    return true;
  }
  if (!args.empty() && args[0] == "replay") return ParseReplay(args, o, error);
  const bool autoplay = !args.empty() && args[0] == "autoplay";
  if (autoplay) {
    o.mode = Mode::Autoplay;
    o.engine.headless = true;
    o.headlessSet = true;
  }
  for (i = autoplay ? 1 : 0; i < args.size(); ++i) {
    // Stays on the flag after `need` advances i, so the messages built by `bad` name the right
    // option.
    const std::string& a = args[i];
    // Fresh for each argument. Options that store their text directly copy it here too, so that
    // `bad` can quote it.
    std::string v;
    // Every value check names the flag, the value and the range.
    auto bad = [&](const std::string& wants) {
      error = a + " takes " + wants + ", not \"" + v + "\"";
      return false;
    };
    // Autoplay's own flags go first because --skill exists in both grammars: here it fills
    // autoplayRun.skill, while in a play run it sets o.skill.
    if (autoplay && ParseAutoplayFlag(args, i, o.autoplayRun, error)) {
      // A non-empty message is the only sign of a bad value, so `error` must be empty when
      // ParseOptions is called.
      if (!error.empty()) return false;
      continue;
    }
    // Of the play options, the autopilot's runs take those that do not change a match.
    if (autoplay && a != "--seed" && a != "--data-dir" && a != "--content" && a != "--log-level" &&
        a != "--help" && a != "-h") {
      error = "strikeline autoplay does not take \"" + a + "\"";
      return false;
    }
    if (a == "--headless") {
      o.engine.headless = true;
      o.headlessSet = true;
    } else if (a == "--check-content") {
      // Parsing goes on after a mode switch, so a wrong argument later in the line is still
      // reported. Of --check-content and --help, the last one given decides the mode.
      o.mode = Mode::CheckContent;
    } else if (a == "--help" || a == "-h") {
      o.mode = Mode::Help;
    } else if (a == "--seed") {
      // The upper bound is the type's own maximum, so the range test cannot fail;
      // 18446744073709551616 is refused because from_chars reports it as out of range.
      uint64_t n = 0;
      if (!need(a, v)) return false;
      if (!ParseInt<uint64_t>(v, n, 0, std::numeric_limits<uint64_t>::max()))
        return bad("a whole number from 0 to 18446744073709551615");
      o.engine.seed = n;
      o.seedSet = true;
    } else if (a == "--frame-time") {
      // Below 0.1 ms a float frame time stops advancing the clock; above 1 s nothing plays.
      double d = 0;
      if (!need(a, v)) return false;
      if (!ParseDouble(v, d, kMinFrameTime, kMaxFrameTime)) return bad("seconds from 0.0001 to 1");
      o.engine.frameTime = static_cast<float>(d);
      // Giving a frame time also fixes the step, which is what lets CheckCombination turn --frames
      // into seconds.
      o.engine.fixedFrameTime = true;
    } else if (a == "--frames") {
      long n = 0;
      if (!need(a, v)) return false;
      if (!ParseInt<long>(v, n, 0, kMaxFrames)) return bad("a whole number from 0 to 1000000000");
      o.frames = n;
    } else if (a == "--seconds") {
      double d = 0;
      if (!need(a, v)) return false;
      if (!ParseDouble(v, d, 0, kMaxSeconds)) return bad("seconds from 0 to 86400");
      o.seconds = d;
    } else if (a == "--scene") {
      if (!need(a, o.scene)) return false;
      // Copied for `bad`, which quotes v.
      v = o.scene;
      int index = 0;
      // Digits alone mean a build index; a name that merely contains digits, such as "level2", is
      // left as a name. Whether the scene exists is not decided here.
      bool numeric = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
      if (v.empty()) return bad("a scene name or a build index");
      // Catches digits that do not fit an int, such as 99999999999. The parsed index is dropped
      // and the text stays in o.scene.
      if (numeric && !ParseInt<int>(v, index, 0, std::numeric_limits<int>::max()))
        return bad("a scene name or a build index (a whole number from 0)");
    } else if (a == "--input") {
      if (!need(a, o.inputScript)) return false;
    } else if (a == "--autoplay") {
      // The mode is optional: a following word that is not a flag is it.
      o.autoplay = AutoplayMode::Play;
      // In "--autoplay --headless" the next word starts with "--", so it is left for the following
      // turn and the mode stays Play. In "--autoplay idle" the word is consumed.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        v = args[++i];
        if (v == "idle")
          o.autoplay = AutoplayMode::Idle;
        else if (v != "play")
          return bad("play or idle (or nothing)");
      }
    } else if (a == "--skill") {
      if (!need(a, v)) return false;
      if (!ParseInt<int>(v, o.skill, 0, 3)) return bad("0, 1, 2 or 3");
    } else if (a == "--data-dir") {
      if (!need(a, o.dataDirOverride)) return false;
    } else if (a == "--content") {
      if (!need(a, o.engine.contentDir)) return false;
      o.contentSet = true;
    } else if (a == "--record") {
      if (!need(a, o.recordPath)) return false;
    } else if (a == "--audio-out") {
      if (!need(a, o.engine.audioOut)) return false;
    } else if (a == "--screenshot") {
      if (!need(a, o.engine.screenshot)) return false;
      // Fills in the default only while the time is negative, meaning unset, so "--screenshot-at 5
      // --screenshot a.png" keeps its 5 in either order.
      if (o.engine.screenshotAt < 0) o.engine.screenshotAt = 1.0f;
    } else if (a == "--screenshot-at") {
      double d = 0;
      if (!need(a, v)) return false;
      if (!ParseDouble(v, d, 0, kMaxSeconds)) return bad("seconds from 0 to 86400");
      o.engine.screenshotAt = static_cast<float>(d);
      // Lets CheckCombination tell a time the user typed from the default that --screenshot sets.
      o.screenshotAtSet = true;
    } else if (a == "--width" || a == "--height") {
      // Both dimensions share one range check; the flag's name then picks the field to write.
      long n = 0;
      if (!need(a, v)) return false;
      if (!ParseInt<long>(v, n, 64, 16384)) return bad("pixels from 64 to 16384");
      (a == "--width" ? o.engine.windowWidth : o.engine.windowHeight) = static_cast<int>(n);
    } else if (a == "--quality") {
      long n = 0;
      if (!need(a, v)) return false;
      if (!ParseInt<long>(v, n, 0, 2)) return bad("0, 1 or 2");
      o.engine.quality = static_cast<int>(n);
    } else if (a == "--log-level") {
      if (!need(a, o.logLevel)) return false;
      o.logLevelSet = true;
      v = o.logLevel;
      static const char* kLevels[] = {"trace", "debug", "info", "warn", "error", "off"};
      bool ok = false;
      for (const char* l : kLevels) ok = ok || o.logLevel == l;
      if (!ok) return bad("trace, debug, info, warn, error or off");
    } else {
      error = "unknown argument \"" + a + "\"";
      return false;
    }
  }
  return true;
}

bool CheckPaths(const Options& o, std::string& error) {
  std::error_code ec;
  if (o.mode == Mode::Replay) {
    // False for a folder as well as for a missing file, so both get the same message.
    if (!fs::is_regular_file(o.replayPath, ec))
      return error = "replay " + o.replayPath + ": no such file", false;
    return true;  // its data folder is checked when the recording is read
  }
  if (!o.dataDirOverride.empty() &&
      (o.mode == Mode::Play || o.mode == Mode::Prefs || o.mode == Mode::Autoplay)) {
    const std::string& d = o.dataDirOverride;
    // The result is judged by the folder test below; ec is kept to explain a failure.
    fs::create_directories(d, ec);
    // create_directories reports an existing folder as success, an existing file as not.
    std::error_code dirEc;
    if (!fs::is_directory(d, dirEc)) {
      // The creation error comes first because it is closest to the cause; the plain wording is
      // left for a path that exists but is something else.
      std::string why = ec ? ec.message() : dirEc ? dirEc.message() : "it is not a folder";
      return error = "--data-dir " + d + ": cannot use it as the data folder: " + why, false;
    }
  }
  if (o.mode == Mode::Autoplay && o.autoplayRun.inProcess && o.dataDirOverride.empty())
    return error = "autoplay --in-process needs --data-dir: the match's own copy", false;
  // The remaining paths and the combination check concern play runs alone.
  if (o.mode != Mode::Play) return true;
  if (!o.inputScript.empty()) {
    // The script must already exist, so unlike an output file a "not found" error is refused here,
    // with the system's own message.
    fs::file_status st = fs::status(o.inputScript, ec);
    if (ec) return error = "--input " + o.inputScript + ": " + ec.message(), false;
    if (fs::is_directory(st)) return error = "--input " + o.inputScript + " is a folder", false;
  }
  if (!o.recordPath.empty() && !CheckOutputFile("--record", o.recordPath, error)) return false;
  if (!o.engine.audioOut.empty() && !CheckOutputFile("--audio-out", o.engine.audioOut, error))
    return false;
  if (!o.engine.screenshot.empty() && !CheckOutputFile("--screenshot", o.engine.screenshot, error))
    return false;
  // After the paths, whose errors say more about the one option.
  return CheckCombination(o, error);
}

}  // namespace app
