/*
 * Sends taps, drags and several fingers at once through the UI fixture and checks which element
 * receives them and what the game reads as input. Touches are queued with an id per finger and
 * take effect in the next Frame, which is why checks follow a Frame or a Tap. Buttons report
 * through a click counter, while the stick, fire button and look pad are read back through the
 * global Input axes and buttons. The last tests cover the immediate GUI list and drawing without a
 * screen.
 */
#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "tests/engine/ui/ui_fixture.hpp"

namespace eng::ui {
namespace {

using input::PointerEvent;
using testing::UiFixture;

// The Image gives the button a picture to be hit and tinted. The listener copies the pointer, so
// the counter must stay alive as long as clicks can arrive.
Button* MakeButton(UiFixture& f, const char* name, vec2 pos, vec2 size, int* clicks,
                   GameObject* parent = nullptr) {
  GameObject* go = f.Box(name, pos, size, parent);
  go->AddComponent<Image>();
  auto* b = go->AddComponent<Button>();
  b->onClick.AddListener([clicks] { ++*clicks; });
  return b;
}

TEST(HitTesting, TopmostInteractableElementTakesThePress) {
  UiFixture f;
  int below = 0, above = 0, other = 0;
  // Under spans x 100 to 400 and Over spans 200 to 500 at the same height, so x 250 hits both, 120
  // just Under and 450 just Over.
  Button* under = MakeButton(f, "Under", {100, 100}, {300, 100}, &below);
  Button* over = MakeButton(f, "Over", {200, 100}, {300, 100}, &above);  // later sibling: on top
  GameObject* hidden = f.Box("Hidden", {0, 600}, {400, 200});
  // The position is relative to the parent, which puts this button at y 600 to 800 on screen.
  MakeButton(f, "InHidden", {0, 0}, {400, 200}, &other, hidden);
  GameObject* label = f.Box("Label", {100, 100}, {50, 50});
  label->AddComponent<Text>()->text = "does not take pointers";

  f.Tap({250, 150});  // both buttons there: the upper one
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  f.Tap({120, 120});  // only the lower one there; the text over it is no target
  EXPECT_EQ(below, 1);

  over->interactable = false;  // a disabled control lets the press through
  f.Tap({250, 150});
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 2);

  over->interactable = true;
  over->gameObject()->SetActive(false);
  f.Tap({450, 150});  // only the hidden one was there
  EXPECT_EQ(above, 1);

  hidden->SetActive(false);  // a hidden parent hides its children from pointers
  f.Tap({100, 700});
  EXPECT_EQ(other, 0);
  hidden->SetActive(true);
  f.Tap({100, 700});
  EXPECT_EQ(other, 1);
  (void)under;
}

TEST(HitTesting, PanelsCoverWhatIsBehindThem) {
  UiFixture f;
  int clicks = 0;
  MakeButton(f, "Behind", {0, 0}, {500, 500}, &clicks);
  // The panel covers the button up to 300 on both axes, leaving (400, 400) open. It has no handler
  // of its own; its Image alone stops the press.
  GameObject* panel = f.Box("Panel", {0, 0}, {300, 300});
  auto* bg = panel->AddComponent<Image>();
  f.Tap({100, 100});
  EXPECT_EQ(clicks, 0);
  f.Tap({400, 400});
  EXPECT_EQ(clicks, 1);
  bg->raycastTarget = false;  // a picture that lets pointers through
  f.Tap({100, 100});
  EXPECT_EQ(clicks, 2);
}

TEST(Button, ClicksOnReleaseInsideAndTintsWhilePressed) {
  UiFixture f;
  int clicks = 0;
  Button* b = MakeButton(f, "B", {0, 0}, {200, 100}, &clicks);
  b->pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
  f.Touch(0, PointerEvent::Kind::Down, {50, 50});
  f.Frame();
  EXPECT_TRUE(b->pressed());
  b->ApplyTint();  // a drawn UI frame does this; headless nothing shows it
  EXPECT_EQ(b->target()->drawColor(), Color(0.5f, 0.5f, 0.5f, 1));
  // The move and the release are queued in the same frame, so the release has to be judged at its
  // own position.
  f.Touch(0, PointerEvent::Kind::Move, {500, 500});
  f.Touch(0, PointerEvent::Kind::Up, {500, 500});
  f.Frame();
  EXPECT_EQ(clicks, 0);  // slid off before letting go
  EXPECT_FALSE(b->pressed());
  f.Tap({50, 50});
  EXPECT_EQ(clicks, 1);
  b->interactable = false;
  // Disabling blocks a click made from code as well as one made by a finger.
  b->Click();
  b->ApplyTint();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->target()->drawColor(), b->disabledColor);
}

