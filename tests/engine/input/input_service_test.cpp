/*
 * Checks what a game reads from InputSystem once its devices have spoken. Queued device events
 * take effect in the next World::Frame, which turns them into button edges, axis values and
 * pointers, while virtual controls and axis deltas count at once and are set after the frame that
 * reads them. The tests follow how several sources merge into one button or axis, what losing
 * focus or a controller releases, and how the smoothed read differs from the raw one. The last
 * ones go on to behaviours and the static facades. Expected numbers rest on the system's own
 * bindings, except in the smoothing test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/component.hpp"
#include "engine/core/screen.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_system.hpp"

namespace eng::input {
namespace {

// Each test builds its own, so no held key or lock carries over. The world takes ownership of the
// system and in only points to it; world must stay declared first, as the initializer of in uses
// it.
struct Fixture {
  World world;
  InputSystem* in = world.AddSystem(std::make_unique<InputSystem>(world));
  void Frame() { world.Frame(1.0f / 60); }
};

// A button's state in one frame. down and up mark changes in that frame, and both can be true
// while held is false.
struct Edges {
  bool held, down, up;
  bool operator==(const Edges&) const = default;
};
Edges Read(const InputSystem& in, const std::string& n) {
  return {in.GetButton(n), in.GetButtonDown(n), in.GetButtonUp(n)};
}

// Each source presses and releases "Jump" or "Fire" its own way; all must give the same edges.
struct SourceCase {
  const char* label;
  const char* button;
  std::function<void(InputSystem&, bool)> set;  // called before a frame
};

TEST(InputService, EverySourceGivesTheSameEdges) {
  const std::vector<SourceCase> cases = {
      {"keyboard", "Jump", [](InputSystem& in, bool d) { in.QueueKey("Space", d); }},
      {"controller", "Jump", [](InputSystem& in, bool d) { in.QueueControllerButton(3, "a", d); }},
      {"locked mouse", "Fire",
       [](InputSystem& in, bool d) {
         // Without the lock this press would go to a pointer and Fire would stay up.
         in.lockState = CursorLockMode::Locked;
         in.QueueMouseButton(0, d, vec2(5, 5));
       }},
      {"on-screen", "Fire", [](InputSystem& in, bool d) { in.SetVirtualButton("Fire", 7, d); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Fixture f;
    // Picked out by its label, so renaming that case would have it set before the frame like the
    // others.
    bool virtualSource = std::string(c.label) == "on-screen";
    auto press = [&](bool d) {
      if (virtualSource) {
        f.Frame();  // on-screen controls change state inside the frame
        c.set(*f.in, d);
      } else {
        c.set(*f.in, d);
        f.Frame();
      }
    };
    f.Frame();
    press(true);
    EXPECT_EQ(Read(*f.in, c.button), (Edges{true, true, false}));
    f.Frame();
    EXPECT_EQ(Read(*f.in, c.button), (Edges{true, false, false}));
    press(false);
    EXPECT_EQ(Read(*f.in, c.button), (Edges{false, false, true}));
    f.Frame();
    EXPECT_EQ(Read(*f.in, c.button), (Edges{false, false, false}));
  }
}

TEST(InputService, TapBetweenFramesIsNotLostAndSharedButtonsStayHeld) {
  Fixture f;
  f.in->QueueKey("Space", true);
  f.in->QueueKey("Space", false);
  f.Frame();
  // Both events fall into one frame: the button ends up released, yet down and up are both
  // reported, so code that asks for down still sees the jump.
  EXPECT_EQ(Read(*f.in, "Jump"), (Edges{false, true, true}));

  // Keyboard and controller both hold Jump: letting go of one is no release.
  f.in->QueueKey("Space", true);
  f.in->QueueControllerButton(0, "a", true);
  f.Frame();
  f.in->QueueKey("Space", false);
  f.Frame();
  // The controller alone keeps the button held, so there is no up edge, and no new down edge
  // either.
  EXPECT_EQ(Read(*f.in, "Jump"), (Edges{true, false, false}));
}

TEST(InputService, FreeMouseIsAPointerNotAButton) {
  Fixture f;
  f.in->QueueMouseButton(0, true, vec2(100, 50));
  f.in->QueueMouseMotion(vec2(110, 60), vec2(10, 10));
  f.Frame();
  EXPECT_FALSE(f.in->GetButton("Fire"));
  EXPECT_TRUE(f.in->GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Mouse X"), 0);
  // Events keep the order in which they were queued: the press at (100, 50), then the motion to
  // (110, 60).
  ASSERT_EQ(f.in->pointerEvents().size(), 2u);
  EXPECT_EQ(f.in->pointerEvents()[0].kind, PointerEvent::Kind::Down);
  EXPECT_EQ(f.in->pointerEvents()[1].position, vec2(110, 60));
  // Locking the cursor cancels the pointer and does not turn the held button into a shot.
  f.in->lockState = CursorLockMode::Locked;
  f.Frame();
  ASSERT_EQ(f.in->pointerEvents().size(), 1u);
  EXPECT_EQ(f.in->pointerEvents()[0].kind, PointerEvent::Kind::Cancel);
  EXPECT_FALSE(f.in->GetButton("Fire"));
  f.in->QueueMouseMotion(vec2(0, 0), vec2(20, -10));
  f.Frame();
  // Once locked, only the motion counts, at a tenth per pixel: 20 gives 2.0, and -10 gives 1.0
  // because the sign of y is turned.
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Mouse X"), 2.0f);
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Mouse Y"), 1.0f);  // up is positive
  f.Frame();
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Mouse X"), 0);  // deltas last one frame
}

TEST(InputService, FocusLossAndUnpluggingReleaseEverything) {
  Fixture f;
  f.in->QueueKey("R", true);
  f.in->QueueControllerButton(1, "a", true);
  f.in->QueueControllerAxis(1, "righttrigger", 1.0f);
  f.in->QueueTouch(0, PointerEvent::Kind::Down, vec2(10, 10));
  f.Frame();
  ASSERT_TRUE(f.in->GetButton("Reload") && f.in->GetButton("Jump"));
  // No key, button or finger is let go by an event of its own here; the up edges below come from
  // the loss of focus alone.
  f.in->QueueFocus(false);
  f.Frame();
  EXPECT_EQ(Read(*f.in, "Reload"), (Edges{false, false, true}));
  EXPECT_EQ(Read(*f.in, "Jump"), (Edges{false, false, true}));
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Xbox R Trigger"), 0);
  // The finger stays listed for this frame as Canceled, so that a game can end what it began. By
  // the end of the test touchCount is 0.
  ASSERT_EQ(f.in->pointers().size(), 1u);
  EXPECT_EQ(f.in->pointers()[0].phase, TouchPhase::Canceled);

  f.in->QueueFocus(true);
  f.in->QueueControllerButton(2, "x", true);
  f.in->QueueControllerAxis(2, "leftx", -1.0f);
  f.Frame();
  f.in->QueueControllerRemoved(2);
  f.Frame();
  // Controller 2 held Reload through x, and its removal gives the up edge without a button event.
  // It also shows that R, never lifted by an event, did not come back with the focus, or Reload
  // would still be held.
  EXPECT_EQ(Read(*f.in, "Reload"), (Edges{false, false, true}));
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move X"), 0);
  EXPECT_EQ(f.in->touchCount(), 0);
}

TEST(InputService, AxesFromEverySource) {
  Fixture f;
  f.in->QueueKey("W", true);
  f.Frame();
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 0.8f);  // walking, not sprinting
  f.in->QueueKey("Left Shift", true);
  f.Frame();
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 1.0f);
  f.in->QueueKey("S", true);  // both directions cancel out
  f.Frame();
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 0);
  // All three keys go before the stick is tried, so the next frame reads the controller alone.
  f.in->QueueKey("S", false);
  f.in->QueueKey("W", false);
  f.in->QueueKey("Left Shift", false);

  // Stick up is negative on the device; the dead zone is rescaled away.
  f.in->QueueControllerAxis(0, "lefty", -1.0f);
  f.in->QueueControllerAxis(0, "leftx", 0.04f);  // drift
  f.in->QueueControllerAxis(0, "righttrigger", 0.5f);
  f.Frame();
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 1.0f);
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move X"), 0);
  // The trigger's 0.5 arrives unchanged, whereas the small drift on the stick reads as 0.
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Xbox R Trigger"), 0.5f);

  // The strongest absolute source wins; look deltas add on top.
  f.in->SetVirtualAxis("Joystick Move Y", 9, -0.4f);
  // Absolute sources are compared by size and not added up: -0.4 loses to the stick's 1.0, and
  // shows only when the stick is back at 0.
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 1.0f);
  f.in->QueueControllerAxis(0, "lefty", 0.0f);
  f.Frame();
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), -0.4f);
  f.in->AddAxisDelta("Mouse X", 0.25f);
  f.in->AddAxisDelta("Mouse X", 0.5f);
  // Deltas within one frame are summed, 0.25 + 0.5 = 0.75, and can be read without another frame.
  EXPECT_FLOAT_EQ(f.in->GetAxis("Mouse X"), 0.75f);
  // Drops what source 9 holds. Until then the axis would stay at -0.4, since a virtual axis keeps
  // its value from frame to frame.
  f.in->ReleaseVirtual(9);
  EXPECT_FLOAT_EQ(f.in->GetAxisRaw("Joystick Move Y"), 0);
}

TEST(InputService, TwoKeysOfAStickKeepOneKeysLength) {
  struct Case {
    std::vector<std::string> keys;
    float x, y;
  };
  // A diagonal has the length of a single key: 0.8 / sqrt(2) is about 0.566 on each axis, and the
  // two together make 0.8 again. With Left Shift the length is 1, so each axis gets about 0.707.
  const float d = 0.8f / std::sqrt(2.0f), b = 1 / std::sqrt(2.0f);
  const Case cases[] = {
      {{"W"}, 0, 0.8f},           {{"W", "D"}, d, d},
      {{"S", "A"}, -d, -d},       {{"W", "D", "Left Shift"}, b, b},
      {{"W", "S", "D"}, 0.8f, 0},  // W and S cancel: a plain sideways step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, " << c.keys[0] << " first");
    Fixture f;
    for (const auto& k : c.keys) f.in->QueueKey(k, true);
    f.Frame();
    EXPECT_NEAR(f.in->GetAxisRaw("Joystick Move X"), c.x, 1e-6);
    EXPECT_NEAR(f.in->GetAxisRaw("Joystick Move Y"), c.y, 1e-6);
    // The smoothed read has to be shortened in the same way, and here it is there in the first
    // frame.
    EXPECT_NEAR(f.in->GetAxis("Joystick Move Y"), c.y, 1e-6);
  }
}

TEST(InputService, KeySmoothingOnlyInTheSmoothedRead) {
  Bindings b;
  AxisBinding slide;
  slide.positive = {"D"};
  // Both are rates per second. Held, the smoothed value climbs 3 * 0.1 = 0.3 in each of the two
  // frames to 0.6; released, it falls 6 * 0.05 = 0.3, back to 0.3. The raw read jumps between 1
  // and 0.
  slide.sensitivity = 3;
  slide.gravity = 6;
  b.axes["Slide"] = slide;
  World world;
  // Built by hand, as Fixture has no way to pass bindings.
  auto* in = world.AddSystem(std::make_unique<InputSystem>(world, b));
  in->QueueKey("D", true);
  world.Frame(0.1f);
  EXPECT_FLOAT_EQ(in->GetAxisRaw("Slide"), 1.0f);
  EXPECT_NEAR(in->GetAxis("Slide"), 0.3f, 1e-5);
  world.Frame(0.1f);
  EXPECT_NEAR(in->GetAxis("Slide"), 0.6f, 1e-5);
  in->QueueKey("D", false);
  world.Frame(0.05f);
  EXPECT_FLOAT_EQ(in->GetAxisRaw("Slide"), 0);
  EXPECT_NEAR(in->GetAxis("Slide"), 0.3f, 1e-5);
}

// Keeps each call in order, so that a repeated call shows up as well as a wrong value.
struct PauseProbe : public Behaviour {
  SL_COMPONENT(PauseProbe)
 public:
  std::vector<bool> calls;
  void OnApplicationPause(bool p) override { calls.push_back(p); }
  static void Reflect(Reflector<PauseProbe>&) {}
};

TEST(InputService, PauseRequestsReachBehavioursOnce) {
  Fixture f;
  auto* on = f.world.CreateObject("on")->AddComponent<PauseProbe>();
  auto* off = f.world.CreateObject("off")->AddComponent<PauseProbe>();
  off->SetEnabled(false);
  f.Frame();
  f.in->QueuePause(true);
  // A repeat of the state already asked for must not cause a second call, so the two requests
  // count as one true. The disabled probe hears of none of them.
  f.in->QueuePause(true);
  f.Frame();
  f.in->QueuePause(false);
  f.Frame();
  EXPECT_EQ(on->calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(off->calls.empty());
}

// The facades are static and are handed no world, so these reads show that they find the one the
// fixture made.
TEST(InputService, FacadesReachTheCurrentWorld) {
  Fixture f;
  f.in->QueueKey("G", true);
  f.in->SetScreenSize(800, 600);
  f.Frame();
  EXPECT_TRUE(Input::GetButton("Throw Grenade"));
  EXPECT_TRUE(Input::GetKeyDown("G"));
  // An unknown name reads as not pressed instead of failing.
  EXPECT_FALSE(Input::GetButton("No Such Button"));
  // Cursor writes straight through to the system; no frame is needed before the new state can be
  // read.
  Cursor::setLockState(CursorLockMode::Locked);
  Cursor::setVisible(false);
  EXPECT_EQ(f.in->lockState, CursorLockMode::Locked);
  EXPECT_FALSE(Cursor::visible());
  EXPECT_EQ(Screen::width(), 800);
}

}  // namespace
}  // namespace eng::input
