// Controls: buttons, sliders and text fields. They take pointers (a finger or the free mouse)
// through the UI event system: a press goes to the topmost interactable control under it and
// stays with it until released, so several fingers can work several controls at once.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/value.hpp"
#include "engine/ui/graphic.hpp"

namespace eng::ui {

struct PointerData {
  int id = 0;
  vec2 position{0, 0};       // screen pixels
  vec2 delta{0, 0};          // since the last event of this pointer
  vec2 pressPosition{0, 0};  // where it went down
};

// Implemented by everything that takes pointers.
class PointerTarget {
 public:
  virtual ~PointerTarget() = default;
  // False while not interactable: pointers then pass through to what lies beneath.
  virtual bool AcceptsPointers() const = 0;
  virtual void OnPointerDown(const PointerData&) {}
  virtual void OnPointerDrag(const PointerData&) {}
  // `over`: released over the control it went down on.
  virtual void OnPointerUp(const PointerData&, bool over) {}
  virtual void OnPointerCancel(const PointerData&) {}
};

// A control with an interactable switch that tints its graphic by state.
class Selectable : public Behaviour, public PointerTarget {
  SL_COMPONENT(Selectable)
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // default: the graphic on the same object
  Color normalColor = Color::white();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool AcceptsPointers() const override { return interactable && isActiveAndEnabled(); }
  bool pressed() const { return !pressers_.empty(); }
  Graphic* target() const;
  void ApplyTint();  // the UI does it every frame before drawing
  void OnPointerDown(const PointerData& p) override;
  void OnPointerUp(const PointerData& p, bool over) override;
  void OnPointerCancel(const PointerData& p) override;
  void OnDisable() override;

  static void Reflect(Reflector<Selectable>& r) {
    r.Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor);
  }

 protected:
  virtual void Released() {}  // the last press ended, however it ended
  std::vector<int> pressers_;
};

// Clicks when a press is released over it. Scene data binds onClick to methods by name.
class Button : public Selectable {
  SL_COMPONENT(Button)
 public:
  Event onClick;
  // The "go back" control of its panel: Esc, a controller's B and the phone's back key
  // click the topmost reachable one.
  bool cancel = false;
  void Click();  // as if tapped (nothing when not interactable)
  void OnPointerUp(const PointerData& p, bool over) override;
  static void Reflect(Reflector<Button>& r) {
    r.Base<Selectable>()
        .Field("onClick", &Button::onClick)
        .Field("cancel", &Button::cancel)
        .Method("Click", &Button::Click);
  }
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

// A value between minValue and maxValue set by pressing or dragging along the control.
// fillRect and handleRect (optional children) are re-anchored to show the value.
class Slider : public Selectable {
  SL_COMPONENT(Slider)
 public:
  float minValue = 0, maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Event onValueChanged;  // called with the new value

  float normalizedValue() const;
  void SetValue(float v);  // clamps, rounds, and calls onValueChanged when it changed
  void SetValueWithoutNotify(float v);
  void SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }
  void UpdateVisuals();  // the UI does it every frame before its layout
  void OnPointerDown(const PointerData& p) override;
  void OnPointerDrag(const PointerData& p) override;

  static void Reflect(Reflector<Slider>& r) {
    r.Base<Selectable>()
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("direction", &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Method("SetValue", &Slider::SetValue);
  }

 private:
  void Track(vec2 screen);
  float Clean(float v) const;
};

// A line of text the player types. Tapping it starts typing (the on-screen keyboard on
// phones); Return or tapping elsewhere ends it. characterLimit counts characters (0 = none).
class InputField : public Selectable {
  SL_COMPONENT(InputField)
 public:
  std::string text;
  int characterLimit = 0;
  Ref<Text> textComponent;      // shows the text
  Ref<GameObject> placeholder;  // shown while the text is empty and not being typed
  Event onValueChanged;         // with the new text, on every change by typing
  Event onEndEdit;              // with the text, when typing ends

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  void SetTextWithoutNotify(const std::string& t);
  // The text cut to characterLimit characters (never inside a UTF-8 sequence).
  std::string Limited(const std::string& t) const;

  void Update() override;
  void OnDisable() override;
  void OnPointerUp(const PointerData& p, bool over) override;

  static void Reflect(Reflector<InputField>& r) {
    r.Base<Selectable>()
        .Field("text", &InputField::text)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit);
  }

 private:
  void Show();
  void TakeTyping();
  bool focused_ = false;
  uint64_t typedFrame_ = 0;  // the input frame whose typing was taken
};

}  // namespace eng::ui

namespace eng {
using ui::Button;
using ui::InputField;
using ui::Selectable;
using ui::Slider;
using ui::SliderDirection;
}  // namespace eng
