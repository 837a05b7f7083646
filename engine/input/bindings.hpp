// The key, mouse and game-controller mapping onto the game's named buttons and axes.
//
// The mapping is a JSON file a player may edit (content/input/bindings.json; a copy named
// bindings.json in the data folder wins over it):
//
//   {"format": "strikeline-bindings", "version": 1,
//    "boost": {"keys": ["Left Shift"], "controller": ["leftstick"]},
//    "buttons": {"Fire": {"keys": ["F"], "mouse": ["Left"], "controller": ["rightshoulder"]}},
//    "axes": {"Joystick Move Y": {"positive": ["W"], "negative": ["S"], "keyValue": 0.8,
//                                 "boostValue": 1.0, "controller": "lefty", "invert": true,
//                                 "deadzone": 0.15},
//             "Mouse X": {"mouse": "x", "mouseScale": 0.1}}}
//
// A held key gives its axis `keyValue` (1 by default); while a boost key or button is held,
// axes with a `boostValue` give at least that much. Mouse motion feeds its axes only while the
// cursor is locked (otherwise the mouse is a pointer for the on-screen controls), and so do
// mouse buttons their named buttons.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace eng::input {

struct ButtonBinding {
  std::vector<std::string> keys;
  std::vector<int> mouse;  // 0 left, 1 right, 2 middle
  std::vector<std::string> controller;
  bool operator==(const ButtonBinding&) const = default;
};

struct AxisBinding {
  std::vector<std::string> positive, negative;  // keys
  float keyValue = 1;
  float boostValue = 0;     // 0 = no boost for this axis
  std::string mouse;        // "x", "y" or empty; up is positive for "y"
  float mouseScale = 0.1f;  // axis units per pixel
  std::string controller;   // stick or trigger name, empty for none
  bool invert = false;
  float deadzone = 0.15f;  // controller sticks only
  // Smoothing of key input for GetAxis (units per second; 0 = at once). Raw reads never smooth.
  float sensitivity = 0;
  float gravity = 0;
  bool operator==(const AxisBinding&) const = default;
};

struct Bindings {
  std::map<std::string, ButtonBinding> buttons;
  std::map<std::string, AxisBinding> axes;
  std::vector<std::string> boostKeys, boostController;
  bool operator==(const Bindings&) const = default;
};

// Parses a mapping file's text. Errors name the file and the line (syntax) or the entry.
bool ParseBindings(const std::string& text, const std::string& fileName, Bindings& out,
                   std::vector<std::string>& errors);
// The mapping the game ships with, used when no file can be read.
const Bindings& DefaultBindings();
// Reads and parses a file; false with errors when it is missing or refused.
bool LoadBindingsFile(const std::string& path, Bindings& out, std::vector<std::string>& errors);

}  // namespace eng::input
