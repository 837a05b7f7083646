// A development overlay: the named axes and buttons as the game reads them, drawn each frame
// with immediate-mode labels. Handy for checking that every input source arrives.
#pragma once

#include "engine/core/component.hpp"
#include "engine/ui/rect.hpp"

namespace eng::ui {

class InputMonitor : public Behaviour {
  SL_COMPONENT(InputMonitor)
 public:
  vec2 position{20, 20};  // screen pixels of its top left corner
  float fontSize = 16;
  void OnGUI() override;
  static void Reflect(Reflector<InputMonitor>& r) {
    r.Field("position", &InputMonitor::position).Field("fontSize", &InputMonitor::fontSize);
  }
};

}  // namespace eng::ui

namespace eng {
using ui::InputMonitor;
}