// A stick zone and a fire button far enough apart for two fingers. The knob is a child of the
// ring, so moving the ring carries the knob along. The fixture is declared first because the
// constructor body builds everything in its world.
struct Controls {
  UiFixture f;
  Joystick* stick;
  TouchButton* fire;
  Controls() {
    GameObject* zone = f.Box("Stick", {0, 580}, {500, 500});
    zone->AddComponent<Image>();
    stick = zone->AddComponent<Joystick>();
    GameObject* ring = f.world.CreateObject("Ring", &zone->transform());
    auto* rrt = ring->AddComponent<RectTransform>();
    rrt->sizeDelta = {200, 200};
    // Without this the ring would lie over the zone and could take the press meant for the stick.
    ring->AddComponent<Image>()->raycastTarget = false;
    GameObject* knob = f.world.CreateObject("Knob", &ring->transform());
    knob->AddComponent<RectTransform>()->sizeDelta = {80, 80};
    stick->background = Ref<RectTransform>(rrt);
    stick->handle = Ref<RectTransform>(knob->GetComponent<RectTransform>());
    // The finger's offset from the centre is divided by this, so 100 pixels gives a full axis.
    stick->movementRange = 100;
    GameObject* btn = f.Box("Fire", {1600, 700}, {200, 200});
    btn->AddComponent<Image>();
    fire = btn->AddComponent<TouchButton>();
    fire->buttonName = "Fire";
  }
};

TEST(TouchControls, StickAndButtonWithTwoFingersAtOnce) {
  Controls c;
  auto& f = c.f;
  f.Touch(0, PointerEvent::Kind::Down, {250, 830});  // the stick's centre
  f.Frame();
  f.Touch(0, PointerEvent::Kind::Move, {250, 730});  // up by the full range
  f.Touch(1, PointerEvent::Kind::Down, {1700, 800});
  f.Frame();
  // Screen y grows downwards while the axis grows upwards: moving from 830 to 730 reads as +1, yet
  // the knob's own position is -100.
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move Y"), 1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move X"), 0.0f);
  EXPECT_TRUE(Input::GetButtonDown("Fire"));
  EXPECT_EQ(c.stick->handle->anchoredPosition, vec2(0, -100));

  // The offset is 300 against a range of 100, so the axis stops at 1.
  f.Touch(0, PointerEvent::Kind::Move, {550, 830});  // past the range to the right: clamped
  f.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move X"), 1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move Y"), 0.0f);
  EXPECT_TRUE(Input::GetButton("Fire"));

  f.Touch(1, PointerEvent::Kind::Up, {1700, 800});
  f.Frame();
  EXPECT_TRUE(Input::GetButtonUp("Fire"));
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move X"), 1.0f);  // the stick finger stays
  f.Touch(0, PointerEvent::Kind::Up, {550, 830});
  f.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move X"), 0.0f);
  EXPECT_EQ(c.stick->handle->anchoredPosition, vec2(0, 0));
}

TEST(TouchControls, NothingStaysHeldWhenControlsVanishOrFingersAreLost) {
  Controls c;
  auto& f = c.f;
  // 50 pixels right of the centre at x 250 gives an axis of 0.5, above the 0.4 asked for below.
  f.Touch(0, PointerEvent::Kind::Down, {300, 830});
  f.Touch(1, PointerEvent::Kind::Down, {1700, 800});
  f.Frame();
  ASSERT_TRUE(Input::GetButton("Fire"));
  ASSERT_GT(Input::GetAxis("Joystick Move X"), 0.4f);
  c.fire->gameObject()->SetActive(false);  // the HUD hides the fire button mid-press
  c.stick->SetEnabled(false);
  // Neither finger has lifted, so the release has to come from the controls going away.
  f.Frame();
  EXPECT_FALSE(Input::GetButton("Fire"));
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move X"), 0.0f);

  c.fire->gameObject()->SetActive(true);
  c.stick->SetEnabled(true);
  // New finger ids, because 0 and 1 were never lifted.
  f.Touch(2, PointerEvent::Kind::Down, {1700, 800});
  f.Touch(3, PointerEvent::Kind::Down, {200, 830});
  f.Frame();
  ASSERT_TRUE(Input::GetButton("Fire"));
  f.in->QueueFocus(false);  // the app loses focus with both fingers down
  f.Frame();
  EXPECT_FALSE(Input::GetButton("Fire"));
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move X"), 0.0f);
}

