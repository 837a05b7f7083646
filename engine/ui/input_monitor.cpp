/*
 * Draws a live readout of input in OnGUI: one row with the raw value of each standard axis, then
 * the standard buttons currently held.
 */
#include "engine/ui/input_monitor.hpp"

#include <cstdio>

#include "engine/input/input.hpp"
#include "engine/input/names.hpp"
#include "engine/ui/gui.hpp"

namespace eng::ui {

void InputMonitor::OnGUI() {
  GUIStyle style;
  style.fontSize = fontSize;
  float y = position.y, line = fontSize * 1.2f, width = fontSize * 16;
  // The two extra lines hold the button list, which may wrap; the margins are 6 pixels sideways
  // and 4 above and below.
  GUI::Box(Rect(position.x - 6, y - 4, width + 12, line * (input::StandardAxes().size() + 2) + 8));
  for (const auto& axis : input::StandardAxes()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.2f", static_cast<double>(Input::GetAxisRaw(axis)));
    GUI::Label(Rect(position.x, y, width, line), axis, style);
    GUI::Label(Rect(position.x + width * 0.72f, y, width * 0.28f, line), buf, style);
    y += line;
  }
  std::string held;
  for (const auto& b : input::StandardButtons())
    if (Input::GetButton(b)) held += (held.empty() ? "" : ", ") + b;
  style.wordWrap = true;
  GUI::Label(Rect(position.x, y, width, line * 2), "held: " + (held.empty() ? "-" : held), style);
}

}  // namespace eng::ui
