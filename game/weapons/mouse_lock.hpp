// Keeps the pointer hidden on the player while the match runs. While paused it leaves the
// cursor alone, so the look camera's visible pointer serves the pause panel.
#pragma once

#include "engine/core/component.hpp"

namespace game {

class MouseLock : public eng::Behaviour {
  SL_COMPONENT(MouseLock)
 public:
  void Update() override;

  static void Reflect(eng::Reflector<MouseLock>& r);
};

}  // namespace game
