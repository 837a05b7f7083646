// The input recording: what the input service answered, written and read back bit for bit,
// replayed as the only input, and damaged files refused with a reason instead of played.
#include "engine/input/record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/input/input_system.hpp"
#include "tests/support/test_support.hpp"

namespace eng::input {
namespace {

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Field by field, floats by their bits: a replay that is off by one ulp is not the same run.
void ExpectSame(const InputFrame& a, const InputFrame& b) {
  EXPECT_EQ(Bits(a.dt), Bits(b.dt));
  EXPECT_EQ(a.buttons, b.buttons);
  ASSERT_EQ(a.axes.size(), b.axes.size());
  for (const auto& [name, v] : a.axes) {
    ASSERT_TRUE(b.axes.count(name)) << name;
    EXPECT_EQ(Bits(v[0]), Bits(b.axes.at(name)[0])) << name;
    EXPECT_EQ(Bits(v[1]), Bits(b.axes.at(name)[1])) << name;
  }
  EXPECT_EQ(a.keys, b.keys);
  EXPECT_EQ(a.pads, b.pads);
  EXPECT_EQ(a.mouse, b.mouse);
  EXPECT_EQ(a.mousePosition, b.mousePosition);
  ASSERT_EQ(a.pointerEvents.size(), b.pointerEvents.size());
  for (size_t i = 0; i < a.pointerEvents.size(); ++i) {
    EXPECT_EQ(a.pointerEvents[i].kind, b.pointerEvents[i].kind);
    EXPECT_EQ(a.pointerEvents[i].id, b.pointerEvents[i].id);
    EXPECT_EQ(a.pointerEvents[i].position, b.pointerEvents[i].position);
  }
  ASSERT_EQ(a.pointers.size(), b.pointers.size());
  for (size_t i = 0; i < a.pointers.size(); ++i) {
    EXPECT_EQ(a.pointers[i].fingerId, b.pointers[i].fingerId);
    EXPECT_EQ(a.pointers[i].phase, b.pointers[i].phase);
    EXPECT_EQ(a.pointers[i].position, b.pointers[i].position);
    EXPECT_EQ(a.pointers[i].deltaPosition, b.pointers[i].deltaPosition);
    EXPECT_EQ(a.pointers[i].startPosition, b.pointers[i].startPosition);
  }
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.screenWidth, b.screenWidth);
  EXPECT_EQ(a.screenHeight, b.screenHeight);
  EXPECT_EQ(Bits(a.screenDpi), Bits(b.screenDpi));
}

// 130 frames that change a little of everything now and then, as a session does: two whole
// blocks and a short last one.
std::vector<InputFrame> Session() {
  std::vector<InputFrame> frames;
  InputFrame f;
  for (int i = 0; i < 130; ++i) {
    f.pointerEvents.clear();
    f.text.clear();
    f.dt = i < 70 ? 1.0f / 60 : 0.0173f + float(i % 3) * 1e-7f;
    f.buttons["Fire"] = i % 10 == 0   ? InputFrame::kHeld | InputFrame::kDown
                        : i % 10 == 5 ? InputFrame::kUp
                        : i % 10 < 5  ? InputFrame::kHeld
                                      : 0;
    if (!f.buttons["Fire"]) f.buttons.erase("Fire");
    f.axes["Mouse X"] = {std::sin(float(i + 1)) * 0.37f, std::sin(float(i + 1)) * 0.37f};
    f.axes["Joystick Move Y"] = {0.8f * float(i % 7) / 7, 0.8f};  // smoothed and raw apart
    if (i == 40) f.axes.erase("Joystick Move Y");
    if (i == 41) f.axes["Odd"] = {-0.0f, 0.0f};  // a negative zero is a value of its own
    if (i % 13 == 0) f.keys["Tab"] = InputFrame::kDown | InputFrame::kUp;
    if (i % 13 == 1) f.keys.erase("Tab");
    if (i == 20) f.pads["dpup"] = InputFrame::kHeld;
    if (i == 90) f.pads.clear();
    if (i == 30) {
      f.pointerEvents.push_back({PointerEvent::Kind::Down, 41, vec2(960.5f, 540.25f)});
      Touch t;
      t.fingerId = 41;
      t.position = t.startPosition = vec2(960.5f, 540.25f);
      f.pointers = {t};
    }
    if (i == 31) {
      f.pointerEvents.push_back({PointerEvent::Kind::Up, 41, vec2(961, 541)});
      f.pointers[0].phase = TouchPhase::Ended;
      f.pointers[0].deltaPosition = vec2(0.5f, 0.75f);
      f.pointerEvents.push_back({PointerEvent::Kind::Cancel, kMousePointerId, vec2(-3, 7)});
    }
    if (i == 32) f.pointers.clear();
    if (i == 50) f.text = "Player \xc3\xa9";
    if (i == 60) f.mouse[0] = InputFrame::kHeld | InputFrame::kDown;
    if (i == 61) f.mousePosition = vec2(12.5f, 700);
    if (i == 100) {
      f.screenWidth = 2400;
      f.screenHeight = 1080;
      f.screenDpi = 420;
      f.flags = InputFrame::kPaused | InputFrame::kAnyKey;
    }
    frames.push_back(f);
  }
  return frames;
}

uint64_t ChecksumAt(uint64_t frame) {
  return frame * 0x9E3779B97F4A7C15ull;
}

// The bytes of a recording of `frames`, its header and trailer naming the run.
std::string Recorded(const test::ScratchDir& dir, const std::vector<InputFrame>& frames) {
  RecordWriter w;
  std::string error;
  const auto path = dir / "run.slrec";
  EXPECT_TRUE(w.Open(path.string(), {{"seed", 7}, {"scene", "Arena"}}, error)) << error;
  for (const InputFrame& f : frames) {
    w.Add(f);
    if (w.BlockFull()) w.CloseBlock(ChecksumAt(w.frames()));
  }
  EXPECT_TRUE(w.Finish({{"summary", {{"kills", 3}}}}, ChecksumAt(w.frames()), error)) << error;
  return test::ReadBytes(path);
}

TEST(InputRecord, FramesComeBackBitForBit) {
  test::ScratchDir dir;
  const std::vector<InputFrame> frames = Session();
  RecordReader r;
  std::string error;
  ASSERT_TRUE(r.Parse(Recorded(dir, frames), error)) << error;
  EXPECT_EQ(r.header()["seed"], 7);
  EXPECT_EQ(r.header()["scene"], "Arena");
  EXPECT_EQ(r.trailer()["summary"]["kills"], 3);
  ASSERT_EQ(r.frames(), frames.size());
  // A checkpoint every 60 frames and one after the last.
  EXPECT_EQ(r.checkpoints(),
            (std::map<uint64_t, uint64_t>{
                {60, ChecksumAt(60)}, {120, ChecksumAt(120)}, {130, ChecksumAt(130)}}));
  InputFrame got;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(test::Numbered("frame ", i + 1));
    ASSERT_TRUE(r.Next(got));
    ExpectSame(frames[i], got);
  }
  EXPECT_FALSE(r.Next(got));
}

