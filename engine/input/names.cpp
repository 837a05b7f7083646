/*
 * Decides whether a device name from a mapping is one the engine knows, by exact, case-sensitive
 * comparison with fixed tables and a few direct tests. The functions keep no state and report an
 * unknown name through false or -1, never by throwing. Keys, mouse buttons and controller parts
 * are separate name spaces, so a caller has to know the device before it asks.
 */
#include "engine/input/names.hpp"

#include <algorithm>
#include <array>

namespace eng::input {

namespace {
// The size is part of the type: one name too many fails to compile, but one too few would leave an
// empty entry at the end, and IsKeyName would then accept an empty name. Change the count together
// with the list.
constexpr std::array<std::string_view, 61> kNamedKeys = {"Space",     "Return",     "Escape",
                                                         "Backspace", "Tab",        "Delete",
                                                         "Insert",    "Home",       "End",
                                                         "PageUp",    "PageDown",   "CapsLock",
                                                         "Left",      "Right",      "Up",
                                                         "Down",      "Left Shift", "Right Shift",
                                                         "Left Ctrl", "Right Ctrl", "Left Alt",
                                                         "Right Alt", "Left GUI",   "Right GUI",
                                                         "-",         "=",          "[",
                                                         "]",         "\\",         ";",
                                                         "'",         "`",          ",",
                                                         ".",         "/",          "Keypad 0",
                                                         "Keypad 1",  "Keypad 2",   "Keypad 3",
                                                         "Keypad 4",  "Keypad 5",   "Keypad 6",
                                                         "Keypad 7",  "Keypad 8",   "Keypad 9",
                                                         "Keypad .",  "Keypad +",   "Keypad -",
                                                         "Keypad *",  "Keypad /",   "Keypad Enter",
                                                         "F1",        "F2",         "F3",
                                                         "F4",        "F5",         "F6",
                                                         "F7",        "F8",         "F9",
                                                         "AC Back"};
constexpr std::array<std::string_view, 6> kAxes = {"leftx",  "lefty",       "rightx",
                                                   "righty", "lefttrigger", "righttrigger"};
constexpr std::array<std::string_view, 15> kButtons = {"a",
                                                       "b",
                                                       "x",
                                                       "y",
                                                       "back",
                                                       "guide",
                                                       "start",
                                                       "leftstick",
                                                       "rightstick",
                                                       "leftshoulder",
                                                       "rightshoulder",
                                                       "dpup",
                                                       "dpdown",
                                                       "dpleft",
                                                       "dpright"};

// N is deduced from the argument, so tables of different lengths share this one linear search.
template <size_t N>
bool Contains(const std::array<std::string_view, N>& a, std::string_view s) {
  return std::find(a.begin(), a.end(), s) != a.end();
}
}  // namespace

// Letters and digits are matched by range, not listed: "A" and "7" pass, while "a" fails here and
// is in no table either.
bool IsKeyName(std::string_view name) {
  if (name.size() == 1 &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return true;
  // These three are missing from kNamedKeys, which stops at "F9", so they need their own test.
  if (name == "F10" || name == "F11" || name == "F12") return true;
  return Contains(kNamedKeys, name);
}

// "Left" and "Right" are also arrow keys in kNamedKeys; the name alone does not tell the devices
// apart.
int MouseButtonIndex(std::string_view name) {
  if (name == "Left") return 0;
  if (name == "Right") return 1;
  if (name == "Middle") return 2;
  return -1;
}

bool IsControllerAxis(std::string_view name) {
  return Contains(kAxes, name);
}
bool IsControllerButton(std::string_view name) {
  return Contains(kButtons, name);
}
// Both triggers are in kAxes too, so a trigger also passes IsControllerAxis; ask this one to tell
// it from a stick.
bool IsTriggerAxis(std::string_view name) {
  return name == "lefttrigger" || name == "righttrigger";
}

}  // namespace eng::input
