/*
 * Collects raw device events, applies them once a frame and answers reads of named buttons, axes,
 * keys, the mouse and pointers. The Queue methods only store events; BeginFrame clears the
 * one-frame state, applies the queue, lets a script act and then smooths the key axes. Buttons and
 * axes remember which sources hold them, so a key, a pad and an on-screen control can drive the
 * same name without releasing each other. Presses and lifts are stamped with the frame number,
 * which the Down and Up reads compare with the current frame. While a replay is set, the reads it
 * covers are answered from the recording instead of the live state.
 */
#include "engine/input/input_system.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/object.hpp"
#include "engine/input/names.hpp"
#include "engine/input/record.hpp"
#include "engine/input/script.hpp"

namespace eng::input {

namespace {

// The kind fills the top byte of a source id, which keeps ids of different kinds apart even when
// their codes are equal.
enum SourceKind : uint64_t { kKey = 1, kKeyAxis = 2, kMouse = 3, kController = 4, kVirtual = 5 };

// The code is cut to 56 bits so that it cannot spill into the kind. Source(kMouse, 1) gives
// 0x0300000000000001.
uint64_t Source(uint64_t kind, uint64_t code) {
  return (kind << 56) | (code & ((1ull << 56) - 1));
}
// The hash is only good for comparing ids within one run; std::hash may give other values in the
// next, so don't store these ids.
uint64_t KeySource(const std::string& key) {
  return Source(kKey, std::hash<std::string>{}(key));
}
// Puts 24 bits of the device number above 32 bits of the name's hash, so the same button on two
// controllers counts as two sources and lifting one leaves the other holding.
uint64_t ControllerSource(int device, const std::string& part) {
  uint64_t d = static_cast<uint32_t>(device) & 0xFFFFFF;
  return Source(kController, (d << 32) | (std::hash<std::string>{}(part)&0xFFFFFFFF));
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// No device, finger or script means values past these: a stick reads -1..1, a frame of mouse
// motion is tens of axis units, and screens are a few thousand pixels. Larger or non-finite
// values are dropped where they come in, so one bad frame cannot wreck the rest of the game.
constexpr float kMaxAxisValue = 1000;
constexpr float kMaxPixels = 1e5f;

bool SaneAxis(float v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxAxisValue;
}
bool SanePixels(vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxPixels &&
         std::fabs(p.y) <= kMaxPixels;
}

// Logs the first value dropped from each source.
void Dropped(std::set<std::string>& warned, const std::string& source, float value) {
  // The set also holds the names of unknown buttons ("b:") and axes ("a:"); the prefix keeps the
  // three kinds of warning apart.
  if (warned.insert("dropped:" + source).second)
    spdlog::warn("input: dropped {} from {} (further ones are dropped silently)", value, source);
}

// Stretches the travel outside the dead zone over the whole range 0..1, so the value rises from 0
// at the edge instead of jumping. With a dead zone of 0.15 a stick at 0.575 gives 0.425 / 0.85 =
// 0.5, and full travel still gives 1.
float ShapeStick(float v, const AxisBinding& b) {
  if (b.invert) v = -v;
  float m = std::fabs(v);
  if (m <= b.deadzone) return 0;
  float shaped = b.deadzone > 0 ? (m - b.deadzone) / (1 - b.deadzone) : m;
  return std::copysign(std::min(shaped, 1.0f), v);
}

}  // namespace

InputSystem::InputSystem(World& world, Bindings bindings) : world_(world) {
  SetBindings(std::move(bindings));
}

InputSystem::~InputSystem() = default;

// The release has to come before the swap: it finds the buttons and axes to let go through the old
// mapping, and a key held across the change would otherwise keep its old button down.
void InputSystem::SetBindings(Bindings b) {
  ReleaseDevices();
  bindings_ = std::move(b);
  // Indexing creates the missing names and leaves present ones alone, so standard names can be
  // read without a warning even if the mapping binds nothing to them. Names known from an earlier
  // mapping stay known.
  for (const auto& n : StandardButtons()) buttons_[n];
  for (const auto& n : StandardAxes()) axes_[n];
  for (const auto& [n, _] : bindings_.buttons) buttons_[n];
  for (const auto& [n, _] : bindings_.axes) axes_[n];
}

// ---- queueing ----------------------------------------------------------------------------

void InputSystem::QueueKey(const std::string& key, bool down) {
  // Like the other Queue methods, only records the event; nothing a read returns changes before
  // the next BeginFrame, which applies events in the order they were queued.
  RawEvent e;
  e.kind = RawEvent::Kind::Key;
  e.name = key;
  e.down = down;
  queue_.push_back(std::move(e));
}
// Takes the values as they come; Apply checks them when the event's turn comes.
void InputSystem::QueueMouseMotion(vec2 position, vec2 delta) {
  RawEvent e;
  e.kind = RawEvent::Kind::MouseMotion;
  e.position = position;
  e.delta = delta;
  queue_.push_back(std::move(e));
}
void InputSystem::QueueMouseButton(int button, bool down, vec2 position) {
  RawEvent e;
  e.kind = RawEvent::Kind::MouseButton;
  e.code = button;
  e.down = down;
  e.position = position;
  queue_.push_back(std::move(e));
}
void InputSystem::QueueTouch(int finger, PointerEvent::Kind kind, vec2 position) {
  RawEvent e;
  e.kind = RawEvent::Kind::Touch;
  e.code = finger;
  e.pointer = kind;
  e.position = position;
  queue_.push_back(std::move(e));
}
void InputSystem::QueueControllerAxis(int device, const std::string& axis, float value) {
  RawEvent e;
  e.kind = RawEvent::Kind::Axis;
  e.device = device;
  e.name = axis;
  // Not finite or beyond kMaxAxisValue means the event is never queued and the axis keeps its last
  // value. Anything else is clamped below, so 1.02 becomes 1.
  if (!SaneAxis(value)) return Dropped(warned_, "a controller axis", value);
  e.value = std::clamp(value, -1.0f, 1.0f);  // a little past full travel is calibration
  queue_.push_back(std::move(e));
}
void InputSystem::QueueControllerButton(int device, const std::string& button, bool down) {
  RawEvent e;
  e.kind = RawEvent::Kind::CButton;
  e.device = device;
  e.name = button;
  e.down = down;
  queue_.push_back(std::move(e));
}
void InputSystem::QueueControllerRemoved(int device) {
  RawEvent e;
  e.kind = RawEvent::Kind::CRemoved;
  e.device = device;
  queue_.push_back(std::move(e));
}
void InputSystem::QueueText(const std::string& utf8) {
  RawEvent e;
  e.kind = RawEvent::Kind::Text;
  e.name = utf8;
  queue_.push_back(std::move(e));
}
// Focus and pause events reuse the `down` field for their state: true means focused here and
// paused in QueuePause.
void InputSystem::QueueFocus(bool focused) {
  RawEvent e;
  e.kind = RawEvent::Kind::Focus;
  e.down = focused;
  queue_.push_back(std::move(e));
}
void InputSystem::QueuePause(bool paused) {
  RawEvent e;
  e.kind = RawEvent::Kind::Pause;
  e.down = paused;
  queue_.push_back(std::move(e));
}

// Keeps the size at 1 by 1 or more, for instance when a window reports 0; a dpi of 0 or less
// leaves the previous one in force.
void InputSystem::SetScreenSize(int width, int height, float dpi) {
  screenW_ = std::max(1, width);
  screenH_ = std::max(1, height);
  if (dpi > 0) dpi_ = dpi;
}

// ---- the frame ---------------------------------------------------------------------------

void InputSystem::BeginFrame() {
  // Must come first: each press and lift below is stamped with this number, and reads later in the
  // frame look for the same one.
  ++frame_;
  text_.clear();
  pointerEvents_.clear();
  // Ended and cancelled pointers stay in the list for the frame in which they finished, so game
  // code can see that phase, and are removed at the start of the next.
  std::erase_if(pointers_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  // A finger that sends no event this frame counts as resting; events applied below set the phase
  // and movement again.
  for (Touch& t : pointers_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = vec2(0, 0);
  }
  // Deltas last one frame, while values held by sources stay until those sources change them.
  for (auto& [_, a] : axes_) a.delta = 0;
  mouseDelta_ = vec2(0, 0);

  // The mouse is a pointer while the cursor is free and drives the named buttons while locked.
  if (lockState != appliedLock_) {
    // A button already held when the lock engages (the click that resumed play) stays out.
    bool nowLocked = lockState == CursorLockMode::Locked;
    if (nowLocked) {
      // Locking ends a drag of the mouse pointer as a cancel and not as a lift. It does nothing if
      // the pointer is not down. The event lands in the list cleared above, so this has to follow
      // the clearing.
      PointerChanged(kMousePointerId, PointerEvent::Kind::Cancel, mousePos_);
    } else {
      // Unlocking lets go of the named buttons the mouse was holding, so a held "Fire" ends here
      // with an up edge and not whenever the mouse button is lifted.
      for (int b = 0; b < 3; ++b) {
        for (auto& [name, bb] : bindings_.buttons) {
          if (std::find(bb.mouse.begin(), bb.mouse.end(), b) != bb.mouse.end())
            SetButtonSource(buttons_[name], Source(kMouse, b), false);
        }
      }
    }
    appliedLock_ = lockState;
  }

  // Swapping empties the queue before anything is applied, so an event queued while these run
  // waits for the next frame.
  std::vector<RawEvent> events;
  events.swap(queue_);
  for (const RawEvent& e : events) Apply(e);
  // Runs once on the sum of the frame's motion, after all events; Apply only adds the motion up.
  // With the cursor free the motion reaches no axis.
  if (lockState == CursorLockMode::Locked) MouseDeltaToAxes(mouseDelta_);
  // The script comes after the devices and before the smoothing, so keys it presses already count
  // in this frame's smoothed axes. Both use unscaled time and so go on while the game's time scale
  // is 0.
  if (script_) script_->Step(*this, world_.time().unscaledDeltaTime);
  SmoothKeyAxes(world_.time().unscaledDeltaTime);
  // A replay decides the pause state too, overriding what pause events set above, so components
  // get the callback at the recorded frame.
  if (replay_) paused_ = (replay_->flags & InputFrame::kPaused) != 0;
  // Compares with the state last announced, so components are told once per change; a pause and
  // resume within one queue cancel out and announce nothing.
  if (paused_ != pauseSent_) {
    pauseSent_ = paused_;
    BroadcastPause(paused_);
  }
}

void InputSystem::Apply(const RawEvent& e) {
  switch (e.kind) {
    case RawEvent::Kind::Key:
      KeyChanged(e.name, e.down);
      break;
    case RawEvent::Kind::MouseMotion:
      if (!SanePixels(e.delta) || !SanePixels(e.position)) {
        Dropped(warned_, "the mouse", SanePixels(e.delta) ? e.position.x : e.delta.x);
        break;
      }
      // Movement adds up over the frame's events, while the position is simply the latest.
      mouseDelta_ += e.delta;
      mousePos_ = e.position;
      if (lockState != CursorLockMode::Locked && mouseHeld_[0])
        PointerChanged(kMousePointerId, PointerEvent::Kind::Move, e.position);
      break;
    case RawEvent::Kind::MouseButton:
      // The held and frame arrays have three entries and MouseButtonChanged does not check its
      // index, so other buttons stop here.
      if (e.code < 0 || e.code > 2) break;
      // A click where the mouse cannot be still counts, at the last place it was.
      if (SanePixels(e.position)) mousePos_ = e.position;
      // Has to run before MouseButtonChanged, which updates mouseHeld_: the comparison with the
      // old state is what filters out repeated events.
      if (e.code == 0 && lockState != CursorLockMode::Locked && e.down != mouseHeld_[0])
        PointerChanged(kMousePointerId, e.down ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
                       mousePos_);
      MouseButtonChanged(e.code, e.down);
      break;
    case RawEvent::Kind::Touch:
      PointerChanged(e.code, e.pointer, e.position);
      break;
    case RawEvent::Kind::Axis:
      // Stored before the refresh, which reads the value back from this map; later refreshes after
      // a boost change need it as well.
      controllerAxes_[e.device][e.name] = e.value;
      RefreshControllerAxis(e.device, e.name);
      break;
    case RawEvent::Kind::CButton:
      ControllerButtonChanged(e.device, e.name, e.down);
      break;
    case RawEvent::Kind::CRemoved: {
      // A copy, because ControllerButtonChanged erases from the set being walked.
      auto held = controllerButtons_[e.device];
      for (const auto& b : held) ControllerButtonChanged(e.device, b, false);
      controllerButtons_.erase(e.device);
      auto axes = controllerAxes_[e.device];
      for (auto& [name, v] : axes) {
        // With a value of 0 the refresh removes this controller's source from the axes it fed;
        // without that an unplugged stick would keep pushing. The entries themselves go once
        // nothing refers to them.
        controllerAxes_[e.device][name] = 0;
        RefreshControllerAxis(e.device, name);
      }
      controllerAxes_.erase(e.device);
      break;
    }
    case RawEvent::Kind::Text:
      text_ += e.name;
      break;
    case RawEvent::Kind::Focus:
      focused_ = e.down;
      // Lifts that happen while another window has the focus may not be reported here, so
      // everything held is let go now.
      if (!e.down) ReleaseDevices();
      break;
    case RawEvent::Kind::Pause:
      paused_ = e.down;
      break;
  }
}

// ---- sources -----------------------------------------------------------------------------

void InputSystem::SetButtonSource(ButtonState& b, uint64_t source, bool held) {
  // The button is held as long as at least one source is listed. Only the first source to arrive
  // stamps a press and only the last to leave stamps a lift: with F and the mouse both on "Fire",
  // lifting F alone gives no up edge. Repeating a state changes nothing. A press and lift within
  // one frame stamp both edges although the button then reads as not held.
  auto it = std::find(b.heldBy.begin(), b.heldBy.end(), source);
  if (held && it == b.heldBy.end()) {
    if (b.heldBy.empty()) b.downFrame = frame_;
    b.heldBy.push_back(source);
  } else if (!held && it != b.heldBy.end()) {
    b.heldBy.erase(it);
    if (b.heldBy.empty()) b.upFrame = frame_;
  }
}

// Keeps at most one entry per source and treats 0 as removal, so the list holds only sources that
// push the axis right now.
void InputSystem::SetAxisSource(AxisState& a, uint64_t source, float value) {
  auto it = std::find_if(a.values.begin(), a.values.end(),
                         [source](const auto& p) { return p.first == source; });
  if (value == 0) {
    if (it != a.values.end()) a.values.erase(it);
  } else if (it != a.values.end()) {
    it->second = value;
  } else {
    a.values.emplace_back(source, value);
  }
}

bool InputSystem::BoostHeld() const {
  for (const auto& k : bindings_.boostKeys) {
    auto it = keys_.find(k);
    if (it != keys_.end() && it->second.held) return true;
  }
  for (const auto& [device, held] : controllerButtons_) {
    for (const auto& b : bindings_.boostController)
      if (held.count(b)) return true;
  }
  return false;
}

// Recomputes the key-driven axes from the keys held now, in three passes: targets, diagonal
// correction, then handing the result over. Callers run it after a change to a key or to a boost
// button, since either can alter the targets.
void InputSystem::RefreshKeyAxes() {
  bool boost = BoostHeld();
  for (auto& [name, ab] : bindings_.axes) {
    if (ab.positive.empty() && ab.negative.empty()) continue;
    auto held = [this](const std::vector<std::string>& ks) {
      for (const auto& k : ks) {
        auto it = keys_.find(k);
        if (it != keys_.end() && it->second.held) return true;
      }
      return false;
    };
    // Boost only ever raises the value: keyValue 0.8 with boostValue 1.0 gives 1.0, and a
    // boostValue below keyValue has no effect. Holding a positive and a negative key together
    // gives 0.
    float mag = boost && ab.boostValue > 0 ? std::max(ab.keyValue, ab.boostValue) : ab.keyValue;
    axes_[name].keyTarget =
        mag * ((held(ab.positive) ? 1.0f : 0.0f) - (held(ab.negative) ? 1.0f : 0.0f));
  }
  // Two keys of a stick ("... X" and "... Y") held together keep one key's length, as a
  // stick pushed diagonally would: otherwise a walking diagonal reads as a full push.
  for (auto& [name, ab] : bindings_.axes) {
    if (name.size() < 2 || name.compare(name.size() - 2, 2, " X") != 0) continue;
    auto y = axes_.find(name.substr(0, name.size() - 1) + "Y");
    if (y == axes_.end() || !bindings_.axes.count(y->first)) continue;
    // For 0.8 on both axes the scale is 0.8 / 1.131 = 0.707, leaving 0.566 on each and a combined
    // length of 0.8 again. The first pass sets the targets afresh each time, so the shrinking does
    // not build up.
    float& tx = axes_[name].keyTarget;
    float& ty = y->second.keyTarget;
    if (tx == 0 || ty == 0) continue;
    float scale = std::max(std::fabs(tx), std::fabs(ty)) / std::hypot(tx, ty);
    tx *= scale;
    ty *= scale;
  }
  for (auto& [name, ab] : bindings_.axes) {
    if (ab.positive.empty() && ab.negative.empty()) continue;
    AxisState& a = axes_[name];
    // Handed over only after the diagonal correction. All keys of an axis share this one source
    // id, which Combine looks for when it swaps in the smoothed value.
    SetAxisSource(a, Source(kKeyAxis, 0), a.keyTarget);
  }
}

// Passes one stick or trigger of one controller on to each axis bound to it. A value that is not
// on record counts as 0, which removes the source.
void InputSystem::RefreshControllerAxis(int device, const std::string& axis) {
  bool boost = BoostHeld();
  float raw = 0;
  if (auto d = controllerAxes_.find(device); d != controllerAxes_.end()) {
    if (auto v = d->second.find(axis); v != d->second.end()) raw = v->second;
  }
  for (auto& [name, ab] : bindings_.axes) {
    if (ab.controller != axis) continue;
    float v = IsTriggerAxis(axis) ? std::max(0.0f, ShapeStick(raw, ab)) : ShapeStick(raw, ab);
    // A stick outside its dead zone is lifted to at least boostValue with its direction kept: with
    // a boostValue of 1.0, -0.3 becomes -1.0. A resting stick stays at 0.
    if (boost && ab.boostValue > 0 && v != 0)
      v = std::copysign(std::max(std::fabs(v), ab.boostValue), v);
    SetAxisSource(axes_[name], ControllerSource(device, axis), v);
  }
}

// A boost key changes what a stick means without the stick sending an event, so the stored
// positions are worked through again.
void InputSystem::RefreshAllControllerAxes() {
  for (auto& [device, axes] : controllerAxes_)
    for (auto& [axis, _] : axes) RefreshControllerAxis(device, axis);
}

void InputSystem::KeyChanged(const std::string& key, bool down) {
  KeyState& k = keys_[key];
  // Drops repeats, such as the key-down events a system sends while a key is held, which would
  // otherwise stamp a new press each time.
  if (k.held == down) return;
  k.held = down;
  if (down) {
    k.downFrame = frame_;
    anyDownFrame_ = frame_;
  } else {
    k.upFrame = frame_;
  }
  // Keys typed into a text field are text, not controls.
  bool typing = textInputWanted && down;
  // Only presses are held back while typing. Lifts always pass, so a button pressed before the
  // text field opened is still released.
  for (auto& [name, bb] : bindings_.buttons) {
    if (Has(bb.keys, key) && !typing) SetButtonSource(buttons_[name], KeySource(key), down);
  }
  if (!typing) RefreshKeyAxes();
  // Sticks use boostValue as well, so their axes have to follow a boost key.
  if (Has(bindings_.boostKeys, key)) RefreshAllControllerAxes();
}

void InputSystem::MouseButtonChanged(int button, bool down) {
  if (mouseHeld_[button] == down) return;
  mouseHeld_[button] = down;
  (down ? mouseDownFrame_ : mouseUpFrame_)[button] = frame_;
  if (down) anyDownFrame_ = frame_;
  // With the cursor free a press works the on-screen pointer and not the named buttons. A lift
  // goes on regardless; it does nothing where the mouse was not holding the button.
  if (lockState != CursorLockMode::Locked && down) return;
  for (auto& [name, bb] : bindings_.buttons) {
    if (std::find(bb.mouse.begin(), bb.mouse.end(), button) != bb.mouse.end())
      SetButtonSource(buttons_[name], Source(kMouse, button), down);
  }
}

void InputSystem::ControllerButtonChanged(int device, const std::string& button, bool down) {
  auto& held = controllerButtons_[device];
  // The count is 0 or 1, so being equal to `down` means the button is already in that state.
  if (held.count(button) == static_cast<size_t>(down)) return;
  if (down) {
    held.insert(button);
    anyDownFrame_ = frame_;
  } else {
    held.erase(button);
  }
  for (auto& [name, bb] : bindings_.buttons) {
    if (Has(bb.controller, button))
      SetButtonSource(buttons_[name], ControllerSource(device, button), down);
  }
  if (Has(bindings_.boostController, button)) {
    // A boost button acts on axes that had no event of their own, both the key-driven ones and the
    // sticks.
    RefreshKeyAxes();
    RefreshAllControllerAxes();
  }
}

// Lets go of keys, mouse buttons, controllers and pointers through the usual change methods, so
// named buttons get their up edge and pointers a cancel event. Sources of on-screen controls are
// left alone; ReleaseVirtual removes those.
void InputSystem::ReleaseDevices() {
  std::vector<std::string> held;
  for (auto& [k, s] : keys_)
    if (s.held) held.push_back(k);
  for (const auto& k : held) KeyChanged(k, false);
  for (int b = 0; b < 3; ++b) {
    if (!mouseHeld_[b]) continue;
    if (b == 0) PointerChanged(kMousePointerId, PointerEvent::Kind::Cancel, mousePos_);
    mouseHeld_[b] = false;
    mouseUpFrame_[b] = frame_;
    for (auto& [name, bb] : bindings_.buttons) {
      if (std::find(bb.mouse.begin(), bb.mouse.end(), b) != bb.mouse.end())
        SetButtonSource(buttons_[name], Source(kMouse, b), false);
    }
  }
  // The numbers are gathered first because the indexing below may add entries to these maps, which
  // must not happen while walking them. A controller in both maps is listed twice; the second
  // round finds it released.
  std::vector<int> devices;
  for (auto& [d, _] : controllerButtons_) devices.push_back(d);
  for (auto& [d, _] : controllerAxes_) devices.push_back(d);
  for (int d : devices) {
    auto buttons = controllerButtons_[d];
    for (const auto& b : buttons) ControllerButtonChanged(d, b, false);
    auto axes = controllerAxes_[d];
    for (auto& [name, v] : axes) {
      controllerAxes_[d][name] = 0;
      RefreshControllerAxis(d, name);
    }
  }
  std::vector<int> ids;
  for (const Touch& t : pointers_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) ids.push_back(t.fingerId);
  // The position passed here does not matter, since a cancel reports the pointer's last known
  // place.
  for (int id : ids) PointerChanged(id, PointerEvent::Kind::Cancel, vec2(0, 0));
}

// Moves one pointer through its phases and records the matching event. The list has at most one
// unfinished entry per id; finished ones are ignored by the search, so a late move or lift cannot
// revive them.
void InputSystem::PointerChanged(int id, PointerEvent::Kind kind, vec2 position) {
  auto it = std::find_if(pointers_.begin(), pointers_.end(), [id](const Touch& t) {
    return t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  });
  if (!SanePixels(position)) {
    // Going down or moving there is dropped; a lift still lifts, where the finger last was.
    Dropped(warned_, "a pointer", position.x);
    if (kind == PointerEvent::Kind::Down || kind == PointerEvent::Kind::Move) return;
    if (it == pointers_.end()) return;
    position = it->position;
  }
  if (kind == PointerEvent::Kind::Down) {
    // A second press without a lift first cancels the old one, so listeners see each press come to
    // an end. Then all entries with this id go, including one that ended earlier this frame, which
    // leaves `it` invalid from here on.
    if (it != pointers_.end()) PointerChanged(id, PointerEvent::Kind::Cancel, it->position);
    std::erase_if(pointers_, [id](const Touch& t) { return t.fingerId == id; });
    Touch t;
    t.fingerId = id;
    t.position = t.startPosition = position;
    t.phase = TouchPhase::Began;
    pointers_.push_back(t);
    anyDownFrame_ = frame_;
  } else {
    if (it == pointers_.end()) return;  // a move or lift of a pointer we never saw go down
    if (kind == PointerEvent::Kind::Cancel) {
      position = it->position;
    } else {
      // Adds up, so several moves in one frame give the whole distance covered.
      it->deltaPosition += position - it->position;
      it->position = position;
    }
    if (kind == PointerEvent::Kind::Move) {
      // A pointer that goes down and moves in the same frame stays Began, so game code polling the
      // phase does not miss the start.
      if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    } else {
      it->phase = kind == PointerEvent::Kind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
    }
  }
  // The event list keeps each step in order, even where the phase cannot: a tap that starts and
  // ends in one frame shows only Ended in the pointer list, but both events here.
  pointerEvents_.push_back(PointerEvent{kind, id, position});
}

void InputSystem::MouseDeltaToAxes(vec2 pixels) {
  if (pixels == vec2(0, 0)) return;
  // Checked again because many acceptable motions can add up past the limit, and script motion
  // arrives here without passing Apply.
  if (!SanePixels(pixels)) return Dropped(warned_, "the mouse", pixels.x);
  for (auto& [name, ab] : bindings_.axes) {
    // With a mouseScale of 0.1, 20 pixels to the right add 2.0; 10 pixels up arrive as -10 and add
    // 1.0 on the "y" axis.
    if (ab.mouse == "x") axes_[name].delta += pixels.x * ab.mouseScale;
    if (ab.mouse == "y") axes_[name].delta -= pixels.y * ab.mouseScale;  // screen y grows down
  }
}

// Moves each axis's smoothed value towards its key target by at most rate times dt, without
// passing it. With a sensitivity of 3 and a dt of 0.1 a pressed key reads 0.3, 0.6, 0.9 and then
// 1. Once the keys are up, gravity brings it back to 0 in the same way; a rate of 0 jumps at once.
void InputSystem::SmoothKeyAxes(float dt) {
  for (auto& [name, ab] : bindings_.axes) {
    AxisState& a = axes_[name];
    float target = a.keyTarget, cur = a.keySmoothed;
    if (target == 0) {
      cur = ab.gravity > 0 ? (cur > 0 ? std::max(0.0f, cur - ab.gravity * dt)
                                      : std::min(0.0f, cur + ab.gravity * dt))
                           : 0;
    } else {
      if (cur * target < 0) cur = 0;  // reversing snaps through zero
      cur = ab.sensitivity > 0 ? (target > cur ? std::min(target, cur + ab.sensitivity * dt)
                                               : std::max(target, cur - ab.sensitivity * dt))
                               : target;
    }
    a.keySmoothed = cur;
  }
}

void InputSystem::BroadcastPause(bool paused) {
  // Collected before any callback runs, because a callback may destroy or deactivate other
  // components. The handles and the second check below leave out those that are gone or inactive
  // by then.
  std::vector<Ref<Component>> targets;
  for (GameObject* root : world_.roots()) {
    for (Component* c : root->GetComponentsInChildren<Component>(false))
      if (c->enabled()) targets.emplace_back(c);
  }
  for (auto& r : targets)
    if (r && r->isActiveAndEnabled()) r->OnApplicationPause(paused);
}

// ---- frame-time sources ------------------------------------------------------------------

void InputSystem::SetVirtualButton(const std::string& name, uint64_t owner, bool held) {
  // Meant to be called freely: repeating the same state has no effect. An unknown name is logged
  // once and then created, so the control works and later reads find it.
  auto it = buttons_.find(name);
  if (it == buttons_.end()) {
    if (warned_.insert("b:" + name).second)
      spdlog::warn("input: an on-screen control uses the unknown button \"{}\"", name);
    it = buttons_.emplace(name, ButtonState{}).first;
  }
  SetButtonSource(it->second, Source(kVirtual, owner), held);
}

void InputSystem::SetVirtualAxis(const std::string& name, uint64_t owner, float value) {
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    if (warned_.insert("a:" + name).second)
      spdlog::warn("input: an on-screen control uses the unknown axis \"{}\"", name);
    it = axes_.emplace(name, AxisState{}).first;
  }
  // A dropped value leaves this owner's earlier value in force; only 0 or ReleaseVirtual ends it.
  if (!SaneAxis(value)) return Dropped(warned_, "axis \"" + name + "\"", value);
  SetAxisSource(it->second, Source(kVirtual, owner), value);
}

// Adds motion for the current frame only, since BeginFrame clears it. An unknown name is created
// without a warning.
void InputSystem::AddAxisDelta(const std::string& name, float delta) {
  if (!SaneAxis(delta)) return Dropped(warned_, "axis \"" + name + "\"", delta);
  axes_[name].delta += delta;
}

// Goes through all buttons and axes, so an owner need not remember which it was holding. The id
// must be the one given to SetVirtualButton and SetVirtualAxis.
void InputSystem::ReleaseVirtual(uint64_t owner) {
  uint64_t src = Source(kVirtual, owner);
  for (auto& [_, b] : buttons_) SetButtonSource(b, src, false);
  for (auto& [_, a] : axes_) SetAxisSource(a, src, 0);
}

// The Inject methods act at once instead of queueing, so what a script does in its step counts in
// the same frame.
void InputSystem::InjectPointer(int id, PointerEvent::Kind kind, vec2 position) {
  PointerChanged(id, kind, position);
}
void InputSystem::InjectKey(const std::string& key, bool down) {
  KeyChanged(key, down);
}
void InputSystem::InjectText(const std::string& utf8) {
  text_ += utf8;
}
// Reaches the mouse axes whether or not the cursor is locked; only device motion depends on the
// lock.
void InputSystem::InjectMouseDelta(vec2 pixels) {
  MouseDeltaToAxes(pixels);
}

// Replaces the script in use; null ends scripting, as BeginFrame checks before stepping.
void InputSystem::SetScript(std::unique_ptr<ScriptPlayer> script) {
  script_ = std::move(script);
}

// ---- reads -------------------------------------------------------------------------------

const InputSystem::ButtonState* InputSystem::FindButton(const std::string& name) const {
  // Shares its "b:" keys with SetVirtualButton, so an unknown name is logged once in total,
  // however often it is read.
  auto it = buttons_.find(name);
  if (it != buttons_.end()) return &it->second;
  if (warned_.insert("b:" + name).second)
    spdlog::warn("input: no button named \"{}\" (it reads as not held)", name);
  return nullptr;
}

const InputSystem::AxisState* InputSystem::FindAxis(const std::string& name) const {
  auto it = axes_.find(name);
  if (it != axes_.end()) return &it->second;
  if (warned_.insert("a:" + name).second)
    spdlog::warn("input: no axis named \"{}\" (it reads as 0)", name);
  return nullptr;
}

bool InputSystem::GetButton(const std::string& name) const {
  if (replay_) return replay_->Button(name, InputFrame::kHeld);
  const ButtonState* b = FindButton(name);
  return b && !b->heldBy.empty();
}
bool InputSystem::GetButtonDown(const std::string& name) const {
  if (replay_) return replay_->Button(name, InputFrame::kDown);
  const ButtonState* b = FindButton(name);
  // While frame_ is 0 no edge is reported, so a stamp of 0 cannot pass for a press. The other Down
  // and Up reads keep the same rule.
  return b && frame_ != 0 && b->downFrame == frame_;
}
bool InputSystem::GetButtonUp(const std::string& name) const {
  if (replay_) return replay_->Button(name, InputFrame::kUp);
  const ButtonState* b = FindButton(name);
  return b && frame_ != 0 && b->upFrame == frame_;
}

// The strongest source wins and sources are not summed, so a key at 0.8 and a stick at 0.5 give
// 0.8 and not 1.3. The frame's motion is then added on top, which is why mouse axes can go well
// beyond 1.
float InputSystem::Combine(const AxisState& a, bool smoothed) const {
  float best = 0;
  uint64_t keySrc = Source(kKeyAxis, 0);
  for (const auto& [src, v] : a.values) {
    float x = src == keySrc && smoothed ? a.keySmoothed : v;
    if (std::fabs(x) > std::fabs(best)) best = x;
  }
  // Once the keys are lifted their source is gone from the list, but the smoothed value may still
  // be falling back to 0; without this line GetAxis would drop to 0 at once.
  if (smoothed && std::fabs(a.keySmoothed) > std::fabs(best)) best = a.keySmoothed;
  // Each value came in sane; a frame's many deltas together are held to the same bound.
  return std::clamp(best + a.delta, -kMaxAxisValue, kMaxAxisValue);
}

float InputSystem::GetAxis(const std::string& name) const {
  if (replay_) return replay_->Axis(name, false);
  const AxisState* a = FindAxis(name);
  return a ? Combine(*a, true) : 0;
}
float InputSystem::GetAxisRaw(const std::string& name) const {
  if (replay_) return replay_->Axis(name, true);
  const AxisState* a = FindAxis(name);
  return a ? Combine(*a, false) : 0;
}

bool InputSystem::GetKey(const std::string& key) const {
  if (replay_) return replay_->Key(key, InputFrame::kHeld);
  auto it = keys_.find(key);
  return it != keys_.end() && it->second.held;
}
// True if the button is down on at least one of the connected controllers.
bool InputSystem::GetControllerButton(const std::string& part) const {
  if (replay_) return replay_->Pad(part);
  for (const auto& [device, held] : controllerButtons_)
    if (held.count(part)) return true;
  return false;
}
bool InputSystem::GetKeyDown(const std::string& key) const {
  if (replay_) return replay_->Key(key, InputFrame::kDown);
  auto it = keys_.find(key);
  return it != keys_.end() && frame_ != 0 && it->second.downFrame == frame_;
}
bool InputSystem::GetKeyUp(const std::string& key) const {
  if (replay_) return replay_->Key(key, InputFrame::kUp);
  auto it = keys_.find(key);
  return it != keys_.end() && frame_ != 0 && it->second.upFrame == frame_;
}
// The range test stands before the array access, so an index outside 0..2 reads as false in both
// live and replayed input.
bool InputSystem::GetMouseButton(int b) const {
  if (replay_) return b >= 0 && b < 3 && (replay_->mouse[b] & InputFrame::kHeld);
  return b >= 0 && b < 3 && mouseHeld_[b];
}
bool InputSystem::GetMouseButtonDown(int b) const {
  if (replay_) return b >= 0 && b < 3 && (replay_->mouse[b] & InputFrame::kDown);
  return b >= 0 && b < 3 && frame_ != 0 && mouseDownFrame_[b] == frame_;
}
bool InputSystem::GetMouseButtonUp(int b) const {
  if (replay_) return b >= 0 && b < 3 && (replay_->mouse[b] & InputFrame::kUp);
  return b >= 0 && b < 3 && frame_ != 0 && mouseUpFrame_[b] == frame_;
}

bool InputSystem::anyKey() const {
  if (replay_) return replay_->flags & InputFrame::kAnyKey;
  for (auto& [_, k] : keys_)
    if (k.held) return true;
  for (bool m : mouseHeld_)
    if (m) return true;
  for (auto& [_, held] : controllerButtons_)
    if (!held.empty()) return true;
  // Fingers only, as the mouse was covered by its buttons above. A finger lifted this frame still
  // counts, because it stays listed until the next BeginFrame.
  return touchCount() > 0;
}

int InputSystem::touchCount() const {
  int n = 0;
  for (const Touch& t : pointers())
    if (t.fingerId != kMousePointerId) ++n;
  return n;
}

// The index runs over fingers only, skipping the mouse pointer, and one out of range gives a
// default Touch. Indexes shift when an earlier finger goes away, so follow a finger by its
// fingerId.
Touch InputSystem::GetTouch(int index) const {
  int n = 0;
  for (const Touch& t : pointers()) {
    if (t.fingerId == kMousePointerId) continue;
    if (n++ == index) return t;
  }
  return Touch{};
}

vec2 InputSystem::mousePosition() const {
  return replay_ ? replay_->mousePosition : mousePos_;
}
bool InputSystem::anyKeyDown() const {
  if (replay_) return replay_->flags & InputFrame::kAnyKeyDown;
  return anyDownFrame_ == frame_ && frame_ != 0;
}
const std::string& InputSystem::inputString() const {
  return replay_ ? replay_->text : text_;
}
const std::vector<PointerEvent>& InputSystem::pointerEvents() const {
  return replay_ ? replay_->pointerEvents : pointerEvents_;
}
const std::vector<Touch>& InputSystem::pointers() const {
  return replay_ ? replay_->pointers : pointers_;
}
bool InputSystem::paused() const {
  // Needs no replay branch, since BeginFrame has already copied the recorded flag into this field.
  return paused_;
}
bool InputSystem::focused() const {
  return replay_ ? (replay_->flags & InputFrame::kFocused) != 0 : focused_;
}

std::vector<std::string> InputSystem::buttonNames() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : buttons_) out.push_back(name);
  return out;
}
std::vector<std::string> InputSystem::axisNames() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : axes_) out.push_back(name);
  return out;
}
// Holds only keys that have changed state at least once; reading a key does not add it.
std::vector<std::string> InputSystem::keyNames() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : keys_) out.push_back(name);
  return out;
}
std::vector<std::string> InputSystem::controllerPartsHeld() const {
  // The set merges the controllers, so a button held on two of them is listed once, and the names
  // come out sorted.
  std::set<std::string> parts;
  for (const auto& [device, held] : controllerButtons_) parts.insert(held.begin(), held.end());
  return {parts.begin(), parts.end()};
}

}  // namespace eng::input
