// What game code reads: named buttons and axes, keys, mouse, touches and the cursor (the
// screen's size is in engine/core/screen.hpp). Every call reaches the input service of the
// current world; without one, reads are false or zero.
//
//   if (eng::Input::GetButtonDown("Jump")) Jump();
//   float strafe = eng::Input::GetAxis("Joystick Move X");
//
// Button and axis names are listed in engine/input/names.hpp; an unknown name reads as
// released / 0 and is logged once.
#pragma once

#include <string>

#include "engine/core/math.hpp"
#include "engine/core/screen.hpp"
#include "engine/input/input_system.hpp"

namespace eng {

struct Input {
  static bool GetButton(const std::string& name);
  static bool GetButtonDown(const std::string& name);  // went down this frame
  static bool GetButtonUp(const std::string& name);    // went up this frame
  // With the mapping's key smoothing; raw reads never smooth.
  static float GetAxis(const std::string& name);
  static float GetAxisRaw(const std::string& name);
  static bool GetKey(const std::string& key);  // key names as in the mapping file
  static bool GetKeyDown(const std::string& key);
  static bool GetKeyUp(const std::string& key);
  static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static vec2 mousePosition();  // screen pixels, top left origin
  static bool anyKey();
  static bool anyKeyDown();
  static std::string inputString();  // text typed this frame ("\b" backspace, "\n" return)
  static int touchCount();
  static Touch GetTouch(int index);
  static input::InputSystem* system();
};

struct Cursor {
  static CursorLockMode lockState();
  static void setLockState(CursorLockMode mode);
  static bool visible();
  static void setVisible(bool visible);
};

}  // namespace eng
