// The input service: every source (keyboard, mouse, game controllers, touch, on-screen
// controls, the headless script) feeds the same named buttons and axes.
//
// Platform events are queued by the window layer between frames and applied at the start of
// the next frame (BeginFrame), one by one, so a key pressed and released between two frames
// still reads as went-down and went-up in that frame. On-screen controls and the script set
// their sources during BeginFrame too, so every Update of a frame sees the same state.
//
// Pointers (touches, the mouse while the cursor is free, scripted fingers) are in screen
// pixels with the origin at the top left and y growing downwards.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/screen.hpp"
#include "engine/core/world.hpp"
#include "engine/input/bindings.hpp"

namespace eng {

enum class CursorLockMode { None = 0, Locked = 1, Confined = 2 };
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  vec2 position{0, 0};
  vec2 deltaPosition{0, 0};
  vec2 startPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace eng

namespace eng::input {

class ScriptPlayer;
struct InputFrame;

// The id the mouse has as a pointer (while the cursor is not locked).
inline constexpr int kMousePointerId = -1;

struct PointerEvent {
  enum class Kind { Down, Move, Up, Cancel };
  Kind kind = Kind::Down;
  int id = 0;
  vec2 position{0, 0};
};

class InputSystem : public System, public ScreenSource {
 public:
  explicit InputSystem(World& world, Bindings bindings = DefaultBindings());
  ~InputSystem() override;
  const char* name() const override { return "input"; }
  void BeginFrame() override;

  void SetBindings(Bindings b);
  const Bindings& bindings() const { return bindings_; }
  bool IsButtonName(const std::string& name) const { return buttons_.count(name) != 0; }
  bool IsAxisName(const std::string& name) const { return axes_.count(name) != 0; }

  // ---- platform feed: queued, applied when the next frame starts ----
  void QueueKey(const std::string& key, bool down);
  void QueueMouseMotion(vec2 position, vec2 delta);
  void QueueMouseButton(int button, bool down, vec2 position);
  void QueueTouch(int finger, PointerEvent::Kind kind, vec2 position);
  void QueueControllerAxis(int device, const std::string& axis, float value);  // -1..1, 0..1
  void QueueControllerButton(int device, const std::string& button, bool down);
  void QueueControllerRemoved(int device);
  void QueueText(const std::string& utf8);  // "\b" backspace, "\n" return
  void QueueFocus(bool focused);            // losing focus releases everything held
  void QueuePause(bool paused);             // reaches OnApplicationPause of every behaviour

  void SetScreenSize(int width, int height, float dpi = 96);
  int screenWidth() const override { return screenW_; }
  int screenHeight() const override { return screenH_; }
  float screenDpi() const override { return dpi_; }

  // ---- sources set during a frame: on-screen controls, the script, tests ----
  // `owner` tells sources apart (an on-screen control uses its own id).
  void SetVirtualButton(const std::string& name, uint64_t owner, bool held);
  void SetVirtualAxis(const std::string& name, uint64_t owner, float value);
  void AddAxisDelta(const std::string& name, float delta);  // summed over the frame
  void ReleaseVirtual(uint64_t owner);
  // The scripted source: like the platform feed, but applied at once.
  void InjectPointer(int id, PointerEvent::Kind kind, vec2 position);
  void InjectKey(const std::string& key, bool down);
  void InjectText(const std::string& utf8);
  void InjectMouseDelta(vec2 pixels);  // feeds the mouse axes whether locked or not

  // ---- reads ----
  bool GetButton(const std::string& name) const;
  bool GetButtonDown(const std::string& name) const;
  bool GetButtonUp(const std::string& name) const;
  float GetAxis(const std::string& name) const;
  float GetAxisRaw(const std::string& name) const;
  bool GetKey(const std::string& key) const;
  bool GetKeyDown(const std::string& key) const;
  bool GetKeyUp(const std::string& key) const;
  // A controller part ("a", "dpup", ...) held on any controller.
  bool GetControllerButton(const std::string& part) const;
  bool GetMouseButton(int b) const;
  bool GetMouseButtonDown(int b) const;
  bool GetMouseButtonUp(int b) const;
  vec2 mousePosition() const;
  bool anyKey() const;
  bool anyKeyDown() const;
  const std::string& inputString() const;
  // Pointer events of this frame in order, and every pointer down now (or lifted this frame).
  const std::vector<PointerEvent>& pointerEvents() const;
  const std::vector<Touch>& pointers() const;
  int touchCount() const;
  Touch GetTouch(int index) const;

