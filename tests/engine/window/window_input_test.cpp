/*
 * Pushes made-up SDL events into a real window's queue and reads the result through the static
 * Input calls. An event counts only once a fixture frame pumps the queue, so the tests push, run a
 * frame and then look. Focus changes, controller removal and quitting take the same route. The
 * last test covers the backend itself: failing to open without a display, and holding the frame
 * cap. Cursor lock and target frame rate are global, so the tests that set them put them back.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/input/input.hpp"
#include "engine/input/module.hpp"
#include "engine/platform/application.hpp"
#include "engine/ui/ui.hpp"
#include "tests/engine/window/window_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

// An ASSERT in a helper ends only the helper, so a failed push is recorded but the test carries
// on.
void Push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

SDL_Event Key(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  return e;
}
SDL_Event Mouse(bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10;
  e.button.y = 10;
  return e;
}
SDL_Event Pad(SDL_GameControllerButton b, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  // The axis and removal events below use the same id, so all of them speak of one controller.
  e.cbutton.which = 7;
  e.cbutton.button = static_cast<Uint8>(b);
  return e;
}
SDL_Event Finger(bool down, float x, float y) {
  SDL_Event e{};
  e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
  e.tfinger.fingerId = 42;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Keeps the pause calls in order, so a repeated or missing call shows as well as a wrong value.
struct PauseProbe : public Behaviour {
  SL_COMPONENT(PauseProbe)
 public:
  std::vector<bool> calls;
  void OnApplicationPause(bool p) override { calls.push_back(p); }
  static void Reflect(Reflector<PauseProbe>&) {}
};

// Keyboard, mouse, game controller, touch and the script all arrive under the game's names.
TEST(WindowInput, EverySourceArrivesUnderTheSameNames) {
  testing::WindowFixture f;
  ASSERT_TRUE(f.Open()) << f.error;
  // A touch button over the right half of the screen.
  GameObject* canvas = f.world.CreateObject("Canvas");
  canvas->AddComponent<ui::Canvas>();
  GameObject* zoom = f.world.CreateObject("Zoom", &canvas->transform());
  auto* rt = zoom->AddComponent<ui::RectTransform>();
  rt->anchorMin = vec2(0.5f, 0);
  rt->anchorMax = vec2(1, 1);
  // No size beyond the anchors, so the button covers exactly the right half, where the touch at
  // 0.75 lands.
  rt->sizeDelta = vec2(0, 0);
  zoom->AddComponent<ui::Image>();
  zoom->AddComponent<ui::TouchButton>()->buttonName = "Zoom";
  test::ScratchDir scratch;
  auto path = scratch / "script.txt";
  std::ofstream(path) << "wait 12f\npress \"Reload\"\n";
  std::string error;
  ASSERT_TRUE(input::LoadScript(path.string(), error)) << error;
  f.Frame();

  struct Case {
    const char* label;
    const char* name;
    std::function<void()> press, release;
  };
  const Case cases[] = {
      {"keyboard", "Jump", [] { Push(Key(SDL_SCANCODE_SPACE, true)); },
       [] { Push(Key(SDL_SCANCODE_SPACE, false)); }},
      {"locked mouse", "Fire",
       [] {
         Cursor::setLockState(CursorLockMode::Locked);
         Push(Mouse(true));
       },
       [] { Push(Mouse(false)); }},
      {"controller", "Crouch", [] { Push(Pad(SDL_CONTROLLER_BUTTON_B, true)); },
       [] { Push(Pad(SDL_CONTROLLER_BUTTON_B, false)); }},
      {"touch", "Zoom", [] { Push(Finger(true, 0.75f, 0.5f)); },
       [] { Push(Finger(false, 0.75f, 0.5f)); }},
  };
  // Press and release get a frame each, since the down and up edges are asked for in the frame
  // that sees them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.press();
    f.Frame();
    EXPECT_TRUE(Input::GetButtonDown(c.name));
    c.release();
    f.Frame();
    EXPECT_TRUE(Input::GetButtonUp(c.name));
  }
  Cursor::setLockState(CursorLockMode::None);
  bool scripted = false;
  // One frame before the cases and two for each of the four make nine, so the 12-frame wait ends
  // within these six.
  for (int i = 0; i < 6 && !scripted; ++i) {
    f.Frame();
    scripted = Input::GetButtonDown("Reload");
  }
  EXPECT_TRUE(scripted);

  SDL_Event axis{};
  axis.type = SDL_CONTROLLERAXISMOTION;
  axis.caxis.which = 7;
  axis.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  // The top of SDL's 16-bit axis range, which must arrive as a full 1.0.
  axis.caxis.value = 32767;
  Push(axis);
  f.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Xbox R Trigger"), 1.0f);
  std::filesystem::remove(path);
}

TEST(WindowInput, FocusLossPausesAndReleasesAndUnpluggingReleases) {
  testing::WindowFixture f;
  ASSERT_TRUE(f.Open()) << f.error;
  auto* probe = f.world.CreateObject("probe")->AddComponent<PauseProbe>();
  Push(Key(SDL_SCANCODE_W, true));
  Push(Pad(SDL_CONTROLLER_BUTTON_A, true));
  f.Frame();
  ASSERT_GT(Input::GetAxis("Joystick Move Y"), 0.5f);
  ASSERT_TRUE(Input::GetButton("Jump"));

  // No button-up is sent: removal alone must release Jump, while W stays held for the focus check.
  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = 7;
  Push(removed);
  f.Frame();
  EXPECT_TRUE(Input::GetButtonUp("Jump"));

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Push(focus);
  f.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move Y"), 0.0f);  // the key-up was never seen
  EXPECT_EQ(probe->calls, std::vector<bool>{true});
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(focus);
  f.Frame();
  EXPECT_EQ(probe->calls, (std::vector<bool>{true, false}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_FALSE(f.Frame());
}

TEST(WindowBackend, NoDisplayIsReportedAndTheFrameCapHolds) {
  {
    testing::WindowFixture f;
    unsetenv("SDL_VIDEODRIVER");  // SDL would fall back to drawing nowhere
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(f.Open());
    EXPECT_NE(f.error.find("--headless"), std::string::npos) << f.error;
    EXPECT_EQ(f.ctx.backend, nullptr);
  }
  testing::WindowFixture f;
  ASSERT_TRUE(f.Open()) << f.error;
  Application::setTargetFrameRate(25);
  // The first call sets the starting point; the second must wait out 1/25 s, which is 0.04, with 1
  // ms of slack.
  f.ctx.backend->NextFrameTime();
  EXPECT_GE(f.ctx.backend->NextFrameTime(), 0.039f);  // never sooner than the cap allows
  Application::setTargetFrameRate(-1);
}

}  // namespace
}  // namespace eng
