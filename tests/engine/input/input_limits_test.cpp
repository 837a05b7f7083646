// What a script can mean, and values no device could send: bounded scripts are refused with
// their line; absurd or non-finite axes and points are dropped from every source.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/input/input_system.hpp"
#include "engine/input/script.hpp"

namespace eng::input {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reserves the full length first, since the largest case appends more than 100000 lines.
std::string Repeat(const std::string& line, size_t n) {
  std::string s;
  s.reserve(line.size() * n);
  for (size_t i = 0; i < n; ++i) s += line;
  return s;
}

TEST(ScriptBounds, CountsAndDurationsAreHeldToWhatAScriptCanMean) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: accepted
  };
  // The limit is exact: 5184000 frames at 60 a second are 86400 s, or 24 hours, and one frame more
  // is refused. Frames and seconds draw on one total, so 43200 s and 2592000 frames just fit, and
  // the error names the line whose wait goes over. 1e39 does not fit a float and gets the message
  // for a malformed wait, while 1e25 fits and gets the one for the limit.
  const Case cases[] = {
      {"wait 5184000f", nullptr},
      {"wait 5184001f", "s.txt:1: a wait is at most 24 hours"},
      {"wait 1e25f", "s.txt:1: a wait is at most 24 hours"},
      {"wait 86400s", nullptr},
      {"wait 86400.5s", "s.txt:1: a wait is at most 24 hours"},
      {"wait 1e39s", "s.txt:1: wait takes frames (30f) or seconds"},
      {"wait 43200s\nwait 2592000f", nullptr},
      {"wait 43200s\nwait 2592001f", "s.txt:2: the waits add up to more than 24 hours"},
      {"wait 86400s\n# fine so far\nwait 1f", "s.txt:3: the waits add up"},
      {"drag 0 0 10 10 3600", nullptr},
      {"drag 0 0 10 10 3601", "s.txt:1: drag takes X1 Y1 X2 Y2 FRAMES"},
      {"tap 1 1\ndrag 300 800 420 700 2000000000", "s.txt:2: drag takes"},
      {"mouse 1e39 0", "s.txt:1: mouse takes"},
      {Repeat("up x\n", ScriptPlayer::kMaxCommands), nullptr},
      {Repeat("up x\n", ScriptPlayer::kMaxCommands) + "\n# blank lines are free\n", nullptr},
      {Repeat("up x\n", ScriptPlayer::kMaxCommands + 1), "s.txt:100001: a script has"},
      {std::string(ScriptPlayer::kMaxBytes + 1, '#'), "s.txt: the script is longer than 1 MiB"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptPlayer::Command> cmds;
    std::string error;
    // No input system is given, and up x passes. The script tests do give one, and there an
    // unknown button name is an error.
    bool ok = ScriptPlayer::Parse(c.text, "s.txt", nullptr, cmds, error);
    // Keeps a failure message short, as the longest text is over 1 MiB.
    const std::string what = c.text.substr(0, 40);
    if (!c.error) {
      EXPECT_TRUE(ok) << what << ": " << error;
    } else {
      EXPECT_FALSE(ok) << what;
      // rfind from position 0 can match only at the start, so the message must begin with the
      // expected file and line.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << what << ": " << error;
    }
  }
}

// The cursor is locked because the motion of a free mouse moves a pointer and leaves Mouse X at 0,
// so the mouse source would not reach its axis. world is declared before in, whose initializer
// uses it.
struct Fixture {
  World world;
  InputSystem* in = world.AddSystem(std::make_unique<InputSystem>(world));
  Fixture() { in->lockState = CursorLockMode::Locked; }
  // Takes finished commands and goes round Parse, so that a test can feed the player a NaN or an
  // infinity whatever the parser would say to it.
  void Play(std::vector<ScriptPlayer::Command> cmds) {
    in->SetScript(std::make_unique<ScriptPlayer>(std::move(cmds)));
  }
  void Frame() { world.Frame(1.0f / 60); }
};

ScriptPlayer::Command Cmd(ScriptPlayer::Op op, std::string name, float a, float b = 0) {
  ScriptPlayer::Command c;
  c.op = op;
  c.name = std::move(name);
  c.v[0] = a;
  c.v[1] = b;
  return c;
}

