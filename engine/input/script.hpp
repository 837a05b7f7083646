// Scripted input for headless runs and tests (`strikeline --headless --input FILE`).
//
// A text file, one command per line; `#` starts a comment; names with spaces are written in
// double quotes. Commands run at the start of a frame, top to bottom, until a `wait`:
//
//   wait 30f                 let 30 frames pass
//   wait 0.5s                let 0.5 seconds of unscaled time pass
//   down "Fire"              hold a named button until `up`
//   up "Fire"
//   press "Jump"             down this frame, up the next
//   axis "Joystick Move Y" 1 set a named axis until set again (0 lets go)
//   tap 960 540              a finger down this frame and up the next, at canvas
//                            coordinates of the 1920x1080 reference (scaled to the screen)
//   drag 300 800 420 700 20  a finger down at the first point, moving to the second in 20
//                            equal steps, one a frame, lifting the frame after the last
//   key Space                a keyboard key pressed for one frame (through the mapping);
//                            Return and Backspace also edit the focused text field
//   keydown W / keyup W      hold and release a key
//   type "Player 1"          text typed into the focused input field
//   mouse 40 -10             mouse motion in pixels this frame (as if the cursor were locked)
//   click "Canvas/Main/Play" a tap at the centre of a named UI object (a path as in scene
//                            files); a missing or hidden object stops the run at that line
//
// `tap` and `drag` run on by themselves; several fingers can be down at once. The scripted
// source feeds the same named buttons, axes and pointers as every other source.
//
// [limit: a wait of at most 24 hours (86400s, or 5184000f: a day at 60 frames a second), all
// waits together at most 24 hours (frames counted at 60 a second), a drag of at most 3600
// steps, at most 100000 commands and 1 MiB; each refused with the file and line]
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace eng::input {

class InputSystem;

class ScriptPlayer {
 public:
  enum class Op { Wait, Down, Up, Press, Axis, Tap, Drag, Key, KeyDown, KeyUp, Type, Mouse, Click };
  struct Command {
    Op op = Op::Wait;
    int line = 0;
    std::string name;
    float v[5] = {0, 0, 0, 0, 0};
    bool seconds = false;
  };

  static constexpr double kMaxWaitSeconds = 86400;
  static constexpr double kFramesPerSecond = 60;  // what a frame wait counts as in the total
  static constexpr double kMaxWaitFrames = kMaxWaitSeconds * kFramesPerSecond;
  static constexpr int kMaxDragSteps = 3600;
  static constexpr size_t kMaxCommands = 100000;
  static constexpr size_t kMaxBytes = 1 << 20;

  // Parses a script. With `names`, button, axis and key names are checked against it.
  static bool Parse(const std::string& text, const std::string& fileName, const InputSystem* names,
                    std::vector<Command>& out, std::string& error);
  explicit ScriptPlayer(std::vector<Command> commands, std::string fileName = "script")
      : commands_(std::move(commands)), file_(std::move(fileName)) {}

  // Where `click` finds a UI object: its centre in screen pixels, or false with the reason
  // ("no UI object", "hidden"). The UI service installs it; without one every click fails.
  using Locator = std::function<bool(const std::string& path, vec2& screen, std::string& why)>;
  static inline Locator locator;

  // One frame: due finger moves and releases, then commands up to the next wait.
  void Step(InputSystem& input, float unscaledDt);
  bool finished() const { return pc_ >= commands_.size() && pending_.empty(); }
  uint64_t steps() const { return step_; }
  // A command that could not run (a click on nothing): the script stops there and the run
  // should end with this message, "FILE:LINE: ...".
  const std::string& failure() const { return failure_; }

 private:
  struct Pending {
    uint64_t due;
    int kind;  // 0 button up, 1 key up, 2 drag step, 3 pointer up
    std::string name;
    int pointer = 0;
    vec2 position{0, 0};  // where the finger lifts; a drag's end
    // A drag keeps one entry that moves on a step a frame, so a long drag costs no memory.
    vec2 from{0, 0};
    int step = 0, steps = 0;
  };
  vec2 ToScreen(const InputSystem& input, float x, float y) const;

  std::vector<Command> commands_;
  std::string file_;
  std::string failure_;
  size_t pc_ = 0;
  uint64_t step_ = 0;
  uint64_t waitUntilStep_ = 0;
  double waitSeconds_ = -1;
  double waited_ = 0;
  int nextPointer_ = 1 << 20;  // apart from real fingers
  std::vector<Pending> pending_;
};

// Loads a script into the current world's input service (replacing any earlier one).
bool LoadScript(const std::string& path, std::string& error);

}  // namespace eng::input
