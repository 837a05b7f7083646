// Moves the HUD counter when a hunter or soldier dies: down in a mission, up (a kill) in the
// infinite mode. The scene binds it to the deaths.
#pragma once

#include "engine/core/component.hpp"

namespace game {

class DecreaseEnemyCounter : public eng::Behaviour {
  SL_COMPONENT(DecreaseEnemyCounter)
 public:
  static inline eng::Ref<DecreaseEnemyCounter> instance;

  void DecreaseCounter();

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<DecreaseEnemyCounter>& r);
};

}  // namespace game