TEST(InputRecord, AQuietFrameCostsAByte) {
  // A long session of a held stick: only the first frame says anything.
  test::ScratchDir dir;
  InputFrame f;
  f.dt = 1.0f / 60;
  f.axes["Joystick Move Y"] = {1, 1};
  const std::string small = Recorded(dir, std::vector<InputFrame>(60, f));
  const std::string large = Recorded(dir, std::vector<InputFrame>(6000, f));
  EXPECT_LT(large.size() - small.size(), 5940u * 1 + 99 * 20);
}

// Every way a file can be wrong is refused with a reason, and none of them crash the reader.
TEST(InputRecord, DamagedFilesAreRefused) {
  test::ScratchDir dir;
  std::vector<InputFrame> frames = Session();
  frames.resize(70);
  const std::string good = Recorded(dir, frames);
  auto refused = [](std::string bytes) {
    RecordReader r;
    std::string error;
    const bool ok = r.Parse(std::move(bytes), error);
    return ok ? std::string() : error.empty() ? std::string("(no reason)") : error;
  };
  ASSERT_EQ(refused(good), "");

  std::string version = good;
  version[8] = 2;
  std::string text = good;
  text.replace(0, 8, "{\"seed\":");
  std::string afterTrailer = good + "x";
  const size_t blockAt = good.find('B', 16 + good.find("Arena"));
  std::string badBlock = good;
  badBlock[blockAt + 9] ^= 0x40;
  struct Case {
    const char* label;
    std::string bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", "", "not an input recording"},
      {"another file", text, "not an input recording"},
      {"a newer format", version, "format version 2; this build reads version 1"},
      {"cut in the first block", good.substr(0, blockAt + 30), "cut off inside a block"},
      {"cut before the trailer", good.substr(0, good.rfind("{\"frames\"") - 5), "no trailer"},
      {"garbled block", badBlock, "a damaged block after frame 0"},
      {"bytes after the end", afterTrailer, "after the trailer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NE(refused(c.bytes).find(c.reason), std::string::npos) << refused(c.bytes);
  }
  // Every cut and every flipped byte: refused, with a reason.
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(test::Numbered("cut at ", n));
    ASSERT_NE(refused(good.substr(0, n)), "");
  }
  for (size_t i = 0; i < good.size(); ++i) {
    SCOPED_TRACE(test::Numbered("flipped byte ", i));
    std::string bad = good;
    bad[i] = char(bad[i] ^ 0x5a);
    ASSERT_NE(refused(bad), "");
  }
}

TEST(InputRecord, AFileThatCannotBeWrittenSaysSo) {
  test::ScratchDir dir;
  RecordWriter w;
  std::string error;
  EXPECT_FALSE(w.Open((dir / "no such folder" / "run.slrec").string(), {}, error));
  EXPECT_NE(error.find("run.slrec"), std::string::npos) << error;
}

