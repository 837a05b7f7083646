#include "app/options.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace app {

namespace {
bool ParseLong(const std::string& s, long& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}
bool ParseDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}
}  // namespace

const char* UsageText() {
  return R"(usage:
  strikeline [options]                 play (a window; --headless for none)
  strikeline --check-content [--content DIR]
  strikeline prefs list|get KEY|set KEY int|float|string VALUE|reset --yes [--data-dir DIR]

options:
  --headless            no window, no audio device; runs as fast as it can
  --seed N              seed of the random source (default 1)
  --frame-time S        headless frame time in seconds (default 0.016667)
  --frames N            stop after N frames
  --seconds S           stop after S seconds of real (unscaled) time
  --scene NAME|INDEX    start in this scene instead of build index 0
  --input FILE          play a scripted input file (docs/input-script.md)
  --data-dir DIR        where the saved state, logs and analytics live
  --content DIR         the content folder (default: the game's content)
  --audio-out FILE.wav  record the audio mix to a WAV file
  --screenshot FILE     window: write a PNG of the screen ...
  --screenshot-at S     ... after S seconds (default 1)
  --width W --height H  window size (default 1280x720)
  --quality 0|1|2       graphics quality preset
  --log-level LEVEL     trace, debug, info, warn, error or off (default info)
  --help                this text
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
    if (a == "--headless") {
      o.engine.headless = true;
      o.headlessSet = true;
    } else if (a == "--check-content") {
      o.mode = Mode::CheckContent;
    } else if (a == "--help" || a == "-h") {
      o.mode = Mode::Help;
    } else if (a == "--seed") {
      long n = 0;
      if (!need(a, v) || !ParseLong(v, n) || n < 0)
        return error = "--seed takes a whole number >= 0", false;
      o.engine.seed = static_cast<uint64_t>(n);
    } else if (a == "--frame-time") {
      double d = 0;
      if (!need(a, v) || !ParseDouble(v, d) || d <= 0 || d > 1)
        return error = "--frame-time takes seconds in (0, 1]", false;
      o.engine.frameTime = static_cast<float>(d);
    } else if (a == "--frames") {
      long n = 0;
      if (!need(a, v) || !ParseLong(v, n) || n < 0)
        return error = "--frames takes a whole number >= 0", false;
      o.frames = n;
    } else if (a == "--seconds") {
      double d = 0;
      if (!need(a, v) || !ParseDouble(v, d) || d < 0)
        return error = "--seconds takes a number >= 0", false;
      o.seconds = d;
    } else if (a == "--scene") {
      if (!need(a, o.scene)) return false;
    } else if (a == "--input") {
      if (!need(a, o.inputScript)) return false;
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
      if (!need(a, v) || !ParseDouble(v, d) || d < 0)
        return error = "--screenshot-at takes seconds >= 0", false;
      o.engine.screenshotAt = static_cast<float>(d);
    } else if (a == "--width" || a == "--height") {
      long n = 0;
      if (!need(a, v) || !ParseLong(v, n) || n < 64 || n > 16384)
        return error = a + " takes pixels (64..16384)", false;
      (a == "--width" ? o.engine.windowWidth : o.engine.windowHeight) = static_cast<int>(n);
    } else if (a == "--quality") {
      long n = 0;
      if (!need(a, v) || !ParseLong(v, n) || n < 0 || n > 2)
        return error = "--quality takes 0, 1 or 2", false;
      o.engine.quality = static_cast<int>(n);
    } else if (a == "--log-level") {
      if (!need(a, o.logLevel)) return false;
      static const char* kLevels[] = {"trace", "debug", "info", "warn", "error", "off"};
      bool ok = false;
      for (const char* l : kLevels) ok = ok || o.logLevel == l;
      if (!ok) return error = "--log-level takes trace, debug, info, warn, error or off", false;
    } else {
      error = "unknown argument \"" + a + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace app
