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
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}
bool ParseDouble(const std::string& s, double& v, double lo, double hi) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v) && v >= lo && v <= hi;
}

// Where a file will be written: not a folder, and its folder exists.
bool CheckOutputFile(const std::string& flag, const std::string& path, std::string& error) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec && st.type() != fs::file_type::not_found)
    return error = flag + " " + path + ": " + ec.message(), false;
  if (fs::is_directory(st)) return error = flag + " " + path + " is a folder, not a file", false;
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) return true;
  if (!fs::is_directory(dir, ec))
    return error = flag + " " + path + ": the folder " + dir.string() + " does not exist", false;
  return true;
}

// Shortest text that reads back as the same number: 5, not 5.000000.
std::string Num(double v) {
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
  if (o.screenshotAtSet && !shot)
    return error = "--screenshot-at needs --screenshot FILE to say where the picture goes", false;
  if (!shot) return true;
  const double at = o.engine.screenshotAt;
  auto late = [&](const std::string& limit) {
    error = "--screenshot-at ";
    error += Num(at);
    error += " is after the run ends (";
    error += limit;
    error += "): the screenshot would never be taken";
    return false;
  };
  if (o.seconds && at > *o.seconds) return late("--seconds " + Num(*o.seconds));
  // Frames are only a time when the step is fixed.
  if (o.frames && o.engine.fixedFrameTime && at > double(*o.frames) * o.engine.frameTime + 1e-6)
    return late("--frames " + std::to_string(*o.frames) + " of " + Num(o.engine.frameTime) + " s");
  return true;
}

}  // namespace

const char* UsageText() {
  return R"(usage:
  strikeline [options]                 play (a window; --headless for none)
  strikeline --check-content [--content DIR]
  strikeline prefs list|get KEY|set KEY int|float|string VALUE|reset --yes [--data-dir DIR]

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
  --autoplay [idle]     a simple player: taps OK, shoots enemies in sight, walks to the
                        nearest; idle taps OK and stands, invulnerable
  --skill 0..3          how well the autoplayer plays: 0 a beginner, 3 a good player
                        (default 3)
  --data-dir DIR        where the saved state, logs and analytics live
  --content DIR         the content folder (default: the game's content)
  --audio-out FILE.wav  record the audio mix to a WAV file
  --screenshot FILE     window: write a PNG of the screen ... (not with --headless)
  --screenshot-at S     ... after S seconds (default 1; 0..86400; within --seconds)
  --width W --height H  window size (default 1280x720; 64..16384)
  --quality 0|1|2       graphics quality preset
  --log-level LEVEL     trace, debug, info, warn, error or off (default info)
  --help                this text

prefs set warns (and sets) a key the game never reads, such as a misspelt one.

exit codes: 0 done, 1 a prefs key is absent, 2 a usage or content error,
            3 a file could not be written (the prefs store, --audio-out, --screenshot),
            4 another game is running on the data folder
)";
}

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  o.engine.headless = false;  // a window unless asked otherwise
  size_t i = 0;
  auto need = [&](const std::string& flag, std::string& value) {
    if (i + 1 >= args.size()) {
      error = flag + " needs a value";
      return false;
    }
    value = args[++i];
    return true;
  };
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
  for (i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    // Every value check names the flag, the value and the range.
    auto bad = [&](const std::string& wants) {
      error = a + " takes " + wants + ", not \"" + v + "\"";
      return false;
    };
    if (a == "--headless") {
      o.engine.headless = true;
      o.headlessSet = true;
    } else if (a == "--check-content") {
      o.mode = Mode::CheckContent;
    } else if (a == "--help" || a == "-h") {
      o.mode = Mode::Help;
    } else if (a == "--seed") {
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
      v = o.scene;
      int index = 0;
      bool numeric = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
      if (v.empty()) return bad("a scene name or a build index");
      if (numeric && !ParseInt<int>(v, index, 0, std::numeric_limits<int>::max()))
        return bad("a scene name or a build index (a whole number from 0)");
    } else if (a == "--input") {
      if (!need(a, o.inputScript)) return false;
    } else if (a == "--autoplay") {
      // The mode is optional: a following word that is not a flag is it.
      o.autoplay = AutoplayMode::Play;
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
    } else if (a == "--audio-out") {
      if (!need(a, o.engine.audioOut)) return false;
    } else if (a == "--screenshot") {
      if (!need(a, o.engine.screenshot)) return false;
      if (o.engine.screenshotAt < 0) o.engine.screenshotAt = 1.0f;
    } else if (a == "--screenshot-at") {
      double d = 0;
      if (!need(a, v)) return false;
      if (!ParseDouble(v, d, 0, kMaxSeconds)) return bad("seconds from 0 to 86400");
      o.engine.screenshotAt = static_cast<float>(d);
      o.screenshotAtSet = true;
    } else if (a == "--width" || a == "--height") {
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
  if (!o.dataDirOverride.empty() && (o.mode == Mode::Play || o.mode == Mode::Prefs)) {
    const std::string& d = o.dataDirOverride;
    fs::create_directories(d, ec);
    // create_directories reports an existing folder as success, an existing file as not.
    std::error_code dirEc;
    if (!fs::is_directory(d, dirEc)) {
      std::string why = ec ? ec.message() : dirEc ? dirEc.message() : "it is not a folder";
      return error = "--data-dir " + d + ": cannot use it as the data folder: " + why, false;
    }
  }
  if (o.mode != Mode::Play) return true;
  if (!o.inputScript.empty()) {
    fs::file_status st = fs::status(o.inputScript, ec);
    if (ec) return error = "--input " + o.inputScript + ": " + ec.message(), false;
    if (fs::is_directory(st)) return error = "--input " + o.inputScript + " is a folder", false;
  }
  if (!o.engine.audioOut.empty() && !CheckOutputFile("--audio-out", o.engine.audioOut, error))
    return false;
  if (!o.engine.screenshot.empty() && !CheckOutputFile("--screenshot", o.engine.screenshot, error))
    return false;
  // After the paths, whose errors say more about the one option.
  return CheckCombination(o, error);
}

}  // namespace app