  CursorLockMode lockState = CursorLockMode::None;
  bool cursorVisible = true;
  // Set by a focused text field: the window layer then opens text entry (the on-screen
  // keyboard on phones).
  bool textInputWanted = false;
  bool paused() const;
  bool focused() const;
  uint64_t frame() const { return frame_; }

  void SetScript(std::unique_ptr<ScriptPlayer> script);
  ScriptPlayer* script() const { return script_.get(); }

  // A replay: while set, every read above answers from this recorded frame and no source is
  // heard (engine/input/record.hpp). Set it before the frame starts; the caller keeps it.
  void SetReplayFrame(const InputFrame* frame) { replay_ = frame; }
  // What the recorder captures: every name known so far, and the controller parts held.
  std::vector<std::string> buttonNames() const;
  std::vector<std::string> axisNames() const;
  std::vector<std::string> keyNames() const;
  std::vector<std::string> controllerPartsHeld() const;

 private:
  struct RawEvent {
    enum class Kind {
      Key,
      MouseMotion,
      MouseButton,
      Touch,
      Axis,
      CButton,
      CRemoved,
      Text,
      Focus,
      Pause
    };
    Kind kind = Kind::Key;
    std::string name;
    int device = 0;
    int code = 0;
    bool down = false;
    float value = 0;
    vec2 position{0, 0}, delta{0, 0};
    PointerEvent::Kind pointer = PointerEvent::Kind::Down;
  };
  struct ButtonState {
    std::vector<uint64_t> heldBy;
    uint64_t downFrame = 0, upFrame = 0;
  };
  struct AxisState {
    std::vector<std::pair<uint64_t, float>> values;  // absolute sources
    float delta = 0;                                 // delta sources, this frame
    float keyTarget = 0, keySmoothed = 0;            // key source, for GetAxis
  };
  struct KeyState {
    bool held = false;
    uint64_t downFrame = 0, upFrame = 0;
  };

  void Apply(const RawEvent& e);
  void SetButtonSource(ButtonState& b, uint64_t source, bool held);
  void SetAxisSource(AxisState& a, uint64_t source, float value);
  void RefreshKeyAxes();
  void RefreshControllerAxis(int device, const std::string& axis);
  void RefreshAllControllerAxes();
  void KeyChanged(const std::string& key, bool down);
  void MouseButtonChanged(int button, bool down);
  void ControllerButtonChanged(int device, const std::string& button, bool down);
  void ReleaseDevices();
  void PointerChanged(int id, PointerEvent::Kind kind, vec2 position);
  bool BoostHeld() const;
  float Combine(const AxisState& a, bool smoothed) const;
  const ButtonState* FindButton(const std::string& name) const;
  const AxisState* FindAxis(const std::string& name) const;
  void BroadcastPause(bool paused);
  void MouseDeltaToAxes(vec2 pixels);
  void SmoothKeyAxes(float dt);

  World& world_;
  Bindings bindings_;
  std::map<std::string, ButtonState> buttons_;
  std::map<std::string, AxisState> axes_;
  std::unordered_map<std::string, KeyState> keys_;
  std::vector<RawEvent> queue_;
  bool mouseHeld_[3] = {false, false, false};
  uint64_t mouseDownFrame_[3] = {0, 0, 0}, mouseUpFrame_[3] = {0, 0, 0};
  vec2 mousePos_{0, 0};
  vec2 mouseDelta_{0, 0};
  std::map<int, std::map<std::string, float>> controllerAxes_;
  std::map<int, std::set<std::string>> controllerButtons_;
  std::vector<PointerEvent> pointerEvents_;
  std::vector<Touch> pointers_;
  std::string text_;
  uint64_t frame_ = 0;
  uint64_t anyDownFrame_ = 0;
  int screenW_ = 1280, screenH_ = 720;
  float dpi_ = 96;
  bool focused_ = true;
  bool paused_ = false;
  bool pauseSent_ = false;
  CursorLockMode appliedLock_ = CursorLockMode::None;
  std::unique_ptr<ScriptPlayer> script_;
  const InputFrame* replay_ = nullptr;
  mutable std::set<std::string> warned_;
};

}  // namespace eng::input
