// The immediate-mode interface for OnGUI callbacks: labels, boxes and pictures placed in
// screen pixels (top left origin) every frame, drawn over the canvases. Lower depth draws on
// top. Outside OnGUI (or headless) the calls are still recorded, so game code runs the same.
#pragma once

#include <string>

#include "engine/core/math.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect.hpp"

namespace eng {

struct GUIStyle {
  float fontSize = 14;  // pixels
  Color textColor = Color::white();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
};

struct GUI {
  static void Label(const Rect& r, const std::string& text, const GUIStyle& style = {});
  static void Box(const Rect& r, const std::string& text = {});
  static void DrawTexture(const Rect& r, const std::string& picture);
  // True in the frame a tap that began inside `r` ends inside it.
  static bool Button(const Rect& r, const std::string& text);
  static int depth();
  static void setDepth(int d);
  static Color color();  // tints everything drawn after it in this pass
  static void setColor(const Color& c);
};

}  // namespace eng
