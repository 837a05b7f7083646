// The names game code reads, and the device names a mapping file may bind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng::input {

// Axes and buttons the game reads. Every one exists even when nothing is bound to it.
inline const std::vector<std::string>& StandardAxes() {
  static const std::vector<std::string> names = {
      "Joystick Move X", "Joystick Move Y", "Joystick Look X", "Joystick Look Y",
      "Mouse X",         "Mouse Y",         "Xbox R Trigger",  "Xbox L Trigger"};
  return names;
}
inline const std::vector<std::string>& StandardButtons() {
  static const std::vector<std::string> names = {
      "Fire",   "Zoom",  "Reload",    "Fire Mode",  "Jump",
      "Crouch", "Prone", "Lean Left", "Lean Right", "Throw Grenade",
      "Pause",  "Left",  "Right",     "Forward",    "Back"};
  return names;
}

// Keyboard keys by the names the window layer reports ("A", "Space", "Left Shift", "F1").
bool IsKeyName(std::string_view name);
// Mouse buttons: "Left" = 0, "Right" = 1, "Middle" = 2; -1 for anything else.
int MouseButtonIndex(std::string_view name);
// Game controller parts: sticks and triggers ("leftx", "righttrigger") and buttons ("a",
// "start", "dpup", "leftshoulder").
bool IsControllerAxis(std::string_view name);
bool IsControllerButton(std::string_view name);
bool IsTriggerAxis(std::string_view name);

}  // namespace eng::input
