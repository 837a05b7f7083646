/*
 * Drives a slider and text fields with queued touches, keys and text, then runs a frame so the
 * controls take them in. The checks cover the control's value, the callbacks it fires, and what
 * the other input and visuals do meanwhile.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.hpp"

namespace eng::ui {
namespace {

using input::PointerEvent;
using testing::UiFixture;

TEST(Slider, PressAndDragSetTheValueAndMoveTheFill) {
  UiFixture f;
  GameObject* go = f.Box("Sensitivity", {100, 100}, {400, 40});
  go->AddComponent<Image>();
  auto* s = go->AddComponent<Slider>();
  GameObject* fill = f.world.CreateObject("Fill", &go->transform());
  auto* frt = fill->AddComponent<RectTransform>();
  frt->sizeDelta = {0, 0};
  // The fill lies over the slider, so it must not take the press meant for it.
  fill->AddComponent<Image>()->raycastTarget = false;
  s->fillRect = Ref<RectTransform>(frt);
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](const Value& v) {
    // Starts at a value no check expects, so a failed conversion would show in seen.
    float x = -1;
    ValueAs(v, x);
    seen.push_back(x);
  });

  // The slider spans x from 100 to 500, so x 400 gives (400 - 100) / 400 = 0.75.
  f.Touch(0, PointerEvent::Kind::Down, {400, 120});
  f.Frame();
  EXPECT_FLOAT_EQ(s->value, 0.75f);
  f.Touch(0, PointerEvent::Kind::Move, {50, 120});  // past the left end
  f.Frame();
  EXPECT_FLOAT_EQ(s->value, 0.0f);
  f.Touch(0, PointerEvent::Kind::Up, {50, 120});
  f.Frame();
  // Two entries: the release at the same place adds none.
  EXPECT_EQ(seen, (std::vector<float>{0.75f, 0.0f}));

  // A quarter of the 400 pixel width makes the fill 100 wide. Layout has to run before screenRect
  // shows it.
  s->SetValueWithoutNotify(0.25f);
  f.ui->Layout();
  EXPECT_EQ(frt->screenRect(), Rect(100, 100, 100, 40));
  EXPECT_EQ(seen.size(), 2u);

  s->minValue = 0;
  s->maxValue = 10;
  s->wholeNumbers = true;
  s->direction = SliderDirection::BottomToTop;
  // Whole numbers turn 3.4 into 3, and 42 is clamped to the maximum of 10.
  s->SetValue(3.4f);
  EXPECT_FLOAT_EQ(s->value, 3.0f);
  s->SetValue(42);
  EXPECT_FLOAT_EQ(s->value, 10.0f);
}

TEST(InputField, TypingWithALimitAndEndingTheEdit) {
  UiFixture f;
  GameObject* go = f.Box("Name", {100, 100}, {400, 60});
  go->AddComponent<Image>();
  auto* field = go->AddComponent<InputField>();
  GameObject* label = f.Box("Label", {0, 0}, {400, 60}, go);
  field->textComponent = Ref<Text>(label->AddComponent<Text>());
  GameObject* hint = f.Box("Hint", {0, 0}, {400, 60}, go);
  hint->AddComponent<Text>()->text = "Your name";
  field->placeholder = Ref<GameObject>(hint);
  field->characterLimit = 5;
  std::string ended;
  field->onEndEdit.AddListener([&](const Value& v) { ValueAs(v, ended); });

  f.Frame();
  EXPECT_TRUE(hint->activeSelf());
  f.Tap({200, 130});
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(f.in->textInputWanted);  // the window opens text entry (the phone's keyboard)
  EXPECT_FALSE(hint->activeSelf());
  f.in->QueueText("Zoë");
  f.Frame();
  // Starting from three characters, "ll" fills the field and "e" is dropped; two backspaces return
  // to "Zoë", then "xy" fits and "z" is dropped. Counting UTF-8 bytes would go wrong, as ë takes
  // two.
  f.in->QueueText("lle\b\bxyz");  // five characters at most, counted as characters
  f.Frame();
  EXPECT_EQ(field->text, "Zoëxy");
  EXPECT_EQ(label->GetComponent<Text>()->text, "Zoëxy");
  // A newline ends the edit, which also passes the final text to onEndEdit.
  f.in->QueueText("\n");
  f.Frame();
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(f.in->textInputWanted);
  EXPECT_EQ(ended, "Zoëxy");

  // A text set by code is cut to the limit too; tapping elsewhere ends typing.
  field->text = "Player Number One";
  f.Frame();
  EXPECT_EQ(field->text, "Playe");
  f.Tap({200, 130});
  ASSERT_TRUE(field->isFocused());
  f.Tap({1000, 900});
  EXPECT_FALSE(field->isFocused());
}

TEST(InputField, KeysTypedIntoAFieldPressNoGameButtons) {
  UiFixture f;
  GameObject* go = f.Box("Name", {100, 100}, {400, 60});
  go->AddComponent<Image>();
  auto* field = go->AddComponent<InputField>();
  f.Tap({200, 130});
  ASSERT_TRUE(field->isFocused());
  f.in->QueueKey("P", true);  // "P" pauses the game, but not while typing a name
  f.in->QueueText("p");
  f.Frame();
  EXPECT_FALSE(f.in->GetButton("Pause"));
  EXPECT_EQ(field->text, "p");
  // The press was never seen as a button press, so its release must not count as one either.
  f.in->QueueKey("P", false);
  f.Frame();
  EXPECT_FALSE(f.in->GetButtonUp("Pause"));
}

}  // namespace
}  // namespace eng::ui
