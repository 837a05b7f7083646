/*
 * Translates presses and drags on on-screen controls into virtual buttons, virtual axes and axis
 * deltas of the input system. The stick and the look pad each follow a single finger, with -999
 * meaning none, and ignore drags from others. Pixel distances are divided by the canvas scale
 * first, so a control responds to the same travel in canvas units at different resolutions.
 */
#include "engine/ui/touch_controls.hpp"

#include <algorithm>

#include "engine/input/input.hpp"

namespace eng::ui {

namespace {
// On-screen controls are input sources of their own, apart from the script's.
uint64_t Owner(const Component* c) {
  // The creation number tells controls apart, so two buttons bound to one name report under
  // different owners.
  return (1ull << 40) | c->creationSeq();
}
vec2 PixelsPerUnit(const Component* c) {
  RectTransform* rt = c->GetComponentInParent<RectTransform>();
  vec2 k = rt ? rt->pixelsPerUnit() : vec2(1, 1);
  // Callers divide by this, so mirrored scales lose their sign and zero is kept out.
  return glm::max(glm::abs(k), vec2(1e-6f));
}
}  // namespace

// ---- touch button ------------------------------------------------------------------------

void TouchButton::OnPointerDown(const PointerData& p) {
  Selectable::OnPointerDown(p);
  if (auto* in = Input::system()) in->SetVirtualButton(buttonName, Owner(this), true);
}

void TouchButton::Released() {
  if (auto* in = Input::system()) in->SetVirtualButton(buttonName, Owner(this), false);
}

// ---- stick -------------------------------------------------------------------------------

void Joystick::OnPointerDown(const PointerData& p) {
  Selectable::OnPointerDown(p);
  if (finger_ != -999) return;  // one finger steers it
  finger_ = p.id;
  // Rest places are taken once, at the first steering press, while both parts have not yet been
  // moved by it. Released puts them back there.
  if (!haveRest_) {
    if (background) restBackground_ = background->anchoredPosition;
    if (handle) restHandle_ = handle->anchoredPosition;
    haveRest_ = true;
  }
  RectTransform* zone = GetComponent<RectTransform>();
  Rect base = background ? background->screenRect() : zone ? zone->screenRect() : Rect();
  // A floating stick starts at value zero because its centre is the finger itself. With the ring's
  // centre at 200, the finger at 260 and 2 pixels per unit, the ring moves 30 units.
  if (mode == JoystickMode::Floating) {
    centre_ = p.position;
    if (background) {
      background->anchoredPosition =
          restBackground_ + (p.position - base.center()) / PixelsPerUnit(this);
    }
  } else {
    centre_ = base.center();
  }
  Track(p.position);
}

void Joystick::OnPointerDrag(const PointerData& p) {
  if (p.id == finger_) Track(p.position);
}

void Joystick::OnPointerUp(const PointerData& p, bool over) {
  Selectable::OnPointerUp(p, over);
  if (p.id == finger_) Released();  // another finger resting on it does not hold it
}

void Joystick::Track(vec2 screen) {
  vec2 offset = (screen - centre_) / PixelsPerUnit(this);
  float range = std::max(1e-3f, movementRange);
  float len = glm::length(offset);
  // Limiting the length rather than each component keeps the direction. With range 100, an offset
  // of 150 to the right becomes 100 and reads 1.
  if (len > range) offset *= range / len;
  value_ = vec2(offset.x / range, -offset.y / range);
  if (handle) handle->anchoredPosition = restHandle_ + offset;
  if (auto* in = Input::system()) {
    in->SetVirtualAxis(horizontalAxis, Owner(this), value_.x);
    in->SetVirtualAxis(verticalAxis, Owner(this), value_.y);
  }
}

void Joystick::Released() {
  finger_ = -999;
  value_ = vec2(0);
  // Before any press the stored rest places are zero, and applying them would move the parts.
  if (haveRest_) {
    if (background) background->anchoredPosition = restBackground_;
    if (handle) handle->anchoredPosition = restHandle_;
  }
  if (auto* in = Input::system()) in->ReleaseVirtual(Owner(this));
}

// ---- look pad ----------------------------------------------------------------------------

void TouchPad::OnPointerDown(const PointerData& p) {
  Selectable::OnPointerDown(p);
  if (finger_ == -999) finger_ = p.id;
}

void TouchPad::OnPointerUp(const PointerData& p, bool over) {
  Selectable::OnPointerUp(p, over);
  if (p.id == finger_) finger_ = -999;
}

void TouchPad::OnPointerDrag(const PointerData& p) {
  if (p.id != finger_) return;
  // At 2 pixels per unit and sensitivity 0.05, a 20 pixel move adds 0.5 to the axis. Vertical is
  // negated since screen y runs down.
  vec2 d = p.delta / PixelsPerUnit(this);
  if (auto* in = Input::system()) {
    in->AddAxisDelta(horizontalAxis, d.x * sensitivity);
    in->AddAxisDelta(verticalAxis, -d.y * sensitivity);
  }
}

}  // namespace eng::ui
