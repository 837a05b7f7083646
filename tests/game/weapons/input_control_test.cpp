// The input record: every control name into its field, the sticks' shaping, the sprint
// rule, pausing by key, the frozen record of a restart and the medical-kit request; and the
// cursor hider.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/input_system.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/weapons/mouse_lock.hpp"
#include "tests/game/kit/kit_fixture.hpp"

namespace kit_test {
namespace {

// Drives the input record of the kit world one frame at a time and compares its fields with tables
// of expected values. Controls enter as virtual axes and buttons held by one finger, as keys, or
// as controller events; the input system takes them in, and a call to Run lets the record read
// them. Rows of a table share one world, so each has to let go of its controls before the next
// begins. The pointer test at the end builds a small world of its own. The time scale and the
// controller instance are static, so tests that change them have to mind what they leave behind.
constexpr uint64_t kFinger = 1;

// Runs queued changes at the start of the next frame, after the input service began it, as
// on-screen controls do: a press made between frames would belong to the frame before.
struct Feed : eng::System {
  // Each entry runs once. A button stays down afterwards because the input system remembers the
  // hold, not because the entry is repeated.
  std::vector<std::function<void()>> next;
  const char* name() const override { return "feed"; }
  void BeginFrame() override {
    for (auto& f : next) f();
    next.clear();
  }
};

class Record : public KitWorld {
 protected:
  eng::input::InputSystem* in = world.AddSystem(std::make_unique<eng::input::InputSystem>(world));
  // Added after the input system, because the queued changes must follow that system's own start
  // of the frame.
  Feed* feed = world.AddSystem(std::make_unique<Feed>());

