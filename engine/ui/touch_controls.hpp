// On-screen controls that feed the input service's named buttons and axes, so game code
// reads a touch the same way as a key or a controller: Input::GetButton("Fire").
#pragma once

#include <string>

#include "engine/ui/controls.hpp"

namespace eng::ui {

// Holds a named button while pressed (any number of fingers may hold it).
class TouchButton : public Selectable {
  SL_COMPONENT(TouchButton)
 public:
  std::string buttonName = "Fire";
  void OnPointerDown(const PointerData& p) override;
  static void Reflect(Reflector<TouchButton>& r) {
    r.Base<Selectable>().Field("buttonName", &TouchButton::buttonName);
  }

 protected:
  void Released() override;
};

enum class JoystickMode { Fixed = 0, Floating = 1 };

// A stick: its rectangle is the touch area; `background` is the ring and `handle` the knob
// (a child of the background, anchored at its centre). Fixed sticks measure from the ring's
// resting place; floating ones move the ring to where the finger lands. The axes read
// -1..1, up and right positive, full at movementRange canvas units from the centre.
class Joystick : public Selectable {
  SL_COMPONENT(Joystick)
 public:
  std::string horizontalAxis = "Joystick Move X";
  std::string verticalAxis = "Joystick Move Y";
  JoystickMode mode = JoystickMode::Fixed;
  float movementRange = 100;
  Ref<RectTransform> background;
  Ref<RectTransform> handle;

  vec2 value() const { return value_; }
  void OnPointerDown(const PointerData& p) override;
  void OnPointerDrag(const PointerData& p) override;
  void OnPointerUp(const PointerData& p, bool over) override;
  void OnPointerCancel(const PointerData& p) override { OnPointerUp(p, false); }

  static void Reflect(Reflector<Joystick>& r) {
    r.Base<Selectable>()
        .Field("horizontalAxis", &Joystick::horizontalAxis)
        .Field("verticalAxis", &Joystick::verticalAxis)
        .Field("mode", &Joystick::mode)
        .Field("movementRange", &Joystick::movementRange)
        .Field("background", &Joystick::background)
        .Field("handle", &Joystick::handle);
  }

 protected:
  void Released() override;

 private:
  void Track(vec2 screen);
  int finger_ = -999;
  vec2 centre_{0, 0};  // screen pixels
  vec2 value_{0, 0};
  vec2 restBackground_{0, 0}, restHandle_{0, 0};
  bool haveRest_ = false;
};

// A look pad: a drag anywhere on it turns into per-frame deltas of "Mouse X" / "Mouse Y"
// (sensitivity axis units per canvas unit, up and right positive).
class TouchPad : public Selectable {
  SL_COMPONENT(TouchPad)
 public:
  std::string horizontalAxis = "Mouse X";
  std::string verticalAxis = "Mouse Y";
  float sensitivity = 0.05f;
  void OnPointerDown(const PointerData& p) override;
  void OnPointerDrag(const PointerData& p) override;
  void OnPointerUp(const PointerData& p, bool over) override;
  void OnPointerCancel(const PointerData& p) override { OnPointerUp(p, false); }
  static void Reflect(Reflector<TouchPad>& r) {
    r.Base<Selectable>()
        .Field("horizontalAxis", &TouchPad::horizontalAxis)
        .Field("verticalAxis", &TouchPad::verticalAxis)
        .Field("sensitivity", &TouchPad::sensitivity);
  }

 protected:
  void Released() override { finger_ = -999; }

 private:
  int finger_ = -999;
};

}  // namespace eng::ui

namespace eng {
using ui::Joystick;
using ui::JoystickMode;
using ui::TouchButton;
using ui::TouchPad;
}  // namespace eng