// ---- capture and replay through the input service ----------------------------------------

// The move stick's keys ease in, so the smoothed and raw reads of a frame differ.
Bindings EasedBindings() {
  Bindings b = DefaultBindings();
  b.axes["Joystick Move Y"].sensitivity = 3;
  b.axes["Joystick Move Y"].gravity = 3;
  return b;
}

struct Game {
  World world;
  InputSystem* in = world.AddSystem(std::make_unique<InputSystem>(world, EasedBindings()));
};

struct Reads {
  bool fire, fireDown, fireUp, jump, tabDown, padA;
  float moveSmoothed, moveRaw, look;
  std::vector<PointerEvent> events;
  int touches;
  std::string text;
  bool operator==(const Reads& o) const {
    if (events.size() != o.events.size()) return false;
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i].kind != o.events[i].kind || events[i].id != o.events[i].id ||
          events[i].position != o.events[i].position)
        return false;
    return fire == o.fire && fireDown == o.fireDown && fireUp == o.fireUp && jump == o.jump &&
           tabDown == o.tabDown && padA == o.padA && Bits(moveSmoothed) == Bits(o.moveSmoothed) &&
           Bits(moveRaw) == Bits(o.moveRaw) && Bits(look) == Bits(o.look) && touches == o.touches &&
           text == o.text;
  }
};
Reads Read(const InputSystem& in) {
  return {in.GetButton("Fire"),
          in.GetButtonDown("Fire"),
          in.GetButtonUp("Fire"),
          in.GetButton("Jump"),
          in.GetKeyDown("Tab"),
          in.GetControllerButton("a"),
          in.GetAxis("Joystick Move Y"),
          in.GetAxisRaw("Joystick Move Y"),
          in.GetAxis("Mouse X"),
          in.pointerEvents(),
          in.touchCount(),
          in.inputString()};
}

// Every kind of source over a few frames: keys (smoothed into the move axis), a controller,
// an on-screen control, a finger, typed text and mouse motion.
void Drive(InputSystem& in, int frame) {
  if (frame == 1) in.QueueKey("W", true);
  if (frame == 3) in.QueueControllerButton(0, "a", true);
  if (frame == 4) in.QueueControllerButton(0, "a", false);
  if (frame == 5) in.QueueTouch(3, PointerEvent::Kind::Down, vec2(100, 200));
  if (frame == 6) in.QueueTouch(3, PointerEvent::Kind::Move, vec2(110, 190));
  if (frame == 7) in.QueueTouch(3, PointerEvent::Kind::Up, vec2(110, 190));
  if (frame == 8) {
    in.QueueKey("Tab", true);
    in.QueueKey("Tab", false);
    in.QueueText("ok");
  }
  if (frame == 9) in.QueueKey("W", false);
}

TEST(InputRecord, AReplayAnswersAsTheRecordedRunDidAndHearsNothingElse) {
  Game live;
  live.in->lockState = CursorLockMode::Locked;
  std::vector<InputFrame> frames;
  std::vector<Reads> seen;
  for (int i = 0; i < 12; ++i) {
    Drive(*live.in, i);
    if (i == 2) live.in->QueueMouseMotion(vec2(5, 5), vec2(14, 0));
    live.world.Frame(1.0f / 60);
    // On-screen controls set their sources inside the frame.
    live.in->SetVirtualButton("Fire", 9, i >= 2 && i < 6);
    frames.push_back(InputFrame::Capture(*live.in, 1.0f / 60));
    seen.push_back(Read(*live.in));
  }
  ASSERT_TRUE(seen[2].fireDown && seen[6].fireUp && seen[8].tabDown && seen[3].padA);
  ASSERT_NE(Bits(seen[2].moveSmoothed), Bits(seen[2].moveRaw)) << "keys smooth the axis";
  ASSERT_NE(seen[2].look, 0.0f);
  ASSERT_EQ(seen[5].touches, 1);

  // Played into a game whose own sources push the other way every frame.
  Game replay;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(test::Numbered("frame ", size_t(i)));
    replay.in->QueueKey("Space", i % 2 == 0);
    replay.in->QueueTouch(8, PointerEvent::Kind::Down, vec2(1, 1));
    replay.in->SetReplayFrame(&frames[size_t(i)]);
    replay.world.Frame(frames[size_t(i)].dt);
    replay.in->SetVirtualButton("Fire", 5, true);
    replay.in->SetVirtualAxis("Joystick Move Y", 5, -1);
    EXPECT_TRUE(Read(*replay.in) == seen[size_t(i)]);
  }
  replay.in->SetReplayFrame(nullptr);
  EXPECT_TRUE(replay.in->GetButton("Fire")) << "its own sources again once the replay is off";
}

}  // namespace
}  // namespace eng::input