  void Start() {
    BuildLevel();
    Begin();
    Run(60);  // the smoothed frame time catches up with the running clock
  }
  // An axis is a level without a press edge, so it can be set between frames; Button has to wait
  // in the feed for the next one.
  void Axis(const char* name, float v) { in->SetVirtualAxis(name, kFinger, v); }
  void Button(const char* name, bool held) {
    feed->next.push_back(
        [this, n = std::string(name), held] { in->SetVirtualButton(n, kFinger, held); });
  }
  // Lets go of everything the finger holds, axes and buttons alike, and runs so that the record
  // sees it. It bypasses the feed, so a button still queued there would go down after the release.
  void Release() {
    in->ReleaseVirtual(kFinger);
    Run();
  }
  float MoveLength() const { return std::hypot(input->moveInput.x, input->moveInput.y); }
};

TEST_F(Record, EveryControlReachesItsField) {
  Start();
  using game::InputControl;
  // Pointers to members let one loop check every control. A null entry means that the record has
  // no such field for the button, and its check passes unread.
  struct Case {
    const char* button;
    bool InputControl::*held;   // null: no held field
    bool InputControl::*press;  // null: no press field
  };
  const Case cases[] = {
      {"Fire", &InputControl::fireHold, &InputControl::firePress},
      {"Zoom", &InputControl::zoomHold, &InputControl::zoomPress},
      {"Reload", nullptr, &InputControl::reloadPress},
      {"Fire Mode", nullptr, &InputControl::fireModePress},
      {"Jump", &InputControl::jumpHold, &InputControl::jumpPress},
      {"Crouch", &InputControl::crouchHold, nullptr},
      {"Prone", &InputControl::proneHold, nullptr},
      {"Lean Left", &InputControl::leanLeftHold, nullptr},
      {"Lean Right", &InputControl::leanRightHold, nullptr},
      {"Throw Grenade", &InputControl::grenadeHold, nullptr},
      {"Left", &InputControl::leftHold, nullptr},
      {"Right", &InputControl::rightHold, nullptr},
      {"Forward", &InputControl::forwardHold, nullptr},
      {"Back", &InputControl::backHold, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Each field as expected, or true when the button has no such field.
    auto check = [&](bool InputControl::*field, bool expected) {
      return !field || input->*field == expected;
    };
    Button(c.button, true);
    Run();
    EXPECT_TRUE(check(c.held, true));
    EXPECT_TRUE(check(c.press, true));
    Run();  // still held: a press lasts one frame
    EXPECT_TRUE(check(c.held, true));
    EXPECT_TRUE(check(c.press, false));
    Release();
    EXPECT_TRUE(check(c.held, false));
  }
}

TEST_F(Record, SticksAndButtonsShapeMovementAndLook) {
  Start();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void()> set;
    float moveX, moveY, moveLength, lookX;
  };
  // The move stick loses a radial dead zone of 0.2 and the rest is stretched back to 0..1: length
  // 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, split 0.6 to 0.8 into 0.3 and 0.4. The look stick is
  // squared first: 0.5 gives 0.25, then (0.25 - 0.2) / 0.8 = 0.0625. Drag skips both steps, so 0.3
  // plus a full stick of -1 is -0.7.
  const std::vector<Case> cases = {
      {"Left and Right cancel, so do Forward and Back",
       [&] {
         for (const char* b : {"Left", "Right", "Forward", "Back"}) Button(b, true);
       },
       0, 0, 0, 0},
      {"a button plus the stick the same way is still a full step",
       [&] {
         // Button and stick each ask for 1; the sum has to be limited to 1, or using both would
         // walk faster than either.
         Button("Right", true);
         Axis("Joystick Move X", 1);
       },
       1, 0, 1, 0},
      // The dead zone is radial: a diagonal of length 0.19 is still nothing.
      {"stick length 0.19",
       [&] { Axis("Joystick Move X", 0.19f * 0.6f), Axis("Joystick Move Y", 0.19f * 0.8f); }, 0, 0,
       0, 0},
      {"stick length 0.6", [&] { Axis("Joystick Move X", 0.36f), Axis("Joystick Move Y", 0.48f); },
       0.3f, 0.4f, 0.5f, 0},
      {"stick length 1", [&] { Axis("Joystick Move Y", 1); }, 0, 1, 1, 0},
      {"look stick 0.4 shapes to 0.16, inside the dead zone",
       [&] { Axis("Joystick Look X", 0.4f); }, 0, 0, 0, 0},
      {"look stick 0.5 shapes to 0.25, 0.0625 past the dead zone",
       [&] { Axis("Joystick Look X", 0.5f); }, 0, 0, 0, 0.0625f},
      {"touch-drag look passes untouched", [&] { Axis("Mouse X", 0.3f); }, 0, 0, 0, 0.3f},
      {"touch-drag and look stick add up",
       [&] {
         Axis("Mouse X", 0.3f);
         Axis("Joystick Look X", -1);
       },
       0, 0, 0, -0.7f},
      {"values no device could send read 0",
       [&] {
         // A NaN that got through would spread into every sum made from it, and no later clamp
         // could be relied on to remove it.
         for (const char* a : {"Joystick Move X", "Joystick Look X", "Mouse X"}) Axis(a, nan);
       },
       0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    Run();
    EXPECT_NEAR(input->moveX, c.moveX, 1e-5);
    EXPECT_NEAR(input->moveY, c.moveY, 1e-5);
    EXPECT_NEAR(MoveLength(), c.moveLength, 1e-5);
    EXPECT_NEAR(input->lookX, c.lookX, 1e-5);
    Release();
  }
}

TEST_F(Record, TheLookStickTurnsAsFarPerSecondAtAnyFrameRate) {
  Start();
  struct Case {
    float frameTime, perFrame;
  };
  // The look value grows with the frame's length, taking 1/60 s as one unit: 0.0625 x 2 = 0.125 at
  // 1/30 s and 0.0625 x 3 = 0.1875 at 1/20 s. Each comes to 3.75 per second.
  const Case cases[] = {{1.0f / 60, 0.0625f}, {1.0f / 30, 0.125f}, {1.0f / 20, 0.1875f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameTime);
    Axis("Joystick Look X", 0.5f);
    for (int i = 0; i < 120; ++i) world.Frame(c.frameTime);  // the smoothed time settles
    EXPECT_NEAR(input->lookX, c.perFrame, 1e-4);
    EXPECT_NEAR(input->lookX / c.frameTime, 3.75f, 1e-2);  // per second
    // AccelerateInput squares and scales by time but takes off no dead zone: 0.5 at 1/30 s gives
    // 0.25 x 2 = 0.5.
    EXPECT_NEAR(input->AccelerateInput(0.5f), 0.25f * c.frameTime * 60, 1e-4);
    Release();
  }
}

TEST_F(Record, ATriggerCountsOnlyAboveATenthAndOtherwiseTheButtonDecides) {
  Start();
  struct Case {
    float trigger;
    bool button, held;
  };
  // The limit itself does not count: 0.1 is off and 0.11 is on. The third row shows that a trigger
  // at rest does not cancel a held button.
  const Case cases[] = {
      {0.1f, false, false}, {0.11f, false, true}, {0.1f, true, true}, {1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trigger << (c.button ? " with the button" : ""));
    Axis("Xbox R Trigger", c.trigger);
    Axis("Xbox L Trigger", c.trigger);
    Button("Fire", c.button);
    Button("Zoom", c.button);
    Run();
    EXPECT_EQ(input->fireHold, c.held);
    EXPECT_EQ(input->zoomHold, c.held);
    Release();
  }
}

TEST_F(Record, AFullPushSprintsAndHidesTheCrosshairAndScope) {
  GameObject* scope = world.CreateObject("ZoomOverlay");
  Start();
  stat->zoomImage = scope;
  struct Case {
    const char* what;
    std::vector<const char*> keys;
    float stickY;
    bool sprint;
  };
  // At 0.85 the stick is well past the dead zone, (0.85 - 0.2) / 0.8 = 0.8125, yet only walks.
  // Keys give a full step as well, so they need Shift to sprint.
  const Case cases[] = {
      {"stick fully forward", {}, 1, true},
      {"stick at 0.85", {}, 0.85f, false},
      {"W walks", {"W"}, 0, false},
      {"W and D walk too", {"W", "D"}, 0, false},
      {"W with Shift sprints", {"W", "Left Shift"}, 0, true},
      {"W and D with Shift sprint", {"W", "D", "Left Shift"}, 0, true},
      {"the direction buttons never sprint", {"Up"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Switched on anew for each row, so that finding it off is the work of this row's sprint and
    // not of an earlier one.
    scope->SetActive(true);
    for (const char* k : c.keys) in->InjectKey(k, true);
    Axis("Joystick Move Y", c.stickY);
    Run();
    input->Update();  // again: the kit rewrites the crosshair flag later in the frame
    EXPECT_EQ(input->sprintHold, c.sprint);
    EXPECT_EQ(player->crosshairEnabled, !c.sprint);
    EXPECT_EQ(scope->activeSelf(), !c.sprint);
    // Injected keys do not belong to the finger, so Release would leave them down for the next
    // row.
    for (const char* k : c.keys) in->InjectKey(k, false);
    Release();
    input->Update();
    EXPECT_FALSE(input->sprintHold);
    EXPECT_TRUE(player->crosshairEnabled);
  }
}

// Two dead zones act in turn. A push of 0.2 leaves the mapping as 0.15 / 0.95 = 0.158, which the
// record's 0.2 swallows; 0.3 leaves as 0.263 and ends near 0.079. A full push still reaches 1.
TEST_F(Record, AControllerStickLosesOnlyItsDriftBeforeTheRecordsDeadZone) {
  Start();
  struct Case {
    float deflection, moveY;
  };
  // 0.05 per axis in the mapping, then the record's radial 0.2.
  const Case cases[] = {
      {0.04f, 0}, {0.2f, 0}, {0.3f, ((0.3f - 0.05f) / 0.95f - 0.2f) / 0.8f}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deflection);
    in->QueueControllerAxis(0, "lefty", -c.deflection);  // up is negative on the device
    Run();
    EXPECT_NEAR(input->moveY, c.moveY, 1e-5);
    // The device axis is not a virtual control, so it is centred by hand.
    in->QueueControllerAxis(0, "lefty", 0);
    Run();
  }
}

TEST_F(Record, ARestartDropsFireAndFreezesTheRestButTheSprintRuleRuns) {
  Start();
  Button("Fire", true);
  Button("Jump", true);
  Axis("Joystick Move Y", 1);
  Run();
  ASSERT_TRUE(input->fireHold);
  ASSERT_TRUE(input->sprintHold);

  player->restarting = true;
  // The finger lets go while the record is frozen: fire drops, but jump and the move axis keep the
  // values of the last live frame.
  Release();
  EXPECT_FALSE(input->fireHold);
  EXPECT_TRUE(input->jumpHold);
  EXPECT_FLOAT_EQ(input->moveY, 1);
  EXPECT_TRUE(input->sprintHold);
  // Written straight into the record, because frozen controls cannot change it. The sprint flag
  // follows on the next frame, which shows that it is worked out anew from moveInput.
  input->moveInput = {0, 0};
  Run();
  EXPECT_FALSE(input->sprintHold);

  // Once live again, the record reads the controls, which were released long before, and the stale
  // jump and move values go.
  player->restarting = false;
  Run();
  EXPECT_FALSE(input->jumpHold);
  EXPECT_FLOAT_EQ(input->moveY, 0);
}

TEST_F(Record, AMedicalKitRequestNeedsAKitLeft) {
  Start();
  struct Case {
    const char* what;
    bool controller;
    int kits;
    bool requested;
  };
  const Case cases[] = {{"no trigger controller", false, 0, false},
                        {"no kits left", true, 0, false},
                        {"one kit", true, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The instance is static, so each row starts by clearing it; otherwise the row without a
    // controller could find the one before.
    game::CustomCharacterController::instance = nullptr;
    game::CustomCharacterController* kits = nullptr;
    if (c.controller) {
      kits = world.CreateObject("Kits")->AddComponent<game::CustomCharacterController>();
      game::CustomCharacterController::instance = kits;
      kits->totalMedicKitsAvailable = c.kits;
    }
    // A granted request hides the crosshair, so it is put back before each row.
    crosshair->gameObject()->SetActive(true);
    input->injectHold = false;
    input->SetValueInjectHold(true);
    EXPECT_EQ(input->injectHold, c.requested);
    EXPECT_EQ(crosshair->gameObject()->activeSelf(), !c.requested);
    if (kits) world.Destroy(kits->gameObject());
    Run();
  }
  // The pointer would outlive this test's world and dangle in the next test.
  game::CustomCharacterController::instance = nullptr;
}

TEST_F(Record, PausePausesARunningMatchAndResumesIt) {
  BuildLevel();
  GameObject* panel = world.CreateObject("PausePanel");
  panel->SetActive(false);
  stat->PausePanel = panel;
  struct Source {
    const char* what;
    std::function<void(bool)> set;
  };
  const std::vector<Source> sources = {
      {"Escape", [&](bool d) { in->QueueKey("Escape", d); }},
      {"P", [&](bool d) { in->QueueKey("P", d); }},
      {"the phone's back key", [&](bool d) { in->QueueKey("AC Back", d); }},
      {"controller Start", [&](bool d) { in->QueueControllerButton(0, "start", d); }},
      {"an on-screen button", [&](bool d) { Button("Pause", d); }},
  };
  // One full press and release, with frames for each half, so that the next call makes a new press
  // edge.
  auto press = [&](const Source& s) {
    s.set(true);
    Run();
    s.set(false);
    Run();
  };
  // Time frozen behind the objective panel at the start: no pause there.
  Run(2);
  // Time already stands still without a pause, so Escape must neither open the panel nor count as
  // a resume.
  eng::Time::setTimeScale(0);
  press(sources[0]);
  EXPECT_FALSE(panel->activeSelf());

  eng::Time::setTimeScale(1);
  // Every source goes through pause and resume, so each row leaves the match running for the next.
  for (const Source& s : sources) {
    SCOPED_TRACE(s.what);
    press(s);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 0);
    Run(10);  // held state is not a press: still paused
    EXPECT_EQ(game::GameStat::MatchState(), "paused");
    press(s);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(eng::Time::timeScale(), 1);
  }

  // A restart freezes the record: its last press must not toggle again and again.
  in->QueueKey("Escape", true);
  Run();
  ASSERT_TRUE(input->pausePress);
  ASSERT_EQ(game::GameStat::MatchState(), "paused");
  player->restarting = true;
  // Five is odd on purpose of the check: one toggle per frame would leave the match running, while
  // an even number would end paused again and hide the fault.
  Run(5);
  EXPECT_TRUE(input->pausePress);
  EXPECT_EQ(game::GameStat::MatchState(), "paused");
  // The key goes up before the record is live again, so no press is left to toggle the match;
  // ResumeFun then ends the pause directly.
  in->QueueKey("Escape", false);
  player->restarting = false;
  Run();
  stat->ResumeFun();

  // A finished match keeps its panels.
  stat->isGameComplete = true;
  press(sources[0]);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(eng::Time::timeScale(), 1);
}

TEST(MouseLock, HidesThePointerWhileTimeRunsAndLeavesItAloneWhilePaused) {
  eng::World world;
  world.AddSystem(std::make_unique<eng::input::InputSystem>(world));
  world.CreateObject("Player")->AddComponent<game::MouseLock>();
  struct Case {
    float timeScale;
    bool visibleBefore, visibleAfter;
  };
  // The last row starts hidden and paused: the component leaves the pointer as it was and does not
  // show it.
  const Case cases[] = {{1, true, false}, {0.5f, true, false}, {0, true, true}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale);
    eng::Time::setTimeScale(c.timeScale);
    world.Frame(1.0f / 60);  // the smoothed frame time follows the scale
    world.Frame(1.0f / 60);
    // Set after the two settling frames, since those may hide the pointer themselves; only the
    // next frame is under test.
    eng::Cursor::setVisible(c.visibleBefore);
    world.Frame(1.0f / 60);
    EXPECT_EQ(eng::Cursor::visible(), c.visibleAfter);
  }
}

}  // namespace
}  // namespace kit_test