TEST(AxisLimits, AbsurdValuesAreDroppedFromEverySource) {
  using Op = ScriptPlayer::Op;
  // Each source fed a value, read as the game would in that frame.
  struct Source {
    const char* what;
    // Feeds one value and returns the axis. It is called twice on the same fixture, so what the
    // first call left behind shows in the second.
    std::function<float(Fixture&, float)> feedAndRead;
    bool held;  // an absolute source keeps its last good value; a frame's delta is just gone
  };
  auto read = [](Fixture& f, const char* axis) { return f.in->GetAxisRaw(axis); };
  const Source sources[] = {
      {"script axis",
       [&](Fixture& f, float v) {
         f.Play({Cmd(Op::Axis, "Joystick Look X", v)});
         f.Frame();
         return read(f, "Joystick Look X");
       },
       true},
      {"script mouse",
       [&](Fixture& f, float v) {
         f.Play({Cmd(Op::Mouse, "", v * 10, v)});
         f.Frame();
         return read(f, "Mouse X");
       },
       false},
      {"on-screen control",
       [&](Fixture& f, float v) {
         f.in->SetVirtualAxis("Joystick Look Y", 7, v);
         f.Frame();
         return read(f, "Joystick Look Y");
       },
       true},
      {"axis delta",
       [&](Fixture& f, float v) {
         // The delta goes into the frame already run and is read at once. On the second call this
         // Frame also clears the 0.5 of the first, which is why a dropped delta reads 0.
         f.Frame();
         f.in->AddAxisDelta("Mouse Y", v);
         return read(f, "Mouse Y");
       },
       false},
      {"mouse motion",
       [&](Fixture& f, float v) {
         // A locked mouse moves the axis by a tenth per pixel, so 0.5 is fed as 5 pixels. With
         // 3e38 the product overflows to infinity before it is queued.
         f.in->QueueMouseMotion({0, 0}, {v * 10, 0});
         f.Frame();
         return read(f, "Mouse X");
       },
       false},
      {"controller",
       [&](Fixture& f, float v) {
         f.in->QueueControllerAxis(0, "rightx", v);
         f.Frame();
         return read(f, "Joystick Look X");
       },
       true},
  };
  for (const Source& s : sources) {
    // 3e38 is finite, just under the largest float, so a check for infinity and NaN alone would
    // let it through.
    for (float v : {3e38f, -3e38f, kInf, -kInf, kNaN}) {
      SCOPED_TRACE(std::string(s.what) + " " + std::to_string(v));
      Fixture f;
      const float good = s.feedAndRead(f, 0.5f);
      ASSERT_NE(good, 0.0f);  // the source reaches the axis at all
      const float after = s.feedAndRead(f, v);
      // A held source must still read what 0.5 gave it, exactly, and not fall back to 0.
      EXPECT_EQ(after, s.held ? good : 0.0f);
    }
  }
}

// Fingers and the free mouse as pointers: going down or moving to no place is dropped; a
// finger already down still lifts.
TEST(AxisLimits, PointersAtNoPlaceAreDropped) {
  using Op = ScriptPlayer::Op;
  for (float v : {3e38f, kInf, kNaN}) {
    SCOPED_TRACE(v);
    Fixture f;
    // A finger and a scripted tap in the same frame, both at no place: neither may leave a touch
    // or an event.
    f.in->QueueTouch(1, PointerEvent::Kind::Down, {v, 10});
    f.Play({Cmd(Op::Tap, "", v, v)});
    f.Frame();
    EXPECT_EQ(f.in->touchCount(), 0);
    EXPECT_TRUE(f.in->pointerEvents().empty());

    f.in->QueueTouch(2, PointerEvent::Kind::Down, {100, 200});
    f.Frame();
    // One bad coordinate drops the whole move, so the good x of 10 is not taken either and the
    // finger stays at (100, 200).
    f.in->QueueTouch(2, PointerEvent::Kind::Move, {10, v});
    f.Frame();
    EXPECT_EQ(f.in->GetTouch(0).position, vec2(100, 200));
    // Dropping the lift as well would leave the finger down for good, so it is reported at the
    // last good position.
    f.in->QueueTouch(2, PointerEvent::Kind::Up, {v, v});
    f.Frame();
    ASSERT_EQ(f.in->pointerEvents().size(), 1u);
    EXPECT_EQ(f.in->pointerEvents()[0].kind, PointerEvent::Kind::Up);
    EXPECT_EQ(f.in->pointerEvents()[0].position, vec2(100, 200));
  }
}

}  // namespace
}  // namespace eng::input
