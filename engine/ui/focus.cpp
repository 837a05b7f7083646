// Moving among controls without a pointer: keyboard, controller and the phone's back key.
#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_system.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

namespace eng::ui {

namespace {
vec2 Centre(const Selectable* s) {
  const RectTransform* rt = s->GetComponent<RectTransform>();
  if (!rt) return vec2(0);
  Rect r = rt->screenRect();
  return vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}
}  // namespace

// Casts a ray at the control's centre and requires the control itself to be hit, so one whose
// centre is covered, say by a dialog, drops out of key navigation.
bool UISystem::Reachable(Selectable* s) {
  if (!s || !s->AcceptsPointers()) return false;
  const RectTransform* rt = s->GetComponent<RectTransform>();
  if (!rt || rt->screenRect().width <= 0 || rt->screenRect().height <= 0) return false;
  return Raycast(Centre(s)) == static_cast<PointerTarget*>(s);
}

// Builds reading order: sort by height on screen, cut into rows, then sort each row from left to
// right.
std::vector<Selectable*> UISystem::FocusOrder() {
  std::vector<Selectable*> all;
  for (Selectable* s : world_.FindObjectsOfType<Selectable>())
    if (Reachable(s)) all.push_back(s);
  std::stable_sort(all.begin(), all.end(),
                   [](Selectable* a, Selectable* b) { return Centre(a).y < Centre(b).y; });
  // Rows: controls whose centres lie within 1/40 of the screen height of the row's first.
  float tolerance = std::max(8.0f, static_cast<float>(Screen::height()) / 40.0f);
  size_t begin = 0;
  // Runs one step past the end so the last row is sorted too. On a 1080 pixel high screen the
  // tolerance is 27: centres at 100 and 120 share a row, while 130 starts a new one.
  for (size_t i = 1; i <= all.size(); ++i) {
    if (i < all.size() && Centre(all[i]).y - Centre(all[begin]).y <= tolerance) continue;
    std::stable_sort(all.begin() + long(begin), all.begin() + long(i),
                     [](Selectable* a, Selectable* b) { return Centre(a).x < Centre(b).x; });
    begin = i;
  }
  return all;
}

void UISystem::SetFocusedControl(Selectable* s) {
  navFocus_ = Ref<Selectable>(s);
  keyboardMode_ = s != nullptr;
}

// Handles one action per call: back goes before press, press before Tab, and Tab before a
// direction.
void UISystem::Navigate() {
  input::InputSystem* in = Input::system();
  if (!in) return;
  // A finger or the free mouse takes over from the keys.
  if (!in->pointerEvents().empty()) keyboardMode_ = false;
  if (focused_ || Cursor::lockState() == CursorLockMode::Locked) return;
  // Turns a held button into a single press by comparing it with the state stored at the previous
  // call.
  auto pad = [&](const char* part) {
    bool held = in->GetControllerButton(part);
    bool& was = padHeld_[part];
    bool down = held && !was;
    was = held;
    return down;
  };
  // All six are sampled up front; inside the || tests below, short-circuiting would skip some and
  // leave their stored state stale.
  bool padUp = pad("dpup"), padDown = pad("dpdown"), padLeft = pad("dpleft"),
       padRight = pad("dpright"), padA = pad("a"), padB = pad("b");
  bool shift = in->GetKey("Left Shift") || in->GetKey("Right Shift");
  bool tab = in->GetKeyDown("Tab");
  vec2 dir(0);
  // Later lines overwrite earlier ones, so the direction is never diagonal and Right wins over the
  // rest.
  if (in->GetKeyDown("Up") || padUp) dir = vec2(0, -1);
  if (in->GetKeyDown("Down") || padDown) dir = vec2(0, 1);
  if (in->GetKeyDown("Left") || padLeft) dir = vec2(-1, 0);
  if (in->GetKeyDown("Right") || padRight) dir = vec2(1, 0);
  bool press =
      in->GetKeyDown("Return") || in->GetKeyDown("Keypad Enter") || in->GetKeyDown("Space") || padA;
  bool back = in->GetKeyDown("Escape") || in->GetKeyDown("AC Back") || padB;
  // Leaves before FocusOrder, which casts a ray for each candidate.
  if (!tab && dir == vec2(0) && !press && !back) return;

  std::vector<Selectable*> order = FocusOrder();
  if (back) {
    // The topmost one drawn: a dialog's NO over the panel's BACK.
    Button* best = nullptr;
    size_t bestAt = 0;
    for (Selectable* s : order) {
      auto* b = dynamic_cast<Button*>(s);
      if (!b || !b->cancel) continue;
      Graphic* g = b->target();
      auto at = size_t(std::find(order_.begin(), order_.end(), g) - order_.begin());
      // A higher index in order_ wins, and a tie goes to the later control.
      if (!best || at >= bestAt) best = b, bestAt = at;
    }
    if (best) best->Click();
    return;
  }
  if (order.empty()) return;
  Selectable* current = navFocus_.get();
  auto it = std::find(order.begin(), order.end(), current);
  bool valid = it != order.end();
  if (press) {
    // After a pointer event a press does nothing until Tab or a direction turns keyboard mode on
    // again.
    if (!valid || !keyboardMode_) return;
    if (auto* b = dynamic_cast<Button*>(current)) b->Click();
    if (auto* f = dynamic_cast<InputField*>(current)) f->ActivateInputField();
    return;
  }
  keyboardMode_ = true;
  // With no usable focus, the first key only selects the first control and does not move on from
  // it.
  if (!valid) {
    navFocus_ = Ref<Selectable>(order.front());
    return;
  }
  if (tab) {
    long i = long(it - order.begin()), n = long(order.size());
    // C++ % keeps the sign, so n is added: Shift+Tab at 0 of 3 gives (-1 + 3) % 3 = 2, the last.
    navFocus_ = Ref<Selectable>(order[size_t(((i + (shift ? -1 : 1)) % n + n) % n)]);
    return;
  }
  // The nearest control that way, a sideways step costing twice a forward one.
  vec2 from = Centre(current);
  Selectable* best = nullptr;
  float bestScore = 0;
  for (Selectable* s : order) {
    if (s == current) continue;
    vec2 d = Centre(s) - from;
    float along = d.x * dir.x + d.y * dir.y;
    // Drops controls behind or level with the current one. Going right, an offset of (100, 40)
    // scores 100 + 80 = 180 and loses to (150, 0) with 150.
    if (along <= 0.5f) continue;
    float across = std::fabs(d.x * dir.y - d.y * dir.x);
    float score = along + 2 * across;
    if (!best || score < bestScore) best = s, bestScore = score;
  }
  if (best) navFocus_ = Ref<Selectable>(best);
}

}  // namespace eng::ui