TEST(TouchControls, FloatingStickStartsWhereTheFingerLands) {
  Controls c;
  auto& f = c.f;
  c.stick->mode = JoystickMode::Floating;
  f.Touch(0, PointerEvent::Kind::Down, {100, 650});
  f.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move X"), 0.0f);
  // The ring moves by the landing point minus the zone's centre: (100 - 250, 650 - 830). The axis
  // stays at 0 because the finger is now the centre.
  EXPECT_EQ(c.stick->background->anchoredPosition, vec2(-150, -180));
  f.Touch(0, PointerEvent::Kind::Move, {150, 650});
  f.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Joystick Move X"), 0.5f);
  f.Touch(0, PointerEvent::Kind::Up, {150, 650});
  f.Frame();
  EXPECT_EQ(c.stick->background->anchoredPosition, vec2(0, 0));
}

TEST(TouchControls, LookPadDragGivesMouseDeltas) {
  UiFixture f;
  GameObject* pad = f.Box("Look", {960, 0}, {960, 1080});
  // A fully transparent picture still takes touches, so the pad works without being seen.
  pad->AddComponent<Image>()->color = Color::clear();
  pad->AddComponent<TouchPad>()->sensitivity = 0.1f;
  f.Touch(4, PointerEvent::Kind::Down, {1200, 500});
  f.Frame();
  f.Touch(4, PointerEvent::Kind::Move, {1230, 480});
  // Both moves fall in one frame and add up: 50 pixels right and 30 up, times 0.1, give 5 and 3.
  f.Touch(4, PointerEvent::Kind::Move, {1250, 470});
  f.Frame();
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), 5.0f, 1e-4);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), 3.0f, 1e-4);  // dragging up looks up
  // The finger is still down but did not move, so the delta must fall back to 0 instead of
  // repeating.
  f.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse X"), 0.0f);
}

struct Hud : public Behaviour {
  SL_COMPONENT(Hud)
 public:
  void OnGUI() override {
    // The depth applies to the calls after it: the label is recorded at 2 and the box at 1, and
    // the higher depth is listed first.
    GUI::setDepth(2);
    GUI::Label(Rect(5, 40, 100, 25), "FPS :60");
    GUI::setDepth(1);
    GUI::Box(Rect(0, 0, 10, 10));
  }
  static void Reflect(Reflector<Hud>&) {}
};

TEST(Gui, ImmediateLabelsAreRecordedHeadlessInDepthOrder) {
  UiFixture f;
  f.world.CreateObject("hud")->AddComponent<Hud>();
  f.Frame();
  f.ui->Draw(false);  // the renderer's UI frame; headless it still collects
  ASSERT_EQ(f.ui->lastGui().size(), 2u);
  EXPECT_EQ(f.ui->lastGui()[0].text, "FPS :60");
  EXPECT_EQ(f.ui->lastGui()[0].depth, 2);
  EXPECT_EQ(f.ui->lastGui()[0].rect, Rect(5, 40, 100, 25));
}

// Headless the UI frame shows nothing, so it neither lays out again nor tints; taps still land
// where BeginFrame laid things out.
TEST(Gui, HeadlessUiFrameDoesNoScreenWork) {
  UiFixture f;
  int clicks = 0;
  Button* b = MakeButton(f, "B", {0, 0}, {200, 100}, &clicks);
  b->pressedColor = Color(0.5f, 0.5f, 0.5f, 1);
  // Taken before the press, so that a tint applied by Draw(false) would show as a difference.
  Color shown = b->target()->drawColor();
  f.Touch(0, PointerEvent::Kind::Down, {50, 50});
  f.Frame();
  b->target()->rectTransform()->anchoredPosition = vec2(400, 0);  // game code moves it
  f.ui->Draw(false);
  EXPECT_TRUE(b->pressed());
  EXPECT_EQ(b->target()->drawColor(), shown);
  // The position has changed but no layout has run since, so the old rectangle is still in force.
  EXPECT_EQ(b->target()->screenRect(), Rect(0, 0, 200, 100));
  f.Touch(0, PointerEvent::Kind::Up, {50, 50});
  // This frame lays out first, moving the button to x 400 to 600, so the release at x 50 falls
  // outside it.
  f.Frame();
  EXPECT_EQ(clicks, 0);  // the button had moved away by the time the finger lifted
  f.Tap({450, 50});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace eng::ui
