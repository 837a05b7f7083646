/*
 * Turns pointer events and typed characters into control state, callbacks and visuals. Selectable
 * keeps the ids of the pointers pressing it, and the derived controls consult that list to ignore
 * releases and drags that did not begin on them. Button and InputField act on a release over the
 * control, while Slider follows the pointer from the press on. Slider values and field text are
 * corrected again in UpdateVisuals and Show, so public fields may be written directly in between.
 */
#include "engine/ui/controls.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/input.hpp"
#include "engine/ui/ui_system.hpp"

namespace eng::ui {

// ---- selectable --------------------------------------------------------------------------

Graphic* Selectable::target() const {
  if (targetGraphic) return targetGraphic.get();
  return GetComponent<Graphic>();
}

void Selectable::ApplyTint() {
  Graphic* g = target();
  if (!g) return;
  g->stateTint = !interactable ? disabledColor : pressed() ? pressedColor : normalColor;
}

void Selectable::OnPointerDown(const PointerData& p) {
  // An id is stored once, so the single erase on release really removes the pointer.
  if (std::find(pressers_.begin(), pressers_.end(), p.id) == pressers_.end())
    pressers_.push_back(p.id);
}

void Selectable::OnPointerUp(const PointerData& p, bool) {
  auto it = std::find(pressers_.begin(), pressers_.end(), p.id);
  if (it == pressers_.end()) return;
  pressers_.erase(it);
  if (pressers_.empty()) Released();
}

void Selectable::OnPointerCancel(const PointerData& p) {
  // The qualified call bypasses derived overrides: a cancelled press neither clicks a Button nor
  // focuses an InputField.
  Selectable::OnPointerUp(p, false);
}

void Selectable::OnDisable() {
  if (pressers_.empty()) return;
  // Cleared first, so pressed() is already false inside Released.
  pressers_.clear();
  Released();
}

// ---- button ------------------------------------------------------------------------------

void Button::Click() {
  if (interactable && isActiveAndEnabled()) onClick.Invoke();
}

void Button::OnPointerUp(const PointerData& p, bool over) {
  // Read before the base call, which removes the id from the list.
  bool mine = std::find(pressers_.begin(), pressers_.end(), p.id) != pressers_.end();
  Selectable::OnPointerUp(p, over);
  if (mine && over) Click();
}

// ---- slider ------------------------------------------------------------------------------

float Slider::Clean(float v) const {
  // The limits may be given in reverse, but std::clamp needs lo <= hi.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  if (std::fabs(maxValue - minValue) < 1e-12f) return 0;
  // The signed range also serves reversed limits: from 10 to 0, the value 7.5 gives -2.5 / -10 =
  // 0.25.
  return std::clamp((Clean(value) - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetValueWithoutNotify(float v) {
  value = Clean(v);
}

void Slider::SetValue(float v) {
  float before = value;
  value = Clean(v);
  // Compares cleaned values, so with wholeNumbers a drag from 2.2 to 2.4 stays at 2 and sends
  // nothing.
  if (value != before) onValueChanged.Invoke(Value(value));
}

void Slider::UpdateVisuals() {
  value = Clean(value);
  float n = normalizedValue();
  bool horizontal =
      direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  // Along the slider, in anchor space (y grows downwards).
  float from = 0, to = n;
  switch (direction) {
    case SliderDirection::LeftToRight:
      from = 0, to = n;
      break;
    case SliderDirection::RightToLeft:
      // The fill grows from the far edge: n = 0.25 covers 0.75 to 1, and the handle sits at 0.75.
      from = 1 - n, to = 1;
      break;
    case SliderDirection::BottomToTop:
      from = 1 - n, to = 1;
      break;
    case SliderDirection::TopToBottom:
      from = 0, to = n;
      break;
  }
  // The handle goes to the moving end of the fill, which is `to` when filling from 0 and `from`
  // otherwise.
  float at =
      (direction == SliderDirection::LeftToRight || direction == SliderDirection::TopToBottom)
          ? to
          : from;
  if (RectTransform* f = fillRect.get()) {
    f->anchorMin = horizontal ? vec2(from, 0) : vec2(0, from);
    f->anchorMax = horizontal ? vec2(to, 1) : vec2(1, to);
  }
  if (RectTransform* h = handleRect.get()) {
    h->anchorMin = horizontal ? vec2(at, 0) : vec2(0, at);
    h->anchorMax = horizontal ? vec2(at, 1) : vec2(1, at);
  }
}

void Slider::Track(vec2 screen) {
  RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->screenRect();
  float n = 0;
  switch (direction) {
    case SliderDirection::LeftToRight:
      n = r.width > 0 ? (screen.x - r.x) / r.width : 0;
      break;
    case SliderDirection::RightToLeft:
      n = r.width > 0 ? 1 - (screen.x - r.x) / r.width : 0;
      break;
    case SliderDirection::BottomToTop:
      // Measured up from the bottom edge: with y 100, height 200 and the pointer at 250, n is (300
      // - 250) / 200 = 0.25. A rectangle without height gives 0 rather than a division by zero.
      n = r.height > 0 ? (r.y + r.height - screen.y) / r.height : 0;
      break;
    case SliderDirection::TopToBottom:
      n = r.height > 0 ? (screen.y - r.y) / r.height : 0;
      break;
  }
  SetNormalizedValue(std::clamp(n, 0.0f, 1.0f));
}

void Slider::OnPointerDown(const PointerData& p) {
  Selectable::OnPointerDown(p);
  Track(p.position);
}

void Slider::OnPointerDrag(const PointerData& p) {
  if (std::find(pressers_.begin(), pressers_.end(), p.id) != pressers_.end()) Track(p.position);
}

// ---- input field -------------------------------------------------------------------------

namespace {
// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as
// one.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

std::string InputField::Limited(const std::string& t) const {
  if (characterLimit <= 0) return t;
  size_t count = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
      // The cut falls on the first byte of the character over the limit. With limit 1, "éa" is cut
      // at byte 2 and keeps the whole "é".
      if (count == static_cast<size_t>(characterLimit)) return t.substr(0, i);
      ++count;
    }
  }
  return t;
}

void InputField::SetTextWithoutNotify(const std::string& t) {
  text = Limited(t);
  Show();
}

void InputField::Show() {
  text = Limited(text);
  if (Text* t = textComponent.get()) t->text = text;
  if (GameObject* p = placeholder.get()) {
    bool want = text.empty() && !focused_;
    // Show runs on every Update, so SetActive is called only on a real change.
    if (p->activeSelf() != want) p->SetActive(want);
  }
}

void InputField::ActivateInputField() {
  if (focused_ || !interactable) return;
  focused_ = true;
  if (auto* ui = world().GetSystem<UISystem>()) ui->SetFocus(this);
  if (auto* in = Input::system()) {
    in->textInputWanted = true;
    typedFrame_ = in->frame();  // what was typed before the tap is not for this field
  }
  Show();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // An Enter in this frame's typing makes TakeTyping call this function again, hence the second
  // focus check below.
  TakeTyping();
  if (!focused_) return;  // the typing itself ended the edit
  // Cleared before the callback, so a handler that deactivates the field again returns early and
  // onEndEdit is not repeated.
  focused_ = false;
  if (auto* ui = world().GetSystem<UISystem>(); ui && ui->focused() == this) ui->SetFocus(nullptr);
  if (auto* in = Input::system()) in->textInputWanted = false;
  Show();
  onEndEdit.Invoke(Value(text));
}

void InputField::OnPointerUp(const PointerData& p, bool over) {
  bool mine = std::find(pressers_.begin(), pressers_.end(), p.id) != pressers_.end();
  Selectable::OnPointerUp(p, over);
  if (mine && over) ActivateInputField();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::Update() {
  TakeTyping();
  Show();
}

// This frame's typing, once: from Update, or earlier when a tap elsewhere ends the edit
// in the same frame, so those characters still count.
void InputField::TakeTyping() {
  input::InputSystem* in = Input::system();
  if (!focused_ || !in || typedFrame_ == in->frame()) return;
  // Marked before the characters are handled, since ending the edit below comes back here through
  // DeactivateInputField and must not take them twice.
  typedFrame_ = in->frame();
  const std::string& typed = in->inputString();
  std::string before = text;
  bool end = false;
  for (size_t i = 0; i < typed.size() && !end; ++i) {
    char c = typed[i];
    if (c == '\b') {
      // Backspace removes a whole character: the continuation bytes first, then the lead byte.
      while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
      if (!text.empty()) text.pop_back();
    } else if (c == '\n' || c == '\r') {
      end = true;
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      unsigned char u = static_cast<unsigned char>(c);
      // The lead byte gives the sequence length. substr shortens a sequence cut off at the end of
      // the input, and `i` advances by what was actually taken.
      size_t len = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC0 ? 2 : 1;
      std::string ch = typed.substr(i, len);
      i += ch.size() - 1;
      if (characterLimit <= 0 || CodePoints(text) < static_cast<size_t>(characterLimit)) text += ch;
    }
  }
  // Sent once for the net change, so a letter typed and erased in one frame sends nothing. It
  // comes before onEndEdit.
  if (text != before) onValueChanged.Invoke(Value(text));
  if (end) DeactivateInputField();
}

}  // namespace eng::ui
