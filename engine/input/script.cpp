/*
 * Turns a text script into a list of commands and plays it into the input system frame by frame.
 * LoadScript reads the file and has Parse check the whole text before anything runs, then hands a
 * ScriptPlayer to InputSystem. Each Step is one frame: it first carries out the follow-ups that
 * earlier commands left in pending_, then runs commands until a wait, the end of the list or a
 * failed click. Releases therefore go on during waits and after a failure.
 */
#include "engine/input/script.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include "engine/input/input_system.hpp"
#include "engine/input/names.hpp"
#include "engine/platform/content.hpp"

namespace eng::input {

namespace {

// `down`, `press`, `up` and `axis` all pass this one id, so an `up` names the same holder as the
// `down` before it.
constexpr uint64_t kScriptOwner = 1ull << 50;
// Quotes count only at the start of a token: they keep blanks and `#` and are dropped, and there
// is no escape for a quote inside. Elsewhere a quote is a plain character, so a"b c" gives the two
// tokens a"b and c". A carriage return is a blank, so files with Windows line ends parse too.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '"') {
      size_t end = line.find('"', i + 1);
      // The comma expression stores the message and then returns false; the same form is used
      // below.
      if (end == std::string::npos) return error = "a quoted name is not closed", false;
      // An empty pair of quotes still makes a token, so it counts as an argument.
      out.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
           line[end] != '#')
      ++end;
    out.push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

// The whole string must be one number: "30f" is refused, which is why `wait` cuts its unit off
// first. strtod also reads "inf" and "nan"; the isfinite test turns those away.
bool ToFloat(const std::string& s, float& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  // Past the float range the conversion below would not be a number at all.
  if (end != s.c_str() + s.size() || !std::isfinite(d) ||
      std::fabs(d) > std::numeric_limits<float>::max())
    return false;
  v = static_cast<float>(d);
  return true;
}

// "20.5" stops at the dot and is refused; a number too large for an int comes back as an error
// code.
bool ToInt(const std::string& s, int& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// Commands gather in a local list, so `out` changes only when the whole script is good. Without
// `names`, button and axis names go unchecked, but key names are still tested by IsKeyName.
bool ScriptPlayer::Parse(const std::string& text, const std::string& fileName,
                         const InputSystem* names, std::vector<Command>& out, std::string& error) {
  if (text.size() > kMaxBytes) return error = fileName + ": the script is longer than 1 MiB", false;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  std::vector<Command> cmds;
  double totalWait = 0;  // seconds, frames counted at kFramesPerSecond
  while (std::getline(in, line)) {
    ++lineNo;
    auto fail = [&](const std::string& what) {
      error = fileName + ":" + std::to_string(lineNo) + ": " + what;
      return false;
    };
    std::vector<std::string> t;
    std::string terr;
    if (!Tokenize(line, t, terr)) return fail(terr);
    if (t.empty()) continue;
    Command c;
    c.line = lineNo;
    const std::string& op = t[0];
    auto argc = [&](size_t n) { return t.size() == n + 1; };
    // Reads n tokens from `from` on into c.v, starting at v[0]. It does not check that the tokens
    // exist, so callers test argc first.
    auto numbers = [&](size_t from, size_t n) {
      for (size_t i = 0; i < n; ++i)
        if (!ToFloat(t[from + i], c.v[i])) return false;
      return true;
    };
    if (op == "wait") {
      if (!argc(1)) return fail("wait takes one duration: 30f or 0.5s");
      std::string d = t[1];
      // `wait ""` gets this far with an empty string, where back() is not allowed; unit 0 then
      // fails the test below.
      char unit = d.empty() ? 0 : d.back();
      float v = 0;
      if ((unit != 'f' && unit != 's') || !ToFloat(d.substr(0, d.size() - 1), v) || v < 0)
        return fail("wait takes frames (30f) or seconds (0.5s), not \"" + d + "\"");
      if (unit == 'f' && v != std::floor(v)) return fail("frames are whole numbers");
      // Both limits also keep the value exact: 5184000 is below 2^24, so a float holds each whole
      // frame count up to it.
      if (v > (unit == 's' ? kMaxWaitSeconds : kMaxWaitFrames))
        return fail("a wait is at most 24 hours (86400s or 5184000f), not \"" + d + "\"");
      // 30f adds 30 / 60 = 0.5 seconds.
      totalWait += unit == 's' ? v : v / kFramesPerSecond;
      if (totalWait > kMaxWaitSeconds)
        return fail("the waits add up to more than 24 hours (frames counted at 60 a second)");
      c.op = Op::Wait;
      c.seconds = unit == 's';
      c.v[0] = v;
    } else if (op == "down" || op == "up" || op == "press") {
      if (!argc(1)) return fail(op + " takes one button name");
      if (names && !names->IsButtonName(t[1])) return fail("no button named \"" + t[1] + "\"");
      c.op = op == "down" ? Op::Down : op == "up" ? Op::Up : Op::Press;
      c.name = t[1];
    } else if (op == "axis") {
      if (!argc(2) || !numbers(2, 1)) return fail("axis takes a name and a number");
      if (names && !names->IsAxisName(t[1])) return fail("no axis named \"" + t[1] + "\"");
      c.op = Op::Axis;
      c.name = t[1];
    } else if (op == "tap") {
      if (!argc(2) || !numbers(1, 2)) return fail("tap takes X Y");
      c.op = Op::Tap;
    } else if (op == "drag") {
      int frames = 0;
      if (!argc(5) || !numbers(1, 4) || !ToInt(t[5], frames) || frames < 1 ||
          frames > kMaxDragSteps)
        return fail("drag takes X1 Y1 X2 Y2 FRAMES (FRAMES a whole number from 1 to 3600)");
      c.op = Op::Drag;
      c.v[4] = static_cast<float>(frames);
    } else if (op == "key" || op == "keydown" || op == "keyup") {
      if (!argc(1)) return fail(op + " takes one key name");
      if (!IsKeyName(t[1])) return fail("no key named \"" + t[1] + "\"");
      c.op = op == "key" ? Op::Key : op == "keydown" ? Op::KeyDown : Op::KeyUp;
      c.name = t[1];
    } else if (op == "type") {
      if (!argc(1)) return fail("type takes one quoted text");
      c.op = Op::Type;
      c.name = t[1];
    } else if (op == "click") {
      if (!argc(1) || t[1].empty()) return fail("click takes one quoted UI object path");
      c.op = Op::Click;
      c.name = t[1];
    } else if (op == "mouse") {
      if (!argc(2) || !numbers(1, 2)) return fail("mouse takes DX DY in pixels");
      c.op = Op::Mouse;
    } else {
      return fail("unknown command \"" + op + "\"");
    }
    if (cmds.size() >= kMaxCommands) return fail("a script has at most 100000 commands");
    cmds.push_back(std::move(c));
  }
  out = std::move(cmds);
  return true;
}

// The axes scale separately: on a 1280x720 screen, 960 540 becomes 640 360.
vec2 ScriptPlayer::ToScreen(const InputSystem& input, float x, float y) const {
  return vec2(x * input.screenWidth() / 1920.0f, y * input.screenHeight() / 1080.0f);
}

// step_ goes up first, so a follow-up stored with step_ + 1 comes due in the next call.
void ScriptPlayer::Step(InputSystem& input, float unscaledDt) {
  ++step_;
  // Earlier commands' follow-ups first, in the order they were scheduled. A drag stays in
  // its place: a move each frame, then the lift.
  for (Pending& p : pending_) {
    if (p.due > step_) continue;
    switch (p.kind) {
      case 0:
        input.SetVirtualButton(p.name, kScriptOwner, false);
        break;
      case 1:
        input.InjectKey(p.name, false);
        break;
      case 2:
        // With 20 steps the first move covers 1/20 of the way and the twentieth lands on the end
        // point.
        ++p.step;
        input.InjectPointer(p.pointer, PointerEvent::Kind::Move,
                            p.from + (p.position - p.from) * (float(p.step) / float(p.steps)));
        // After the last move the same entry becomes a pointer-up, due one frame later. The
        // `continue` keeps it from being marked as done.
        if (p.step == p.steps) p.kind = 3;
        ++p.due;
        continue;
      default:
        input.InjectPointer(p.pointer, PointerEvent::Kind::Up, p.position);
        break;
    }
    // Only marked here, since erasing inside the loop would break the iteration; erase_if keeps
    // the rest in order.
    p.kind = -1;
  }
  std::erase_if(pending_, [](const Pending& p) { return p.kind < 0; });

  if (waitSeconds_ >= 0) {
    waited_ += unscaledDt;
    // The small tolerance keeps a rounded sum just under the target from costing another frame.
    if (waited_ + 1e-6 < waitSeconds_) return;
    waitSeconds_ = -1;
  }
  // `wait 30f` run at step 10 sets 40: steps 11 to 39 return here and step 40 goes on.
  if (step_ < waitUntilStep_) return;
  if (!failure_.empty()) return;

  while (pc_ < commands_.size()) {
    // pc_ moves on before the command runs, so after a wait the next call starts at the following
    // command.
    const Command& c = commands_[pc_++];
    switch (c.op) {
      case Op::Wait:
        if (c.seconds) {
          waitSeconds_ = c.v[0];
          waited_ = 0;
          // A zero wait takes no frame; -1 means no timed wait is active.
          if (waitSeconds_ <= 0) {
            waitSeconds_ = -1;
            continue;
          }
        } else {
          waitUntilStep_ = step_ + static_cast<uint64_t>(c.v[0]);
          if (c.v[0] <= 0) continue;
        }
        return;
      case Op::Down:
        input.SetVirtualButton(c.name, kScriptOwner, true);
        break;
      case Op::Up:
        input.SetVirtualButton(c.name, kScriptOwner, false);
        break;
      case Op::Press:
        input.SetVirtualButton(c.name, kScriptOwner, true);
        // Follow-ups run ahead of the wait checks, so the button comes up next frame even if a
        // long wait follows.
        pending_.push_back({step_ + 1, 0, c.name});
        break;
      case Op::Axis:
        input.SetVirtualAxis(c.name, kScriptOwner, c.v[0]);
        break;
      case Op::Tap: {
        // A fresh id for each gesture keeps overlapping fingers apart, and the stored id lifts the
        // right one.
        int id = nextPointer_++;
        vec2 p = ToScreen(input, c.v[0], c.v[1]);
        input.InjectPointer(id, PointerEvent::Kind::Down, p);
        pending_.push_back({step_ + 1, 3, {}, id, p});
        break;
      }
      case Op::Drag: {
        int id = nextPointer_++;
        int frames = static_cast<int>(c.v[4]);
        vec2 a = ToScreen(input, c.v[0], c.v[1]), b = ToScreen(input, c.v[2], c.v[3]);
        input.InjectPointer(id, PointerEvent::Kind::Down, a);
        pending_.push_back({step_ + 1, 2, {}, id, b, a, 0, frames});
        break;
      }
      case Op::Key:
      case Op::KeyDown:
        input.InjectKey(c.name, true);
        // As the window layer does: these keys also edit the focused text field.
        if (c.name == "Return" || c.name == "Keypad Enter") input.InjectText("\n");
        if (c.name == "Backspace") input.InjectText("\b");
        if (c.op == Op::Key) pending_.push_back({step_ + 1, 1, c.name});
        break;
      case Op::KeyUp:
        input.InjectKey(c.name, false);
        break;
      case Op::Type:
        input.InjectText(c.name);
        break;
      case Op::Mouse:
        input.InjectMouseDelta(vec2(c.v[0], c.v[1]));
        break;
      case Op::Click: {
        vec2 p{0, 0};
        // Reported when no locator is installed; otherwise the locator gives the reason.
        std::string why = "no UI service";
        if (!locator || !locator(c.name, p, why)) {
          failure_ = file_ + ":" + std::to_string(c.line) + ": click \"" + c.name + "\": " + why;
          // Jumping to the end lets finished() turn true once the remaining follow-ups are done.
          pc_ = commands_.size();
          return;
        }
        int id = nextPointer_++;
        // The locator already gives screen pixels, so this point skips ToScreen.
        input.InjectPointer(id, PointerEvent::Kind::Down, p);
        pending_.push_back({step_ + 1, 3, {}, id, p});
        break;
      }
    }
  }
}

// The input service gets the new player only after a full parse, so a bad script leaves the
// earlier one in place.
bool LoadScript(const std::string& path, std::string& error) {
  World* w = World::current();
  InputSystem* input = w ? w->GetSystem<InputSystem>() : nullptr;
  if (!input) return error = "--input needs the input service, and this world has none", false;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    return error = "input script \"" + path + "\" is a folder", false;
  // One byte past the limit is enough to refuse it (and a device never ends).
  const auto read = ReadContent(path, ScriptPlayer::kMaxBytes + 1);
  if (!read) return error = "input script \"" + path + "\" cannot be read", false;
  const std::string& text = *read;
  std::vector<ScriptPlayer::Command> cmds;
  if (!ScriptPlayer::Parse(text, path, input, cmds, error)) return false;
  input->SetScript(std::make_unique<ScriptPlayer>(std::move(cmds), path));
  return true;
}

}  // namespace eng::input
